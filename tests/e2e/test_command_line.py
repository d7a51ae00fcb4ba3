"""The real program's command line, run as a user runs it: --help and --version print and end
with 0, a mistake prints one line and ends with 2, and without a display the program says so in
one line and ends with 1. None of these needs a display, and none opens a window: each runs
here with no display at all, so a window would end it with 1 instead."""

import os
import subprocess

import harness
from harness import check


def without_display(extra=None):
    env = {k: v for k, v in os.environ.items()
           if not k.startswith(("QT_", "DISPLAY", "WAYLAND_", "XDG_SESSION"))}
    env.update(extra or {})
    return env


def run(program, *args, env=None):
    return subprocess.run([program, *args], env=env or without_display(), capture_output=True,
                          text=True, timeout=60)


def test(program):
    for args in (["--help"], ["-h"], ["--help", "--seed", "3"]):
        r = run(program, *args)
        check(r.returncode == 0, f"{args}: exit {r.returncode}, {r.stderr!r}")
        check(r.stdout.startswith("Usage: quindaro [options]\n"), f"{args}: {r.stdout!r}")
        check("--seed <N>" in r.stdout and "--version" in r.stdout, f"{args}: {r.stdout!r}")
        check(r.stderr == "", f"{args}: wrote {r.stderr!r} on standard error")

    versions = set()
    for args in (["--version"], ["-v"]):
        r = run(program, *args)
        check(r.returncode == 0 and r.stderr == "", f"{args}: exit {r.returncode}, {r.stderr!r}")
        check(r.stdout.startswith("quindaro ") and r.stdout.count("\n") == 1, f"{args}: {r.stdout!r}")
        versions.add(r.stdout)
    check(len(versions) == 1, f"--version and -v differ: {versions}")

    for args in (["--bogus"], ["-x"], ["extra"], ["--seed"], ["--seed", "-1"], ["--seed", "x"],
                 ["--seed", "18446744073709551616"]):
        r = run(program, *args)
        check(r.returncode == 2, f"{args}: exit {r.returncode}, not 2")
        check(r.stdout == "", f"{args}: wrote {r.stdout!r} on standard output")
        check(r.stderr.startswith("quindaro: ") and r.stderr.count("\n") == 1,
              f"{args}: not one line on standard error: {r.stderr!r}")

    # No display: one plain line, no abort, and nothing of Qt's advice to reinstall. Where a
    # display is named but cannot be reached, the line says which; a Qt option (-platform) is
    # passed on to Qt, which then names what it could not find.
    plain = "quindaro: cannot open a display: "
    cases = [
        ([], {}, plain + "set DISPLAY or WAYLAND_DISPLAY\n"),
        (["--seed", "24"], {}, plain + "set DISPLAY or WAYLAND_DISPLAY\n"),
        ([], {"DISPLAY": ":7319"}, ":7319"),
        (["-platform", "bogus"], {"DISPLAY": ":7319"}, '"bogus"'),
    ]
    for args, extra, said in cases:
        r = run(program, *args, env=without_display(extra))
        check(r.returncode == 1, f"{args} {extra}: exit {r.returncode}, not 1: {r.stderr!r}")
        check(r.stderr.startswith(plain) and r.stderr.count("\n") == 1 and said in r.stderr,
              f"{args} {extra}: {r.stderr!r}, not one line saying {said!r}")
        check(r.stdout == "", f"{args} {extra}: wrote {r.stdout!r}")
    print("help, version, mistakes and a missing display all answered without a window")


if __name__ == "__main__":
    harness.run(test)
