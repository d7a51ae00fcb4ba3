"""HP clicked again and again during play never holds the machine up.

Run against a program built with a home-page address; each case is a desktop of its own in a
worker process:
- a slow, failing browser: the only xdg-open on PATH records how it was called, sleeps 20 s
  and exits 3;
- no opener at all: PATH holds one empty folder (the program needs nothing from PATH to run)
  and no BROWSER is set, so the desktop request finds nothing to start.
In both, Start is clicked and then HP 30 times in 3 s while the first game spins. The window
must keep answering the screen reader, the reels must keep turning, the games must come at
their pace, and no zombie child may be left. With the fake opener, every click must have
started it once with exactly the configured address.

usage: test_hp.py PROGRAM ADDRESS
"""

import ctypes
import json
import os
import signal
import subprocess
import sys
import tempfile
import time

import harness
from harness import check

CLICKS = 30
CLICK_GAP_MS = 100
CASES = ("slow failing xdg-open", "no opener on PATH")
PR_SET_CHILD_SUBREAPER = 36

FAKE_OPENER = """#!{python}
import json, os, sys, time
with open({log!r}, "a") as f:
    f.write(json.dumps({{"pid": os.getpid(), "argv": sys.argv}}) + "\\n")
time.sleep(20)
sys.exit(3)
"""


def invocations(log):
    if not os.path.exists(log):
        return []
    with open(log) as f:
        return [json.loads(line) for line in f if line.endswith("\n")]


def end_openers(log):
    """Ends the fake openers still sleeping, by their own ids, and reaps them."""
    for call in invocations(log):
        pid = call["pid"]
        try:
            os.kill(pid, signal.SIGTERM)
        except ProcessLookupError:
            continue
        try:
            os.waitpid(pid, 0)  # an orphan of the program: this process adopted it
        except ChildProcessError:
            harness.wait_for(f"opener {pid} to end", lambda: harness.process_stat(pid) is None,
                             10, 0.05)


def run_case(args):
    case, program, address = args
    info = {"case": case}
    libc = ctypes.CDLL(None, use_errno=True)
    with tempfile.TemporaryDirectory(prefix="quindaro-hp-") as folder:
        bin_dir = os.path.join(folder, "bin")
        os.mkdir(bin_dir)
        log = os.path.join(folder, "calls")
        opener = os.path.join(bin_dir, "xdg-open")
        if case == CASES[0]:
            with open(opener, "w") as f:
                f.write(FAKE_OPENER.format(python=sys.executable, log=log))
            os.chmod(opener, 0o755)
        errors = open(os.path.join(folder, "stderr"), "w+")
        try:
            with harness.Desktop() as desktop:
                harness.start_with(desktop, program, path=bin_dir,
                                   drop=("BROWSER", "DEFAULT_BROWSER"), stderr=errors)
                desktop.window()
                start = harness.button_centre(desktop, "Start")
                hp = harness.button_centre(desktop, "HP")
                # What the program starts detached is orphaned; adopting it lets this test
                # end it by its id and reap it.
                check(libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) == 0, "prctl failed")
                info.update(check_play(desktop, start, hp))
                if case == CASES[0]:
                    harness.wait_for(f"{CLICKS} calls of the opener",
                                     lambda: len(invocations(log)) >= CLICKS, 15, 0.1)
                    calls = invocations(log)
                    check(len(calls) == CLICKS, f"{len(calls)} calls of the opener for "
                                                f"{CLICKS} clicks")
                    for call in calls:
                        check(call["argv"] == [opener, address],
                              f"the opener was called as {call['argv']}")
                    info["opener calls"] = len(calls)
                else:
                    check(not os.listdir(bin_dir), "the empty folder on PATH is not empty")
                    check(not info["children seen"], "something was started with no opener")
                zombies = [pid for pid in harness.child_pids(desktop.program.pid)
                           if (harness.process_stat(pid) or ("",))[0] == "Z"]
                check(not zombies, f"zombie children of the program: {zombies}")
                desktop.click(*harness.button_centre(desktop, "End"))
                status, _ = harness.wait_ended(desktop.program, time.monotonic(), 5)
                check(status == 0, f"exit status {status} after End")
        finally:
            end_openers(log)
            errors.seek(0)
            info["desktop warnings"] = sum(address in line for line in errors)
            errors.close()
            reap_adopted()
    return info


