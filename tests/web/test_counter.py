"""The page's data counter and records in a real Chromium.

The data counter opens by a button outside the machine's frame (in Japanese, the narration's
language), as a panel below the machine and never over it, with the window's table semantics: the session and the lifetime records as
one-column tables whose cells read as a caption and its value, the jackpot history with column
headers and a row a jackpot, the slump graph as a picture with a name and a description. The
records go to localStorage at the end of each game, as the window's file holds them; a reload
offers to continue the session, which then plays on exactly as the native program's does (the
board at each game's end against quindaro_e2e_boards, the seeded session played headless). A
stored text that cannot be used is kept aside under a key that says so.

    test_counter.py SITE_FOLDER BOARDS_PROGRAM
"""

import json
import subprocess
import sys

import browser
from browser import check, wait_for

# Its first game is a reach won on a kakuhen symbol: the continued session plays in kakuhen mode.
SEED = 368

# The board's rows as the page shows them (its reading items of caption and value, each read
# from the labels it names, since the item itself speaks them in words), recorded as the last
# reading while the games count still read each number.
RECORD_BOARDS = """
const root = document.getElementById('machine');
const shown = (name) => root.querySelector(`[data-control="${name}"]`).textContent;
window.quindaroBoards = {};
const note = () => {
  const rows = [...root.querySelectorAll('.item')]
      .map((e) => e.dataset.reads.split(' ').map(shown).join(' '))
      .filter((t) => /^\\S+ -?\\d+$/.test(t));
  const games = Number(root.querySelector('[data-control="Date1(10)"]').textContent);
  window.quindaroBoards[games] = rows;
};
new MutationObserver(note).observe(root, {subtree: true, childList: true, characterData: true});
note();
"""


def boards(tool, games):
    output = subprocess.check_output([tool, str(SEED), str(games)], text=True, timeout=60)
    return [json.loads(line)["rows"] for line in output.splitlines()]


def stored(b):
    text = b.script("return localStorage.getItem('quindaro.records');")
    return json.loads(text) if text else None


def cells(b, selector):
    return b.script(
        "return [...document.querySelectorAll(arguments[0])].map((r) =>"
        "  [...r.cells].map((c) => c.textContent));", selector)


def role_and_name(b, selector):
    element = b.driver.find_element("css selector", selector)
    return element.aria_role, element.accessible_name


