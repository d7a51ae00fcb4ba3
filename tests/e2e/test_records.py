"""The records a player's sessions leave, a session continued, and the data counter, in the
real program.

A seeded session is ended with End after its first game; the file then holds it, closed. It
is continued with --continue: before Start the board stands as it stood when that game ended,
and after Start every game ends on the board the uninterrupted seeded session ends it on
(played headless by quindaro_e2e_boards). Killed with SIGKILL in the middle of play, it loses
at most the game in play, and its games are counted once. A damaged file is kept aside with one
line on standard error, --no-records touches nothing, and with nothing to continue the program
says so and starts afresh.

The data counter opens by the key D beside the machine without covering it, reads over AT-SPI
as tables with headers and rows (the records as items of caption and value, the jackpot history
a row a jackpot, the slump graph by its name and description), follows play at each game's
end, and closing it leaves the machine playing.

Seed 368's first game is a reach won on a kakuhen symbol: the continued session begins in
kakuhen mode, free and at the faster pace.
"""

import json
import os
import signal
import subprocess
import time

import harness
from harness import check

SEED = "368"
GAMES_GIVEN = 1   # games the first run plays to their end before End
GAMES_MORE = 2    # games the continued run is watched for


def reference(tool, games):
    """The board's rows at the end of each game of the seeded session, played headless."""
    output = subprocess.check_output([tool, SEED, str(games)], text=True, timeout=60)
    return [json.loads(line)["rows"] for line in output.splitlines()]


def rows(watch):
    return [f"{caption} {watch.value(caption)}" for caption in harness.BOARD_CAPTIONS]


def last_readings(watch, until_games, timeout):
    """The board as last read while it counted each number of games, up to `until_games`
    (which the loop waits to see): the last reading of a count is that game's end, since the
    next game's start changes the count."""
    last = {}
    deadline = time.monotonic() + timeout
    while True:
        check(time.monotonic() < deadline, f"only games {sorted(last)} seen in {timeout} s")
        before = watch.number("総回転数")
        board = rows(watch)
        after = watch.number("総回転数")
        if before == after:
            last[after] = board
            if after >= until_games:
                return last
        time.sleep(0.05)


def tables():
    """The data counter's tables as a screen reader reads them: name -> (headers, rows)."""
    found = {}
    for node in harness.walk():
        try:
            if node.getRoleName() != "table":
                continue
            table = node.queryTable()
            headers = [table.getColumnDescription(c) for c in range(table.nColumns)]
            rows = [[table.getAccessibleAt(r, c).name for c in range(table.nColumns)]
                    for r in range(table.nRows)]
            found[node.name] = (headers, rows)
        except Exception:
            continue  # gone stale while read: the caller polls again
    return found


def graph():
    """The slump graph's (name, description), read as a picture."""
    for node in harness.walk():
        try:
            if node.getRoleName() == "image":
                return node.name, node.description
        except Exception:
            continue
    return None


def counter_window(desktop):
    result = subprocess.run(["xdotool", "search", "--onlyvisible", "--name",
                             "^QUINDARO データカウンター$"], env=desktop.env, capture_output=True,
                            text=True)
    ids = result.stdout.split()
    return ids[0] if ids else None


def overlap(a, b):
    return (a["X"] < b["X"] + b["WIDTH"] and b["X"] < a["X"] + a["WIDTH"] and
            a["Y"] < b["Y"] + b["HEIGHT"] and b["Y"] < a["Y"] + a["HEIGHT"])


def records(desktop):
    path = os.path.join(desktop.data_home, "quindaro", "records.json")
    with open(path, encoding="utf-8") as file:
        return json.load(file)


def finish(desktop):
    """Ends the program with End; returns what it said on standard error."""
    harness.click_end(desktop)
    return desktop.program.stderr.read().decode()


