"""The page in a real browser engine: it loads cleanly, Start plays, End ends, HP without an
address opens nothing and with one opens it in a new tab without an opener, a bad seed is
refused, and a seed plays the native program's games, its narration of their reach and jackpot
coming to the live region phrase for phrase, in the language asked for or else the browser's
own, the kakuhen caption readable as it blinks; Start keeps the focus once pressed; the
one-file copy plays the same games opened from disk, and the site's own page opened from disk
plays or says why it cannot.

    test_page.py ENGINE PART SITE_FOLDER REFERENCE_PROGRAM HOME_PAGE_MODULE HOME_PAGE

ENGINE is chromium, firefox or webkit; PART is hp (HP opening its address, on the one port the
address names) or play (all the rest).
HOME_PAGE_MODULE holds quindaro.js and quindaro.wasm built with HOME_PAGE as HP's address,
an address on 127.0.0.1 that the test serves.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import urllib.parse

import browser
from browser import check, wait_for

# A seed and how many of its first games are compared: each game ends on the reels the native
# program stops them on for that seed. Its first game is a super reach won with a jackpot.
SEED = 24
GAMES = 3

# Records, in the page, the reels each game ends on: the last reels shown while the games
# count still reads that game (the count rises as a game starts). Every change of the
# machine's elements is seen, so no stop can fall between two polls.
# Every phrase the live region is given.
RECORD_PHRASES = """
window.quindaroPhrases = [];
const region = document.getElementById('narration');
new MutationObserver(() => window.quindaroPhrases.push(region.textContent))
    .observe(region, {subtree: true, childList: true, characterData: true});
"""

RECORD_GAMES = """
const root = document.getElementById('machine');
const read = (name) => root.querySelector(`[data-control="${name}"]`).textContent;
window.quindaroGames = {};
const note = () => {
  const count = Number(read('Date1(10)'));
  window.quindaroGames[count] = read('Waku(0)') + read('Waku(1)') + read('Waku(2)');
};
new MutationObserver(note).observe(root, {subtree: true, childList: true, characterData: true});
note();
// And, control by control, when its colours or its being shown changed by themselves (its
// caption and place as they were).
window.quindaroLooks = {};
const shown = new Map();
const state = (e) => [[e.style.color, e.style.backgroundColor, e.style.display].join(),
                      [e.textContent, e.style.left, e.style.top].join()];
new MutationObserver((records) => {
  const now = performance.now();
  const changed = new Set(records.map((r) => (r.target.nodeType === Node.TEXT_NODE
      ? r.target.parentElement : r.target).closest('[data-control]')).filter((e) => e));
  for (const e of changed) {
    const [look, place] = state(e);
    const before = shown.get(e);
    if (before && before[0] !== look && before[1] === place) {
      (window.quindaroLooks[e.dataset.control] ||= []).push(now);
    }
    shown.set(e, [look, place]);
  }
}).observe(root, {subtree: true, childList: true, characterData: true, attributes: true,
                  attributeFilter: ['style']});
for (const e of root.querySelectorAll('[data-control]')) shown.set(e, state(e));
// The kakuhen caption blinks: every change of its element and of the element a screen reader
// reads it by, to see it never leaves the reader.
const kaku = root.querySelector('[data-control="Kaku"]');
const kakuRead = root.querySelector('[data-reads="Kaku"]');
window.quindaroKaku = [];
const kakuSeen = () => window.quindaroKaku.push(
    [kaku.style.display, kaku.style.opacity, kakuRead.getAttribute('aria-hidden'),
     kakuRead.textContent]);
new MutationObserver(kakuSeen).observe(kaku, {attributes: true, attributeFilter: ['style']});
new MutationObserver(kakuSeen).observe(kakuRead, {attributes: true, childList: true,
                                                  attributeFilter: ['aria-hidden']});