def test(site_folder, tool):
    expected = boards(tool, 3)
    with browser.Site(site_folder) as site, browser.Browser("chromium", viewport=(1000, 1600)) as b:
        b.open(f"{site.url}?seed={SEED}&narration=ja")
        b.script("localStorage.clear();")
        b.open(f"{site.url}?seed={SEED}&narration=ja")
        check(b.script("return document.getElementById('continue-button').hidden;"),
              "a session is offered to continue with nothing stored")

        # The button and the panel lie outside the machine's frame.
        opener = b.driver.find_element("id", "counter-button")
        check(opener.text == "データカウンター", f"the button reads {opener.text!r}")
        check(not b.script("return document.getElementById('machine').contains("
                           "document.getElementById('counter-button'));"),
              "the button is inside the machine's frame")
        opener.click()
        check(opener.get_attribute("aria-expanded") == "true", "the button is not expanded")
        frame = b.script("return document.getElementById('machine').getBoundingClientRect();")
        panel = b.script("return document.getElementById('counter').getBoundingClientRect();")
        check(panel["top"] >= frame["bottom"] - 0.5, f"the panel {panel} is not below the machine {frame}")
        # Where the viewport is wide enough, beside it, the machine fitted as before.
        b.set_viewport(1700, 900)
        wait_for("the panel beside the machine", lambda: b.script(
            "return document.documentElement.dataset.counter;") == "beside", 10)
        frame = b.script("return document.getElementById('machine').getBoundingClientRect();")
        panel = b.script("return document.getElementById('counter').getBoundingClientRect();")
        check(panel["left"] >= frame["right"] - 0.5 and abs(frame["height"] - 900) <= 1,
              f"the panel {panel} beside the machine {frame}")
        b.set_viewport(1000, 1600)

        b.script(RECORD_BOARDS)
        b.press("Start")
        wait_for("the first game's end", lambda: b.games() >= 2, 60)
        wait_for("the first game stored", lambda: (stored(b) or {}).get("lifetime", {}).get(
            "games") == 1, 10)
        kept = stored(b)
        check(kept["sessions"][0]["seed"] == SEED and not kept["sessions"][0]["closed"],
              f"stored {kept['sessions']}")
        check(json.loads(b.script("return JSON.stringify(window.quindaroBoards[1]);")) ==
              expected[0], "the first game did not end on the native program's board")

        # Read as tables, the records as items and the history a row a jackpot.
        check(cells(b, "#counter-history thead tr") ==
              [["回", "回転数", "はまり", "種別", "連チャン", "連目", "払出"]],
              f"the history's headers: {cells(b, '#counter-history thead tr')}")
        check(cells(b, "#counter-history tbody tr") == [["1", "1", "1", "確変", "1", "1", "350"]],
              f"the history: {cells(b, '#counter-history tbody tr')}")
        check(b.script("return [...document.querySelectorAll('#counter th')].every("
                       "(h) => h.scope === 'col');"), "a header cell is not a column's")
        session = cells(b, "#counter-session tbody tr")
        check(session[0] == ["回転数 1"] and ["エコポイント 339"] in session, f"{session}")
        check(["通算回転数 1"] in cells(b, "#counter-lifetime tbody tr"),
              f"{cells(b, '#counter-lifetime tbody tr')}")
        check(role_and_name(b, "#counter-history") == ("table", "大当たり履歴 (新しい順)"),
              f"{role_and_name(b, '#counter-history')}")
        check(role_and_name(b, "#counter-lifetime") == ("table", "通算記録"),
              f"{role_and_name(b, '#counter-lifetime')}")
        check(role_and_name(b, "#counter-lifetime tbody td") == ("cell", "通算セッション数 1"),
              f"{role_and_name(b, '#counter-lifetime tbody td')}")
        role, name = role_and_name(b, "#counter-graph")
        check(role in ("img", "image") and name == "スランプグラフ", f"the graph: {role}, {name}")
        check(b.script("return document.getElementById('counter-graph-description').textContent;")
              == "最高 339、最低 339、現在 339", "the graph's description")
        check(not b.console_errors(), "the console reported errors during play")

        # A reload offers the session; continued, it plays on as the native program does.
        b.open(f"{site.url}?narration=ja")
        resume = b.driver.find_element("id", "continue-button")
        check(resume.is_displayed() and resume.text == "前回の続きから", "no session offered")
        resume.click()
        b.script(RECORD_BOARDS)
        check(json.loads(b.script("return JSON.stringify(window.quindaroBoards[1]);")) ==
              expected[0], "the continued session does not stand as its first game left it")
        b.press("Start")
        wait_for("the continued session's second game", lambda: b.games() >= 3, 60)
        check(json.loads(b.script("return JSON.stringify(window.quindaroBoards[2]);")) ==
              expected[1], "the second game did not end on the native program's board")
        wait_for("the second game stored", lambda: stored(b)["lifetime"]["games"] == 2, 10)
        check(stored(b)["lifetime"]["sessions"] == 1, f"counted twice: {stored(b)['lifetime']}")

        # End stores the session as ended. What cannot be used is then kept aside when the page
        # is opened again, and the records start afresh.
        b.press("End")
        wait_for("the session stored as ended", lambda: stored(b)["sessions"][0]["closed"], 10)
        b.script("localStorage.setItem('quindaro.records', '{ not ours');")
        b.open(f"{site.url}?narration=ja")
        aside = b.script("return Object.keys(localStorage).filter("
                         "(k) => k.startsWith('quindaro.records.damaged-'));")
        check(len(aside) == 1 and b.script("return localStorage.getItem(arguments[0]);",
                                           aside[0]) == "{ not ours", f"kept aside: {aside}")
        check(stored(b) is None, "the damaged text is still where the records go")
        note = b.script("return document.getElementById('records-note').textContent;")
        check("damaged" in note, f"the page said {note!r}")
        print("the data counter and the records in the page")


if __name__ == "__main__":
    browser.run(lambda site: test(site, sys.argv[2]))
