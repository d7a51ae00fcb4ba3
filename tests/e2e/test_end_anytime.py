"""End, or the close box, ends the program at once at any moment of play.

Each moment is a fresh start of the program on a desktop of its own, run in a worker process
(pyatspi talks to one accessibility bus per process), several at a time. At the moment the
window is closed (End clicked, or WM_DELETE_WINDOW sent as a window manager's close box does)
the program's child processes are noted; it must then end with status 0 within 0.5 s of the
click, and every one of those children must be gone.

usage: test_end_anytime.py PROGRAM [--jackpots]
       test_end_anytime.py PROGRAM --worker MOMENT

--jackpots adds moments during jackpot celebrations, played with a seed whose first game is a
jackpot (unseeded, one comes about every 6 minutes); scripts/stress.sh runs it that way.
"""

import os
import sys
import time

import harness
from harness import check

END_WITHIN = 0.5

# A reach or a celebration is awaited this long after Start; reaches come about once per
# 35 s. A worker that sees none closes the window at its deadline instead (still a moment of
# play), and the test asks only that most of them saw one: one worker missing a reach in
# 110 s happens about once in 30 runs, four of six about once in 40 000.
REACH_WAIT = 110
# Seed 24's first game is a super reach that ends in a kakuhen jackpot, celebrated some 30 s
# after Start.
JACKPOT_SEED = "24"
JACKPOT_WAIT = 120

# name: (how the window is closed, what to wait for, its argument)
#   before     - the program is never started
#   delay      - seconds after the Start click
#   games      - the games count reaching n, then a delay (seconds)
#   reach      - a reach presentation, then a delay
#   jackpot    - a jackpot celebration, then a delay
MOMENTS = {
    "end before Start": ("end", "before", None),
    "end right after Start": ("end", "delay", 0.0),
    **{f"end {d} s after Start": ("end", "delay", d)
       for d in (0.2, 1.0, 1.6, 2.5, 3.2, 4.2, 5.0, 6.0, 7.5, 9.0)},
    "end as game 3 starts": ("end", "games", (3, 0.0)),
    "end 3.2 s into game 4": ("end", "games", (4, 3.2)),
    "end as game 6 starts": ("end", "games", (6, 0.0)),
    "close before Start": ("close", "before", None),
    "close 1.0 s after Start": ("close", "delay", 1.0),
    "close 2.5 s after Start": ("close", "delay", 2.5),
    "close 5.0 s after Start": ("close", "delay", 5.0),
    "close 1.6 s into game 3": ("close", "games", (3, 1.6)),
    **{f"end {d} s into a reach": ("end", "reach", d) for d in (0.0, 0.5, 1.0, 2.0)},
    **{f"close {d} s into a reach": ("close", "reach", d) for d in (0.0, 1.5)},
}
JACKPOT_MOMENTS = {
    **{f"end {d} s into a celebration": ("end", "jackpot", d) for d in (0.0, 1.0, 2.0, 3.5, 5.0)},
    "close 0.5 s into a celebration": ("close", "jackpot", 0.5),
}
ALL_MOMENTS = {**MOMENTS, **JACKPOT_MOMENTS}


def reach_running(play):
    """A reach presentation is on: seen in the game that is still the current one."""
    return play.games in play.reaches


def await_reach(play, delay):
    deadline = time.monotonic() + REACH_WAIT
    while time.monotonic() < deadline:
        play.poll()
        if reach_running(play):
            seen = time.monotonic()
            while time.monotonic() < seen + delay:
                play.poll()
                time.sleep(0.05)
            play.poll()
            if reach_running(play):
                return {"reach": True, "games": play.games, "reels": "".join(play.samples[-1][1])}
        time.sleep(0.1)
    return {"reach": False, "games": play.games}


def celebrating(watch, state):
    """A jackpot was counted and the current run has not been reset to "0" since."""
    jackpots = watch.number("確変当たり") + watch.number("通常当たり")
    run = watch.value("現在はまり数")
    if jackpots > state["jackpots"]:
        state["jackpots"] = jackpots
        state["open"] = True
    if run == "0":
        state["open"] = False
    return state["open"] and jackpots > 0


