"""A listener's session with the page: a real browser on the desktop, Orca speaking its live
region at the speed of speech.

usage: [QUINDARO_LISTEN_ENGINE=firefox] listen_page.py SITE_FOLDER SECONDS LOCALE [QUERY]

Serves the built site, opens it (with QUERY, e.g. "seed=24") in Chromium (or Firefox ESR) on a
desktop of its own with Orca in LOCALE, presses Start with the keyboard, and listens for
SECONDS: every phrase
the page put in its live region in that time (stamped by the page itself as it put it there),
when it began to be heard, and whether it was dropped or cut. Prints the summary and the
table of phrases.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

import harness
import listener
import orca_desk

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "web"))
import browser  # noqa: E402

# Stamps each phrase as the page puts it in the live region, by the wall clock.
RECORD_PHRASES = """
window.quindaroHeard = [];
const region = document.getElementById('narration');
new MutationObserver(() => window.quindaroHeard.push([Date.now() / 1000, region.textContent]))
    .observe(region, {subtree: true, childList: true, characterData: true});
"""


def _since_midnight(epoch):
    local = time.localtime(epoch)
    return local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec + (epoch % 1)


class _Chromium:
    """Debian's Chromium with a window on the desktop and its accessibility on, as a screen
    reader user runs it, driven through chromium-driver."""

    def __init__(self, desktop, locale):
        self.desktop = desktop
        # The languages the user's browser asks pages for, as its locale sets them.
        self.languages = locale.partition(".")[0].replace("_", "-")
        self.profile = tempfile.mkdtemp(prefix="quindaro-chromium-", dir=desktop._dir.name)
        self.driver = None

    def __enter__(self):
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service
        options = webdriver.ChromeOptions()
        options.binary_location = browser.CHROMIUM
        arguments = [f"--user-data-dir={self.profile}", "--no-first-run",
                     "--no-default-browser-check", "--disable-extensions",
                     "--disable-background-networking", "--disable-component-update",
                     "--disable-dev-shm-usage", "--force-renderer-accessibility",
                     "--window-position=0,0", "--window-size=1200,1000",
                     f"--accept-lang={self.languages}"]
        if os.geteuid() == 0:
            arguments.append("--no-sandbox")  # Chromium's sandbox cannot start as root
        for argument in arguments:
            options.add_argument(argument)
        # No bar saying the browser is driven: it would stand in the keyboard's way to the page.
        options.add_experimental_option("excludeSwitches", ["enable-automation"])
        env = dict(self.desktop.env, ACCESSIBILITY_ENABLED="1")
        self.driver = webdriver.Chrome(service=Service(browser.CHROMEDRIVER, env=env),
                                       options=options)
        self.driver.set_page_load_timeout(60)
        return self

    def __exit__(self, *exc):
        try:
            if self.driver is not None:
                self.driver.quit()
        finally:
            shutil.rmtree(self.profile, ignore_errors=True)

    def script(self, source, *args):
        return self.driver.execute_script(source, *args)

    def open(self, url):
        self.driver.get(url)
        harness.wait_for("the page to show the machine", lambda: self.script(
            "const m = document.getElementById('machine'); return m && !m.hidden;"), 30)

    def press_start(self):
        from selenium.webdriver.common.by import By
        from selenium.webdriver.common.keys import Keys
        self.driver.find_element(By.CSS_SELECTOR, 'button[data-button="Start"]').send_keys(
            Keys.SPACE)

    def window(self):
        return harness.wait_for("the browser's window", lambda: subprocess.run(
            ["xdotool", "search", "--onlyvisible", "--class", "chromium"], env=self.desktop.env,
            capture_output=True, text=True).stdout.split()[-1:], 30)[0]


class _Firefox(browser.Firefox):
    """Debian's Firefox ESR with a window on the desktop and its accessibility on, as a screen
    reader user runs it, driven through the tests' puppeteer-core bridge."""

    def __new__(cls, *args):
        return object.__new__(cls)

    def __init__(self, desktop, locale):
        super().__init__("firefox", viewport=(1200, 1000))
        self.desktop = desktop
        languages = locale.partition(".")[0].replace("_", "-")
        # GNOME_ACCESSIBILITY: Firefox serves its accessibility tree from the start, as it does
        # once it sees a screen reader on the desktop's bus.
        self.launch_options = {
            "window": True,
            "env": dict(self.desktop.env, GNOME_ACCESSIBILITY="1"),
            "prefs": {"intl.accept_languages": f"{languages},{languages.partition('-')[0]}"},
        }

    def open(self, url):
        self.get(url)
        harness.wait_for("the page to show the machine", lambda: self.script(
            "const m = document.getElementById('machine'); return m && !m.hidden;"), 30)

    def press_start(self):
        self.key('button[data-button="Start"]', " ")

    def window(self):
        return harness.wait_for("the browser's window", lambda: subprocess.run(
            ["xdotool", "search", "--onlyvisible", "--class", "firefox"], env=self.desktop.env,
            capture_output=True, text=True).stdout.split()[-1:], 30)[0]


