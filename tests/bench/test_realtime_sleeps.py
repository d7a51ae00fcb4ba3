"""The real-time benchmark waits as the program does: asleep in the event loop between ticks.

A benchmark that polls instead burns a whole core and measures its own spinning rather than
the program's wake-ups. Over a short run of both hosts its CPU time must stay far below its
wall time: the program's own use is a few per cent, a spinning loop's all of it. The bound is
generous (a quarter) so that a busy machine, which stretches wall time and not CPU time,
never fails it.
"""
import json
import os
import resource
import subprocess
import sys
import tempfile
import time


def main():
    program = sys.argv[1]
    with tempfile.TemporaryDirectory() as scratch:
        figures = os.path.join(scratch, "figures.json")
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        start = time.monotonic()
        subprocess.run([program, "--games", "1", "--runs", "1", "--json", figures],
                       env=env, check=True, stdout=subprocess.DEVNULL, timeout=240)
        wall = time.monotonic() - start
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        with open(figures, encoding="utf-8") as f:
            report = json.load(f)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    print(f"CPU {cpu:.2f} s over {wall:.2f} s of wall time")
    assert wall > 5, f"a game on the real clock takes seconds, the run took {wall:.2f} s"
    assert cpu < wall / 4, f"the benchmark used {cpu:.2f} s of CPU in {wall:.2f} s: it spins"
    # Its own figure of each host's share agrees: both sleep.
    for host in ("host", "naive"):
        share = report[host]["cpu_s"] / report[host]["wall_s"]
        assert share < 0.25, f"{host}: CPU {share:.0%} of wall time"


if __name__ == "__main__":
    main()
