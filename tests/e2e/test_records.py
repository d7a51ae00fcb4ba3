"""The records a player's sessions leave, and a session continued, in the real program.

A seeded session is ended with End after its first game; the file then holds it, closed. It
is continued with --continue: before Start the board stands as it stood when that game ended,
and after Start every game ends on the board the uninterrupted seeded session ends it on
(played headless by quindaro_e2e_boards). Killed with SIGKILL in the middle of play, it loses
at most the game in play, and its games are counted once. A damaged file is kept aside with one
line on standard error, --no-records touches nothing, and with nothing to continue the program
says so and starts afresh.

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
        desktop.start(program, "--continue", stderr=subprocess.PIPE)
        desktop.window()
        watch = harness.Watch()
        harness.wait_for("the board as the first game left it",
                         lambda: rows(watch) == expected[GAMES_GIVEN - 1], 10, 0.1)
        harness.click_start(desktop)
        seen = last_readings(watch, GAMES_GIVEN + GAMES_MORE + 1, 90)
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