def test(program, tool):
    expected = reference(tool, GAMES_GIVEN + GAMES_MORE)

    with harness.Desktop() as desktop:
        folder = os.path.join(desktop.data_home, "quindaro")

        # Nothing to continue yet: said, and a fresh session is offered.
        desktop.start(program, "--continue", stderr=subprocess.PIPE)
        desktop.window()
        said = finish(desktop)
        check("there is no session to continue; a fresh one starts" in said, said)

        # The seeded session, ended by End once its first game has ended.
        desktop.start(program, "--seed", SEED, stderr=subprocess.PIPE)
        desktop.window()
        harness.click_start(desktop)
        watch = harness.Watch()
        harness.wait_for("the first game's end", lambda: watch.number("総回転数") > GAMES_GIVEN,
                         90, 0.05)
        check(finish(desktop) == "", "the first run said something")
        kept = records(desktop)
        session = kept["sessions"][0]
        check(session["seed"] == int(SEED) and session["closed"] and
              session["games"] == GAMES_GIVEN, f"the session kept: {session}")
        check(kept["lifetime"]["games"] == GAMES_GIVEN and kept["lifetime"]["sessions"] == 1,
              f"the lifetime records: {kept['lifetime']}")
        check(kept["lifetime"]["jackpots"]["kakuhen"] == 1, f"{kept['lifetime']}")

        # Continued: the board as the first game left it, then the uninterrupted games.
        # The data counter speaks the narration's language, here Japanese, whatever the user's.
        desktop.start(program, "--continue", "--narration", "ja", stderr=subprocess.PIPE)
        machine = desktop.window()
        watch = harness.Watch()
        harness.wait_for("the board as the first game left it",
                         lambda: rows(watch) == expected[GAMES_GIVEN - 1], 10, 0.1)

        # The key D opens the data counter beside the machine, on the 1280 x 1024 screen.
        # There is no window manager: the test gives the window the keyboard, as one would.
        harness.xdotool(desktop, "windowfocus", "--sync", machine)
        harness.xdotool(desktop, "key", "d")
        counter = harness.wait_for("the data counter", lambda: counter_window(desktop), 10, 0.1)
        a, b = desktop.geometry(machine), desktop.geometry(counter)
        check(not overlap(a, b), f"the counter {b} covers the machine {a}")
        for box in (a, b):
            check(box["X"] >= 0 and box["Y"] >= 0 and box["X"] + box["WIDTH"] <= 1280 and
                  box["Y"] + box["HEIGHT"] <= 1024, f"{box} is not on the screen")
        check(a["WIDTH"] == 705 and a["HEIGHT"] == 694, f"the machine's window is {a}")

        # Read as tables: the records an item each, the history a row a jackpot.
        history_headers = ["回", "回転数", "はまり", "種別", "連チャン", "連目", "払出"]
        read = harness.wait_for("the data counter's tables", lambda: (
            t := tables()) and len(t) == 4 and t, 10, 0.2)
        check(read["大当たり履歴 (新しい順)"] == (history_headers,
                                               [["1", "1", "1", "確変", "1", "1", "350"]]),
              f"the history reads {read['大当たり履歴 (新しい順)']}")
        session_list = read["今回のセッション"]
        check(session_list[0] == ["今回のセッション"] and session_list[1][0] == ["回転数 1"] and
              ["エコポイント 339"] in session_list[1], f"the session reads {session_list}")
        lifetime = read["通算記録"]
        check(["通算回転数 1"] in lifetime[1] and ["通算確変当たり 1"] in lifetime[1],
              f"the lifetime records read {lifetime}")
        check(read["確率 (正確な値との比較)"][0] == ["項目", "今回", "期待値", "95 %"],
              f"the odds read {read['確率 (正確な値との比較)'][0]}")
        check(graph() == ("スランプグラフ", "最高 339、最低 339、現在 339"), f"{graph()}")

        harness.click_start(desktop)
        seen = last_readings(watch, GAMES_GIVEN + 2, 60)
        # Live: the game that ended is in it; then closed, and the machine plays on.
        harness.wait_for("the counter to count the second game", lambda: [
            "回転数 2"] in tables().get("今回のセッション", ([], []))[1], 10, 0.2)
        harness.send_delete_window(desktop, counter)
        harness.wait_for("the counter to close", lambda: not counter_window(desktop), 10, 0.1)
        check(desktop.program.poll() is None, "closing the data counter ended the program")
        seen.update(last_readings(watch, GAMES_GIVEN + GAMES_MORE + 1, 90))
        for game in range(GAMES_GIVEN + 1, GAMES_GIVEN + GAMES_MORE + 1):
            check(seen.get(game) == expected[game - 1],
                  f"game {game} ended on {seen.get(game)}, not {expected[game - 1]}")

        # Killed in the middle of the next game: the games that ended are kept, and counted
        # once in the lifetime records.
        desktop.program.send_signal(signal.SIGKILL)
        desktop.program.wait()
        kept = records(desktop)
        check(len(kept["sessions"]) == 1, f"sessions kept: {kept['sessions']}")
        session = kept["sessions"][0]
        check(session["seed"] == int(SEED) and not session["closed"] and
              session["games"] == GAMES_GIVEN + GAMES_MORE, f"the session kept: {session}")
        check(kept["lifetime"]["games"] == GAMES_GIVEN + GAMES_MORE and
              kept["lifetime"]["sessions"] == 1, f"the lifetime records: {kept['lifetime']}")

        # --no-records reads and writes nothing, even beside a damaged file.
        path = os.path.join(folder, "records.json")
        with open(path, "w", encoding="utf-8") as file:
            file.write("{ this is not what QUINDARO wrote")
        before = sorted(os.listdir(folder))
        desktop.start(program, "--no-records", stderr=subprocess.PIPE)
        desktop.window()
        check(finish(desktop) == "", "--no-records said something")
        check(sorted(os.listdir(folder)) == before, f"--no-records changed {os.listdir(folder)}")

        # The damaged file is kept aside with one line, and there is then nothing to continue.
        desktop.start(program, "--continue", stderr=subprocess.PIPE)
        desktop.window()
        lines = finish(desktop).splitlines()
        check(len(lines) == 2, f"said {lines}")
        check(" is damaged (" in lines[0] and "records.json" in lines[0], lines[0])
        check("no session to continue" in lines[1], lines[1])
        aside = [name for name in os.listdir(folder) if name.startswith("records.json.damaged-")]
        check(len(aside) == 1 and aside[0] in lines[0], f"{os.listdir(folder)}")
        with open(os.path.join(folder, aside[0]), encoding="utf-8") as file:
            check(file.read() == "{ this is not what QUINDARO wrote", "the damaged file changed")


if __name__ == "__main__":
    import sys
    tool = sys.argv.pop(2)
    harness.run(lambda program: test(program, tool))
