"""The real program plays on its own for many minutes, at scale 1 and 2 at the same time, each
on a desktop of its own (a worker process each). Every second the games count and the reels
are read through AT-SPI (five times a second, to time game starts closely) and the resident
memory from /proc. At the end: the time from each game start to the next, which must be no
shorter than a kakuhen game (3.9 s) and no longer than the longest game (a neighbour-stop hit
won through the re-lottery, about 28 s), and the resident memory, which must stay flat.

usage: long_real.py PROGRAM [MINUTES] [--scales 1,2]
"""

import json
import os
import statistics
import sys
import time

import harness
from harness import check

POLL = 0.2
LOW_MARGIN = 0.3    # a game start is known to within one poll at each end
HIGH_MARGIN = 2.0
MEMORY_GROWTH = 0.05  # at the end within 5 % of the resident memory after one minute


def play_long(args):
    program, minutes, scale = args[0], float(args[1]), float(args[2])
    screen = (int(harness.SCREEN_WIDTH * scale), int(harness.SCREEN_HEIGHT * scale))
    # QT_SCALE_FACTOR is set at 1 too, so the run does not depend on the screen's own.
    with harness.Desktop(scale=scale, screen=screen) as desktop:
        desktop.start(program)
        desktop.window()
        desktop.click(*harness.button_centre(desktop, "Start"))
        clicked = time.monotonic()
        play = harness.Play(harness.Watch())
        pid = desktop.program.pid
        memory = []  # (seconds since Start, KiB)
        next_memory = clicked
        next_report = clicked + 60
        end = clicked + minutes * 60
        while time.monotonic() < end:
            play.poll()
            now = time.monotonic()
            if now >= next_memory:
                check(desktop.program.poll() is None, "the program ended by itself")
                memory.append((now - clicked, harness.resident_kib(pid)))
                next_memory += 1.0
            if now >= next_report:
                print(f"scale {scale:g}: {(now - clicked) / 60:.0f} min, {play.games} games, "
                      f"{memory[-1][1]} KiB", file=sys.stderr, flush=True)
                next_report += 60
            time.sleep(POLL)
        board = {c: play.watch.value(c) for c in harness.BOARD_CAPTIONS}
        desktop.click(*harness.button_centre(desktop, "End"))
        status, _ = harness.wait_ended(desktop.program, time.monotonic(), 5)
    return summarise(play, memory, board, status, scale, minutes, clicked)


def summarise(play, memory, board, status, scale, minutes, clicked):
    intervals = play.intervals()
    problems = []
    if status != 0:
        problems.append(f"exit status {status}")
    shortest = min(intervals, key=lambda i: i[2])
    longest = max(intervals, key=lambda i: i[1])
    if shortest[2] < harness.KAKUHEN_GAME - LOW_MARGIN:
        problems.append(f"game {shortest[0]} lasted only {shortest[2]:.2f} s")
    if longest[1] > harness.LONGEST_GAME + HIGH_MARGIN:
        problems.append(f"game {longest[0]} took {longest[1]:.2f} s")
    middle = [(g, (lo + hi) / 2) for g, lo, hi in intervals]
    plain = [m for g, m in middle if g not in play.reaches]
    reach = [m for g, m in middle if g in play.reaches]
    at_minute = next(kib for t, kib in memory if t >= 60)
    final = memory[-1][1]
    growth = (final - at_minute) / at_minute
    if abs(growth) > MEMORY_GROWTH:
        problems.append(f"resident memory went from {at_minute} KiB after 1 min to {final} KiB")
    histogram = {}
    for _, m in middle:
        key = f"{round(m * 2) / 2:.1f}"
        histogram[key] = histogram.get(key, 0) + 1
    return {
        "ok": not problems, "problems": problems, "scale": scale, "minutes": minutes,
        "games": play.games, "intervals": len(intervals),
        "shortest game s": [shortest[0], round(shortest[1], 2), round(shortest[2], 2)],
        "longest game s": [longest[0], round(longest[1], 2), round(longest[2], 2)],
        "games without a reach": len(plain),
        "plain mean s": round(statistics.mean(plain), 2) if plain else None,
        "games with a reach": len(reach),
        "reach mean s": round(statistics.mean(reach), 2) if reach else None,
        "histogram s": dict(sorted(histogram.items(), key=lambda kv: float(kv[0]))),
        "rss KiB at 1 min": at_minute, "rss KiB at end": final,
        "rss KiB max": max(kib for _, kib in memory), "rss growth %": round(growth * 100, 2),
        "rss KiB by minute": [kib for t, kib in memory][::60],
        "slowest answer s": round(play.worst_poll, 3), "board": board,
        "seconds played": round(time.monotonic() - clicked, 1),
    }


def main():
    program = sys.argv[1]
    if "--worker" in sys.argv:
        at = sys.argv.index("--worker")
        harness.worker_main(play_long, [program, sys.argv[at + 1], sys.argv[at + 2]])
        return
    minutes = float(sys.argv[2]) if len(sys.argv) > 2 and not sys.argv[2].startswith("--") \
        else 10.0
    check(minutes >= 2, "play at least 2 minutes: memory is compared with the first minute's")
    scales = ["1", "2"]
    if "--scales" in sys.argv:
        scales = sys.argv[sys.argv.index("--scales") + 1].split(",")
    jobs = [{"name": f"scale {s}", "group": "long", "timeout": minutes * 60 + 180,
             "argv": [sys.executable, os.path.abspath(__file__), program, "--worker",
                      str(minutes), s]} for s in scales]
    results = harness.run_workers(jobs, {"long": len(jobs)})
    failed = False
    for job in jobs:
        result = results[job["name"]]
        print(f"== {job['name']}: {'ok' if result['ok'] else 'FAILED'}")
        print(json.dumps(result, ensure_ascii=False, indent=2))
        failed |= not result["ok"]
    if failed:
        print("FAILED", file=sys.stderr)
        sys.exit(1)
    print("PASSED")


if __name__ == "__main__":
    try:
        main()
    except harness.Failure as failure:
        print(f"FAILED: {failure}", file=sys.stderr)
        sys.exit(1)