def reap_adopted():
    """Reaps what this process adopted as a subreaper: the desktop's helpers that outlived
    their parents as it was taken down. Every process the test started itself is waited for
    by then, so only adopted ones are left to reap."""
    while True:
        try:
            pid, _ = os.waitpid(-1, os.WNOHANG)
        except ChildProcessError:
            return
        if pid == 0:
            return


def check_play(desktop, start, hp):
    """Start, then the HP burst while the first game spins; returns what was seen."""
    pressed = time.monotonic()
    desktop.click(*start)
    clicked = time.monotonic()
    watch = harness.Watch()
    play = harness.Play(watch)
    burst = subprocess.Popen(
        ["xdotool", "mousemove", "--sync", str(int(hp[0])), str(int(hp[1])),
         "click", "--repeat", str(CLICKS), "--delay", str(CLICK_GAP_MS), "1"], env=desktop.env)
    children_seen = set()
    try:
        deadline = time.monotonic() + 60
        while burst.poll() is None or play.games < 1:
            check(time.monotonic() < deadline, "the HP clicks or the first game took over 60 s")
            play.poll()
            children_seen |= harness.child_pids(desktop.program.pid)
            time.sleep(0.03)
        check(burst.returncode == 0, f"xdotool ended with {burst.returncode}")
        burst_ended = time.monotonic()
        # The first spin: from the first game's start until the left reel stops 2 s later.
        play.run_until(1, 10, interval=0.03)
        earliest, latest = play.starts[1]
        while time.monotonic() < latest + 2.0:
            play.poll()
            children_seen |= harness.child_pids(desktop.program.pid)
            time.sleep(0.03)
    finally:
        if burst.poll() is None:
            burst.terminate()
            burst.wait()
    spin = [(t, reels[1]) for t, reels in play.samples if latest + 0.1 <= t <= earliest + 1.9]
    rate, span = harness.spin_rate(spin)
    check(span >= 0.8, f"the first spin was seen for only {span:.2f} s")
    check(10 <= rate <= 45, f"the centre reel made {rate:.1f} steps a second during the HP "
                            f"clicks, not about 33")
    check(play.worst_poll <= 2.0, f"the window took {play.worst_poll:.2f} s to answer")
    play.check_first_game(clicked, pressed)
    play.run_until(3, 3 * (harness.LONGEST_GAME + 4), interval=0.1)
    play.check_pace()
    return {"first spin steps/s": round(rate, 1), "slowest answer s": round(play.worst_poll, 3),
            "burst s": round(burst_ended - clicked, 2), "games": play.games,
            "reaches": sorted(play.reaches), "children seen": len(children_seen)}


def main():
    program, address = sys.argv[1], sys.argv[2]
    if "--worker" in sys.argv:
        case = sys.argv[sys.argv.index("--worker") + 1]
        harness.worker_main(run_case, [case, program, address])
        return
    jobs = [{"name": case, "group": "hp", "timeout": 240,
             "argv": [sys.executable, os.path.abspath(__file__), program, address,
                      "--worker", case]} for case in CASES]
    results = harness.run_workers(jobs, {"hp": len(CASES)})
    failed = [case for case in CASES if not results[case]["ok"]]
    for case in CASES:
        result = results[case]
        detail = ", ".join(f"{k}={v}" for k, v in result.items() if k not in ("case", "ok"))
        print(f"{'ok  ' if result['ok'] else 'FAIL'} {case}: {detail}")
    if failed:
        print(f"FAILED: {', '.join(failed)}", file=sys.stderr)
        sys.exit(1)
    print("PASSED")


if __name__ == "__main__":
    main()
