"""The page in a real Chromium: it loads cleanly, Start plays, End ends, HP without an address
opens nothing and with one opens it in a new tab without an opener, a bad seed is refused,
and a seed plays the native program's games, its narration of their reach and jackpot coming
to the live region phrase for phrase.

    test_page.py SITE_FOLDER REFERENCE_PROGRAM HOME_PAGE_MODULE HOME_PAGE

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
window.quindaroPhrases = [];
const region = document.getElementById('narration');
new MutationObserver(() => window.quindaroPhrases.push(region.textContent))
    .observe(region, {subtree: true, childList: true, characterData: true});
"""


def loads_cleanly(b, site):
    b.open(site.url)
    check(b.driver.title == "QUINDARO", f"the title reads {b.driver.title!r}")
    captions = [e.text for e in b.driver.find_elements("css selector", "#machine button")]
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
    b.button("Start").click()
    seen = set()

    def playing():
        seen.add(b.reels())
        return b.games() >= 2 and len(seen) >= 10

    wait_for("two games with spinning reels", playing, 60)
    check(not b.button("Start").is_enabled(), "Start can be clicked again during play")
    check(not b.console_errors(), "the console reported errors during play")
    print(f"Start plays: {b.games()} games, {len(seen)} reel readings")


def end_ends(b, site):
    b.open(site.url)
    b.button("Start").click()
    wait_for("the reels to spin", lambda: b.reels() != "" and b.games() >= 1, 20)
    b.button("End").click()
    message = wait_for("the ended message", lambda: b.script(
        "const m = document.getElementById('message'); return !m.hidden && m.textContent;"), 10)
    check("ended" in message, f"End says {message!r}")
    check(not b.script("return document.getElementById('machine').checkVisibility();"),
          "the machine is still shown after End")
    # Nothing ticks any more: the reels stand still for good.
    before = b.reels()
    changes = b.driver.execute_async_script("""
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
    b.open(site.url)
    handles = b.driver.window_handles
    b.button("HP").click()
    # A tab would open at once; give it time to show up if it were going to.
    b.driver.execute_async_script("setTimeout(arguments[arguments.length - 1], 500);")
    check(b.driver.window_handles == handles, "HP opened a tab without a home page")
    check(b.driver.current_url == site.url, f"the page went to {b.driver.current_url}")
    check(not b.console_errors(), "the console reported errors after HP")
    print("HP without an address opens nothing")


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
            page = b.driver.current_window_handle
            b.button("Start").click()
            b.button("HP").click()
            opened = wait_for("a new tab", lambda: [
                h for h in b.driver.window_handles if h != page], 10)
            check(len(opened) == 1, f"HP opened {len(opened)} tabs")
            check(b.driver.current_window_handle == page, "HP navigated the page's own tab")
            b.driver.switch_to.window(opened[0])
            wait_for(f"{home_page} in the new tab", lambda: b.driver.current_url == home_page, 10)
            check(b.script("return window.opener === null;"),
                  "the home page can reach the machine's page through window.opener")
            b.driver.close()
            b.driver.switch_to.window(page)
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


def seed_plays_the_native_games(b, site, reference):
    lines = subprocess.check_output([reference, str(SEED), str(GAMES)], text=True,
                                    timeout=60).splitlines()
    expected = {int(line.split()[1]): line.split()[3] for line in lines if line.startswith("game ")}
    phrases = [line.split(" ", 2)[2] for line in lines if line.startswith("say ")]
    check(len(expected) == GAMES, f"the reference gave {lines}")
    check(any("リーチ" in p for p in phrases) and any("大当たり" in p for p in phrases),
          f"seed {SEED} no longer opens with a reach and a jackpot: {phrases}")

    b.open(f"{site.url}?seed={SEED}")
    b.script(RECORD_GAMES)
    b.button("Start").click()
    wait_for(f"{GAMES} games", lambda: b.games() > GAMES, 30 + 15 * GAMES)
    played = {int(k): v for k, v in b.script("return window.quindaroGames;").items()}
    for game in range(1, GAMES + 1):
        check(played.get(game) == expected[game],
              f"game {game} ended on {played.get(game)}, the native program on {expected[game]}")
    print(f"?seed={SEED} plays the native games: {[expected[g] for g in range(1, GAMES + 1)]}")

    said = wait_for(f"{len(phrases)} phrases in the live region", lambda: (lambda p: len(
        p) >= len(phrases) and p)(b.script("return window.quindaroPhrases;")), 15)
    check(said[:len(phrases)] == phrases,
          f"the live region received {said}, the native narrator said {phrases}")
    live = b.script("const r = document.getElementById('narration');"
                    "return [r.getAttribute('aria-live'), r.lang];")
    check(live == ["polite", "ja"], f"the narration region is {live}")
    check(not b.console_errors(), "the console reported errors during seeded play")
    print(f"the live region received the narration: {phrases}")


def test(folder, reference, home_page_module, home_page):
    with browser.Browser() as b:
        hp_opens_the_home_page(b, folder, home_page_module, home_page)
    with browser.Site(folder) as site, browser.Browser() as b:
        loads_cleanly(b, site)
        start_plays(b, site)
        end_ends(b, site)
        hp_opens_nothing(b, site)
        bad_seeds_are_refused(b, site)
        seed_plays_the_native_games(b, site, reference)


if __name__ == "__main__":
    browser.run(lambda folder: test(folder, *sys.argv[2:5]))