""" + RECORD_PHRASES


def loads_cleanly(b, site):
    b.open(site.url)
    check(b.title() == "QUINDARO", f"the title reads {b.title()!r}")
    captions = b.script("return [...document.querySelectorAll('#machine button')].map((e) => e.textContent);")
    check(captions == ["Start", "End", "HP"], f"the buttons read {captions}")
    check(b.caption("Date1(0)") == "総回転数", "the board's games row is not captioned")
    check(b.games() == 0, "games were played before Start")
    focused = b.script("return document.activeElement.dataset.button;")
    check(focused == "Start", f"{focused!r} holds the focus, not Start")
    errors = b.console_errors()
    check(not errors, f"the console reported {errors}")
    print("loads with no console error")


def start_plays(b, site):
    b.open(site.url)
    b.press("Start")
    seen = set()

    def playing():
        seen.add(b.reels())
        return b.games() >= 2 and len(seen) >= 10

    wait_for("two games with spinning reels", playing, 60)
    check(b.script("return document.querySelector('button[data-button=\"Start\"]')"
                   ".getAttribute('aria-disabled');") == "true",
          "Start does not say it is done during play")
    # Start keeps the focus: dropped to the page, a screen reader would read the whole machine.
    focused = b.script("return document.activeElement.dataset.button;")
    check(focused == "Start", f"{focused!r} holds the focus after Start, not Start")
    games = b.games()
    b.press("Start")
    check(b.games() <= games + 1, "Start pressed again during play started more games")
    check(not b.console_errors(), "the console reported errors during play")
    print(f"Start plays: {b.games()} games, {len(seen)} reel readings")


def end_ends(b, site):
    b.open(site.url)
    b.press("Start")
    wait_for("the reels to spin", lambda: b.reels() != "" and b.games() >= 1, 20)
    b.press("End")
    message = wait_for("the ended message", lambda: b.script(
        "const m = document.getElementById('message'); return !m.hidden && m.textContent;"), 10)
    check("ended" in message, f"End says {message!r}")
    check(not b.script("return document.getElementById('machine').checkVisibility();"),
          "the machine is still shown after End")
    # Nothing ticks any more: the reels stand still for good.
    before = b.reels()
    changes = b.async_script("""
      const done = arguments[arguments.length - 1];
      const root = document.getElementById('machine');
      let changes = 0;
      new MutationObserver(() => ++changes).observe(root, {subtree: true, childList: true,
                                                          characterData: true, attributes: true});
      setTimeout(() => done(changes), 1500);
    """)
    check(changes == 0, f"{changes} changes after End")
    check(b.reels() == before, "the reels moved after End")
    check(not b.console_errors(), "the console reported errors at End")
    print(f"End ends: {message!r}")


def hp_opens_nothing(b, site):
    # The buttons are named in the narration's words (they show their own captions), and HP
    # tells a screen reader why it does nothing, in the narration's language.
    for language, names, said in (("ja", ["スタート", "エンド", "エイチピー"],
                                   "ホームページが せっていされていません"),
                                  ("en", ["Start", "End", "HP"], "HP has no home page to open")):
        url = f"{site.url}?narration={language}"
        b.open(url)
        b.script(RECORD_PHRASES)
        buttons = b.script("return [...document.querySelectorAll('#machine button')].map("
                           "(e) => [e.getAttribute('aria-label'), e.lang]);")
        check(buttons == [[n, language] for n in names], f"the buttons are named {buttons}")
        handles = b.tabs()
        b.press("HP")
        # A tab would open at once; give it time to show up if it were going to.
        b.wait_ms(500)
        check(b.tabs() == handles, "HP opened a tab without a home page")
        check(b.url() == url, f"the page went to {b.url()}")
        phrases = b.script("return window.quindaroPhrases;")
        check(phrases == [said], f"HP without an address told a screen reader {phrases}")
        check(not b.console_errors(), "the console reported errors after HP")
    print("HP without an address opens nothing and says why")


def hp_opens_the_home_page(b, folder, module, home_page):
    address = urllib.parse.urlsplit(home_page)
    with tempfile.TemporaryDirectory(prefix="quindaro-home-page-") as work:
        # The site with the module that has the address, and the home page itself (with an
        # icon of its own, or the browser would ask for one the server does not have).
        served = os.path.join(work, "site")
        shutil.copytree(folder, served)
        for name in ("quindaro.js", "quindaro.wasm"):
            shutil.copyfile(os.path.join(module, name), os.path.join(served, name))
        with open(os.path.join(served, address.path.lstrip("/")), "w", encoding="utf-8") as f:
            f.write('<!doctype html><title>home page</title><link rel="icon" href="data:,">'
                    "<p>home page</p>\n")
        with browser.Site(served, port=address.port) as site:
            b.open(site.url)
            page = b.tab()
            b.press("Start")
            b.press("HP")
            opened = wait_for("a new tab", lambda: [h for h in b.tabs() if h != page], 10)
            check(len(opened) == 1, f"HP opened {len(opened)} tabs")
            check(b.tab() == page, "HP navigated the page's own tab")
            b.switch(opened[0])
            wait_for(f"{home_page} in the new tab", lambda: b.url() == home_page, 10)
            check(b.script("return window.opener === null;"),
                  "the home page can reach the machine's page through window.opener")
            b.close_tab()
            b.switch(page)
            # The machine plays on.
            before = b.reels()
            wait_for("the reels to go on after HP", lambda: b.reels() != before, 10)
            errors = b.console_errors()
            check(not errors, f"the console reported {errors} after HP")
    print(f"HP opens {home_page} in a new tab without an opener")


def bad_seeds_are_refused(b, site):
    for seed in ("abc", "-1", "18446744073709551616", "1.5", ""):
        b.open(f"{site.url}?seed={seed}")
        message = b.script("return document.getElementById('message').textContent;")
        check("seed must be a whole number" in message, f"?seed={seed} says {message!r}")
        check(b.script("return document.getElementById('machine').hidden;"),
              f"?seed={seed} shows the machine")
    print("bad seeds are refused")


def native_games(reference, language="ja"):
    """What the native program plays for SEED: the reels each game ends on, and its phrases in
    the language."""
    lines = subprocess.check_output([reference, str(SEED), str(GAMES), language], text=True,
                                    timeout=60).splitlines()
    expected = {int(line.split()[1]): line.split()[3] for line in lines if line.startswith("game ")}
    phrases = [line.split(" ", 2)[2] for line in lines if line.startswith("say ")]
    check(len(expected) == GAMES, f"the reference gave {lines}")
    return expected, phrases


def narration_heard(b, phrases, language):
    said = wait_for(f"{len(phrases)} phrases in the live region", lambda: (lambda p: len(
        p) >= len(phrases) and p)(b.script("return window.quindaroPhrases;")), 15)
    check(said[:len(phrases)] == phrases,
          f"the live region received {said}, the native narrator said {phrases}")
    live = b.script("const r = document.getElementById('narration');"
                    "return [r.getAttribute('aria-live'), r.lang];")
    check(live == ["polite", language], f"the narration region is {live}")


def seed_plays_the_native_games(b, url, native):
    expected, phrases = native
    check(any("リーチ" in p for p in phrases) and any("おおあたり" in p for p in phrases),
          f"seed {SEED} no longer opens with a reach and a jackpot: {phrases}")
    b.open(f"{url}?seed={SEED}&narration=ja")
    b.script(RECORD_GAMES)
    b.press("Start")
    wait_for(f"{GAMES} games", lambda: b.games() > GAMES, 30 + 15 * GAMES)
    played = {int(k): v for k, v in b.script("return window.quindaroGames;").items()}
    for game in range(1, GAMES + 1):
        check(played.get(game) == expected[game],
              f"game {game} ended on {played.get(game)}, the native program on {expected[game]}")
    print(f"{b.engine}: ?seed={SEED} plays the native games: "
          f"{[expected[g] for g in range(1, GAMES + 1)]}")

    narration_heard(b, phrases, "ja")
    # Kakuhen mode began in game 1 and lasts: its caption blinked, and stayed readable.
    kaku = b.script("return window.quindaroKaku;")
    check(any(opacity == "0" for _, opacity, _, _ in kaku),
          f"the kakuhen caption never blinked: {kaku}")
    # Read in words throughout (the page narrates in Japanese here).
    check(all(display != "none" and hidden is None and said == "かくへんちゅう"
              for display, _, hidden, said in kaku),
          f"the kakuhen caption left the accessibility tree as it blinked: {kaku}")
    check(not b.console_errors(), "the console reported errors during seeded play")
    print(f"the live region received the narration: {phrases}")
    return fastest_changes(b.script("return window.quindaroLooks;"))


def fastest_changes(looks):
    """Control by control, the most changes of its look by itself in any one second."""
    fastest = {}
    for name, times in looks.items():
        first = 0
        for last, time in enumerate(times):
            while time - times[first] >= 1000:
                first += 1
            fastest[name] = max(fastest.get(name, 0), last - first + 1)
    return fastest


def flashes(fastest, at_least):
    return {name: n for name, n in fastest.items() if n >= at_least}


def less_motion_plays_alike(b, url, native, fastest):
    """Asked for less motion, the page plays the same games with the same narration, and no
    control changes its look by itself more than three times in any second (it did, at full
    motion)."""
    check(flashes(fastest, 5), f"nothing flashed five times a second at full motion: {fastest}")
    b.reduce_motion()
    calm = seed_plays_the_native_games(b, url, native)
    check(not flashes(calm, 4), f"with less motion, these flashed faster: {flashes(calm, 4)}")
    print(f"with less motion: the same games and narration; at full motion "
          f"{flashes(fastest, 5)} changes a second, with less at most {max(calm.values())}")


def from_disk(b, folder, native):
    """The one-file copy plays the seed's games opened from disk; the site's own page opened
    from disk plays where the engine lets it (Firefox), or says it cannot and names the copy."""
    b.open("file://" + os.path.join(os.path.abspath(folder), "index.html"))
    if b.script("return !document.getElementById('machine').hidden;"):
        check(b.engine == "firefox", f"{b.engine} played the site's page from disk")
        print("the site's page plays from disk")
    else:
        message = b.script("return document.getElementById('message').textContent;")
        check("quindaro.html" in message, f"the site's page from disk says {message!r}")
        print(f"the site's page from disk says: {message!r}")
    b.console_errors()  # what the engine refuses a page from disk is logged, and expected
    seed_plays_the_native_games(b, "file://" + os.path.join(os.path.abspath(folder),
                                                           "quindaro.html"), native)
    print("quindaro.html plays the seed's games from disk")


def narration_follows_the_browser(b, url, reference):
    """Without ?narration the phrases are in the browser's first language: English unless it
    prefers Japanese."""
    first = b.script("return navigator.languages[0] || navigator.language;")
    language = "ja" if first.split("-")[0] == "ja" else "en"
    _, phrases = native_games(reference, language)
    b.open(f"{url}?seed={SEED}")
    b.script(RECORD_GAMES)
    b.press("Start")
    narration_heard(b, phrases[:2], language)
    print(f"{b.engine}: a browser preferring {first} hears {phrases[:2]}")


def test(engine, part, folder, reference, home_page_module, home_page):
    if part == "hp":
        with browser.Browser(engine) as b:
            hp_opens_the_home_page(b, folder, home_page_module, home_page)
        return
    native = native_games(reference)
    with browser.Site(folder) as site, browser.Browser(engine) as b:
        loads_cleanly(b, site)
        start_plays(b, site)
        end_ends(b, site)
        hp_opens_nothing(b, site)
        bad_seeds_are_refused(b, site)
        fastest = seed_plays_the_native_games(b, site.url, native)
        narration_follows_the_browser(b, site.url, reference)
        from_disk(b, folder, native)
        if engine == "chromium":
            less_motion_plays_alike(b, site.url, native, fastest)
    if engine == "webkit":
        with browser.Site(folder) as site:
            warnings = browser.webkit_load_warnings(f"{site.url}?seed={SEED}")
        check(not warnings, f"WebKit warned as it loaded the page: {warnings}")
        print("WebKit loads the page with no console error or warning")


if __name__ == "__main__":
    engine, part = sys.argv.pop(1), sys.argv.pop(1)
    check(engine in browser.ENGINES, f"no engine {engine!r}")
    check(part in ("hp", "play"), f"no part {part!r}")
    browser.run(lambda folder: test(engine, part, folder, *sys.argv[2:5]))