def await_jackpot(watch, delay):
    state = {"jackpots": 0, "open": False}
    deadline = time.monotonic() + JACKPOT_WAIT
    while time.monotonic() < deadline:
        if celebrating(watch, state):
            seen = time.monotonic()
            while time.monotonic() < seen + delay:
                celebrating(watch, state)
                time.sleep(0.05)
            if celebrating(watch, state):
                return {"jackpot": True, "games": watch.number("総回転数")}
        time.sleep(0.2)
    return {"jackpot": False, "games": watch.number("総回転数")}


def moment(args):
    name = args[0]
    how, kind, arg = ALL_MOMENTS[name]
    info = {"moment": name}
    with harness.Desktop() as desktop:
        program = desktop.start(args[1], *(("--seed", JACKPOT_SEED) if kind == "jackpot" else ()))
        window = desktop.window()
        end = harness.button_centre(desktop, "End")
        if kind != "before":
            start = harness.button_centre(desktop, "Start")
            desktop.click(*start)
            clicked = time.monotonic()
            if kind == "delay":
                # The moment itself is the thing under test: a time after the click.
                time.sleep(max(0.0, clicked + arg - time.monotonic()))
            else:
                watch = harness.Watch()
                if kind == "games":
                    games, delay = arg
                    play = harness.Play(watch)
                    play.run_until(games, 150, interval=0.05)
                    time.sleep(max(0.0, play.starts[games][1] + delay - time.monotonic()))
                    info["games"] = play.poll()
                elif kind == "reach":
                    info.update(await_reach(harness.Play(watch), arg))
                else:
                    info.update(await_jackpot(watch, arg))
        if how == "close":
            check("WM_DELETE_WINDOW" in harness.window_protocols(desktop, window),
                  "the window does not take WM_DELETE_WINDOW")
        children = {pid: harness.process_stat(pid)
                    for pid in harness.descendant_pids(program.pid)}
        zombies = [pid for pid, stat in children.items() if stat and stat[0] == "Z"]
        check(not zombies, f"zombie children before closing: {zombies}")
        check(program.poll() is None, "the program ended before it was closed")
        if how == "end":
            desktop.click(*end)
        else:
            harness.send_delete_window(desktop, window)
        closed = time.monotonic()
        status, elapsed = harness.wait_ended(program, closed)
        info.update(status=status, elapsed=round(elapsed, 3), children=len(children))
        check(status == 0, f"exit status {status}")
        check(elapsed <= END_WITHIN, f"ended {elapsed:.3f} s after the click")
        # A pid that is in use again belongs to a process started later: compare start times.
        left = []
        for pid, stat in children.items():
            now = harness.process_stat(pid)
            if stat and now and now[2] == stat[2]:
                left.append(pid)
        check(not left, f"children left behind: {left}")
    return info


def main():
    program = sys.argv[1]
    if "--worker" in sys.argv:
        name = sys.argv[sys.argv.index("--worker") + 1]
        harness.worker_main(moment, [name, program])
        return
    moments = dict(MOMENTS)
    if "--jackpots" in sys.argv:
        moments.update(JACKPOT_MOMENTS)
    jobs = []
    for name, (_, kind, _) in moments.items():
        waits = {"reach": REACH_WAIT, "jackpot": JACKPOT_WAIT}.get(kind, 0)
        group = kind if kind in ("reach", "jackpot") else "short"
        jobs.append({"name": name, "group": group, "timeout": 120 + waits + 60,
                     "argv": [sys.executable, os.path.abspath(__file__), program,
                              "--worker", name]})
    began = time.monotonic()
    results = harness.run_workers(jobs, {"short": 5, "reach": 6, "jackpot": 6})
    failed = []
    for name in moments:
        result = results[name]
        if not result["ok"]:
            failed.append(name)
        detail = ", ".join(f"{k}={v}" for k, v in result.items() if k not in ("moment", "ok"))
        print(f"{'ok  ' if result['ok'] else 'FAIL'} {name}: {detail}")
    for kind, wait in (("reach", "reach"), ("jackpot", "jackpot")):
        names = [n for n in moments if moments[n][1] == kind]
        if names:
            seen = sum(1 for n in names if results[n].get(wait))
            print(f"{seen} of {len(names)} {kind} workers closed the window during a {kind}")
            if seen * 2 < len(names):
                failed.append(f"only {seen} of {len(names)} workers saw a {kind}")
    print(f"{len(moments)} moments in {time.monotonic() - began:.0f} s")
    if failed:
        print(f"FAILED: {'; '.join(failed)}", file=sys.stderr)
        sys.exit(1)
    print("PASSED")


if __name__ == "__main__":
    main()