ENGINES = {"chromium": _Chromium, "firefox": _Firefox}


# More than the machine's lines: each Up reads the line before.
REVIEW_LINES = 40


def session(site, seconds, locale, query="", engine="chromium", drain=30):
    """Plays the page for `seconds` after Start; returns (verdict, Orca's transcript, the names
    Orca read of the page on focus and in review, all but the phrases announced)."""
    with harness.Desktop() as desktop:
        with orca_desk.Orca(desktop, speech=listener.PulseSpeech(desktop),
                            language=locale) as orca, \
                browser.Site(site) as served, ENGINES[engine](desktop, locale) as b:
            orca.wait_ready()
            b.open(served.url + ("?" + query if query else ""))
            b.script(RECORD_PHRASES)
            window = b.window()
            subprocess.run(["xdotool", "windowfocus", "--sync", window], env=desktop.env,
                           check=True, timeout=30)
            # The browser opens with its address bar holding the keyboard: F6, as a user
            # presses it, moves the keyboard to the page, and Start takes the focus the page
            # gives it. The space bar then presses it (sent to the page by the driver, which
            # never misses the page as the X keyboard can while the browser settles), whether
            # or not Orca has read Start by then.
            def page_has_keyboard():
                if b.script("return document.hasFocus();"):
                    return True
                subprocess.run(["xdotool", "key", "F6"], env=desktop.env, check=True, timeout=30)
                return False
            harness.wait_for("the page to have the keyboard", page_has_keyboard, 30, 1.0)
            before = len(orca.spoken())
            b.script("document.querySelector('button[data-button=\"Start\"]').focus();")
            try:
                harness.wait_for("Orca to read Start", lambda: any(
                    t.startswith(harness.spoken("Start")) for _, t in orca.spoken()), 10, 0.1)
            except harness.Failure:
                pass  # pressed all the same; what Orca then hears is what the test judges
            # What Orca says from Start on is of the page (before, of the browser's own window
            # and Orca's own words as the page loads).
            since = next((i for i, (_, t) in enumerate(orca.spoken()) if i >= before
                          and t.startswith(harness.spoken("Start"))), len(orca.spoken()))
            # Orca reads a page through as it loads; Control stops it, as a listener stops it
            # to play.
            subprocess.run(["xdotool", "key", "ctrl"], env=desktop.env, check=True, timeout=30)
            # A listener hears the screen reader out before pressing Start (but presses it
            # after half a minute all the same).
            try:
                harness.wait_for("Orca to finish speaking", lambda: listener.idle(
                    orca.speech.heard()), 30, 0.2)
            except harness.Failure:
                pass
            began = listener.stamp_now()
            b.press_start()
            time.sleep(seconds)
            until = listener.stamp_now()
            said = [(_since_midnight(w), t) for w, t in b.script("return window.quindaroHeard;")]
            said = [(w, t) for w, t in said if began <= w <= until and t]

            def heard_out():
                verdict = listener.judge(said, orca.speech.heard())
                return all(m is not None and (m.began is not None or m.cancelled is not None)
                           for _, _, m in verdict.rows)
            try:
                harness.wait_for("the announced phrases to be heard", heard_out, drain, 0.5)
            except harness.Failure:
                pass
            verdict = listener.judge(said, orca.speech.heard())
            # The page reviewed as a listener reads it, line by line upwards from Start through
            # the machine's items (Orca's browse mode), for the names Orca reads.
            silent = 0
            for _ in range(REVIEW_LINES):
                silent = 0 if orca.press("Up", timeout=3) else silent + 1
                if silent == 2:
                    break  # at the top: nothing more to read
            phrases = {t for _, t in said}
            names = [t for t in listener.names_heard(orca.spoken(), since) if t not in phrases]
            return verdict, orca.transcript(), names


def main():
    site, seconds, locale = sys.argv[1], float(sys.argv[2]), sys.argv[3]
    query = sys.argv[4] if len(sys.argv) > 4 else ""
    engine = os.environ.get("QUINDARO_LISTEN_ENGINE", "chromium")
    verdict, transcript, names = session(site, seconds, locale, query, engine=engine)
    print(verdict.summary())
    print(verdict.table())
    print("Names read on focus and in review:", names)
    if os.environ.get("QUINDARO_LISTEN_TRANSCRIPT"):
        print("Orca said:\n" + transcript)


if __name__ == "__main__":
    main()
