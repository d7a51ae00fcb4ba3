#!/usr/bin/python3
"""The browser build's figures (a benchmark, not a test: run it on a quiet machine).

    bench/web/figures.py [--loads N] [--seconds S] [--runs R]

after `bash scripts/web.sh` and the browser's tests build (`cmake --build --preset web-tests`).
It builds the core's tests natively in Release itself (in build-web-bench), so that both cores
are compared optimised alike. It reports:

  page weight     every file of build-web/site as a server sends it: text (HTML, CSS,
                  JavaScript, WebAssembly, licences) gzip-compressed at level 6 and, beside
                  it, with Brotli at 11; pictures and fonts, compressed already, as they are.
                  The site's total leaves out quindaro.html, the whole site again in one file
                  for keeping, which no visit loads; its size is given beside.
  one visit       what the page asks for when it opens, as Chromium records it (every file
                  of the page's Resource Timing, at its weight as above), on a phone (390x844
                  at DPR 3, touch) and on a desktop (1280x800 at DPR 1)
  first paint     load to first paint and to the machine drawn in its fonts, on localhost in
                  headless Chromium with the cache off, median of N loads
  wasm speed      the golden trace's ten thousand seeded games, the WebAssembly core under
                  node against the native core, R runs of each taken in turn, medians
  page CPU        the page and the native window, each playing the same seed for S seconds
                  from Start, R times each in turns (each turn starting one later):
                  processor time of all of headless Chromium's processes, against the
                  window's process and its own Xvfb's (each window on a display of its own,
                  the page's viewport the client area's size, so both draw the same pixels);
                  medians, and the page idle before Start beside; and, in the same turns, a
                  bare page whose one caption, a reel's size, steps every 30 ms by a timer and
                  nothing else: what any page that changes at the reels' pace costs this
                  Chromium
"""

import argparse
import gzip
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.parse

import brotli

from PIL import Image, ImageChops

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tests", "web"))
import browser  # noqa: E402
from harness import Desktop  # noqa: E402

SITE = os.path.join(ROOT, "build-web", "site")
NATIVE_BUILD = os.path.join(ROOT, "build-web-bench")
NATIVE_TESTS = os.path.join(NATIVE_BUILD, "tests", "quindaro_core_tests")
NATIVE_WINDOW = os.path.join(NATIVE_BUILD, "src", "app", "quindaro")
WASM_TESTS = os.path.join(ROOT, "build-web-test", "tests", "quindaro_core_tests.js")
SENT_AS_THEY_ARE = (".png", ".webp", ".woff2")
LIMIT_BYTES = 2 * 1024 * 1024
SINGLE_FILE = "quindaro.html"


def page_weight():
    rows = []
    for folder, _, files in os.walk(SITE):
        for name in files:
            path = os.path.join(folder, name)
            data = open(path, "rb").read()
            if name.endswith(SENT_AS_THEY_ARE):
                rows.append((os.path.relpath(path, SITE), len(data), len(data), len(data)))
            else:
                rows.append((os.path.relpath(path, SITE), len(data),
                             len(gzip.compress(data, compresslevel=6, mtime=0)),
                             len(brotli.compress(data, quality=11))))
    rows.sort()
    print("page weight (bytes: as stored, gzip -6, brotli -11)")
    for name, raw, gz, br in rows:
        print(f"  {name:32} {raw:9} {gz:9} {br:9}")
    site_rows = [r for r in rows if r[0] != SINGLE_FILE]
    total = [sum(r[i] for r in site_rows) for i in (1, 2, 3)]
    print(f"  {'the site, but ' + SINGLE_FILE:32} {total[0]:9} {total[1]:9} {total[2]:9}   "
          f"limit {LIMIT_BYTES}: {'within' if total[1] <= LIMIT_BYTES else 'OVER'}")
    return rows


# Where one visit is measured: (what, CSS viewport, device pixel ratio, a phone's emulation).
VISITS = (("a phone, 390x844 at DPR 3", (390, 844), 3, True),
          ("a desktop, 1280x800 at DPR 1", (1280, 800), 1, False))


def one_visit(rows):
    """What the page asks for when it opens, at each of VISITS, by its files' weights."""
    weight = {name: gz for name, _, gz, _ in rows}
    for what, viewport, scale, mobile in VISITS:
        with browser.Site(SITE) as site, \
                browser.Browser(scale=scale, viewport=viewport, mobile=mobile) as b:
            b.open(site.url)
            names = b.script("""
              return [location.href].concat(
                  performance.getEntriesByType('resource').map((e) => e.name));""")
        files = set()
        for url in names:
            path = urllib.parse.urlsplit(url).path.lstrip("/") or "index.html"
            if path in weight:
                files.add(path)
        pictures = sorted(f for f in files if f.startswith("pictures/"))
        print(f"  one visit on {what}: {sum(weight[f] for f in files)} bytes with gzip, "
              f"{len(files)} files (the Earth: {', '.join(pictures) or 'none'})")


def first_paint(loads):
    paints, drawn = [], []
    with browser.Site(SITE) as site, browser.Browser() as b:
        b.driver.execute_cdp_cmd("Network.setCacheDisabled", {"cacheDisabled": True})
        for _ in range(loads):
            b.open(site.url)
            # The machine is drawn when it is shown and its fonts have loaded; the next frame
            # puts it on the screen.
            figures = b.driver.execute_async_script("""
              const done = arguments[arguments.length - 1];
              const drawn = performance.now();
              // The paint entry is recorded once the frame is on the screen; wait for it.
              new PerformanceObserver((list, observer) => {
                const paint = list.getEntries().find((p) => p.name === 'first-paint')
                    || list.getEntries()[0];
                observer.disconnect();
                done({paint: paint.startTime, drawn});
              }).observe({type: 'paint', buffered: true});
            """)
            paints.append(figures["paint"])
            drawn.append(figures["drawn"])
    print(f"load to first paint on localhost, headless Chromium, cache off, {loads} loads: "
          f"median {statistics.median(paints):.0f} ms (min {min(paints):.0f}, "
          f"max {max(paints):.0f}); limit 300 ms")
    print(f"  load to the machine shown in its fonts: median {statistics.median(drawn):.0f} ms "
          f"(an upper bound: read once the test saw it)")
    return statistics.median(paints)


def golden_trace_ms(command):
    output = subprocess.run(command + ["--gtest_filter=GoldenTrace.*"], check=True,
                            capture_output=True, text=True).stdout
    return int(re.search(r"\((\d+) ms total\)", output).group(1))


def build_native():
    """The core's tests and the window natively in Release, as the browser build compiles its
    core."""
    subprocess.run(["cmake", "-S", ROOT, "-B", NATIVE_BUILD, "-DCMAKE_BUILD_TYPE=Release",
                    "-DQUINDARO_BUILD_BENCH=OFF"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", NATIVE_BUILD, "--parallel", "4", "--target",
                    "quindaro_core_tests", "quindaro"], check=True, stdout=subprocess.DEVNULL)


def wasm_speed(runs):
    build_native()
    native, wasm = [], []
    for _ in range(runs):
        native.append(golden_trace_ms([NATIVE_TESTS]))
        wasm.append(golden_trace_ms(["node", WASM_TESTS]))
    n, w = statistics.median(native), statistics.median(wasm)
    print(f"wasm speed: 10,000 seeded games with their trace digest, both built in Release, "
          f"native {n:.0f} ms, "
          f"WebAssembly under node {w:.0f} ms (medians of {runs}): {n / w:.2f}x native; "
          f"limit 0.5x")
    return n / w


def descendants(pid):
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    fields = f.read().rsplit(")", 1)[1].split()
                children.setdefault(int(fields[1]), []).append(int(entry))
            except OSError:
                pass
    found, todo = [], [pid]
    while todo:
        p = todo.pop()
        found.append(p)
        todo.extend(children.get(p, []))
    return found


def cpu_seconds(pids):
    ticks = 0
    for pid in pids:
        try:
            with open(f"/proc/{pid}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            ticks += int(fields[11]) + int(fields[12])  # utime, stime
        except OSError:
            pass
    return ticks / os.sysconf("SC_CLK_TCK")


# The seed both play: the real-time benchmark's, ten games that hold every kind of tick.
SEED = 6211


def page_cpu(site, seconds):
    """(idle before Start, playing) as fractions of a core, and where Start is drawn."""
    with browser.Browser(viewport=browser.CLIENT) as b:
        b.open(f"{site.url}?seed={SEED}")
        driver_pid = b.driver.service.process.pid
        start = b.script("""
          const r = document.querySelector('button[data-button="Start"]')
              .getBoundingClientRect();
          return [r.left + r.width / 2, r.top + r.height / 2];""")

        def measure(seconds):
            pids = descendants(driver_pid)[1:]
            before, began = cpu_seconds(pids), time.monotonic()
            time.sleep(seconds)
            pids = descendants(driver_pid)[1:]
            return (cpu_seconds(pids) - before) / (time.monotonic() - began)

        # Idle only for beside the figure, once what loading left to do is done: a few
        # seconds say it.
        time.sleep(2)
        idle = measure(min(seconds, 10))
        b.press("Start")
        playing = measure(seconds)
        games = b.games()
    return idle, playing, games, start


def window_cpu(seconds, start):
    """The native window playing the seed, with its X server, as a fraction of a core: a
    display of its own, Start clicked where the page draws it (the page lays the machine out
    in the window's logical pixels)."""
    with Desktop() as desktop:
        env = dict(desktop.env, QT_QPA_PLATFORM="xcb")
        desktop.program = subprocess.Popen([NATIVE_WINDOW, "--seed", str(SEED)], env=env)
        window = desktop.window()
        where = desktop.geometry(window)
        # Shown and painted: the picture holds still before Start.
        time.sleep(1)
        before = Image.open(desktop.screenshot().path).convert("RGB")
        pids = [desktop.program.pid, desktop._xvfb.pid]
        desktop.click(where["X"] + start[0], where["Y"] + start[1])
        began_cpu, began = cpu_seconds(pids), time.monotonic()
        time.sleep(seconds)
        playing = (cpu_seconds(pids) - began_cpu) / (time.monotonic() - began)
        after = Image.open(desktop.screenshot().path).convert("RGB")
        if ImageChops.difference(before, after).getbbox() is None:
            sys.exit("page CPU: the window did not play after Start was clicked")
    return playing


BARE_PAGE = """<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>bare</title></head>
<body style="margin: 0; background: #000">
<div style="position: relative; width: 705px; height: 694px">
  <div id="reel" style="position: absolute; left: 176px; top: 256px; width: 89px; height: 93px;
       font: 93px sans-serif; line-height: 93px; color: #f0f">1</div>
  <button type="button" data-button="Start" style="position: absolute; left: 640px; top: 100px">
    Start</button>
</div>
<script>
document.querySelector('button').addEventListener('click', () => {
  const reel = document.getElementById('reel').firstChild;
  let step = 0;
  setInterval(() => { reel.data = String(1 + (++step % 9)); }, 30);
});
</script>
</body></html>
"""


def bare_cpu(seconds):
    """The bare page stepping its caption: all of Chromium's processes, a fraction of a core."""
    with tempfile.TemporaryDirectory(prefix="quindaro-bare-page-") as folder:
        with open(os.path.join(folder, "index.html"), "w") as f:
            f.write(BARE_PAGE)
        with browser.Site(folder) as site, browser.Browser(viewport=browser.CLIENT) as b:
            b.get(site.url)
            b.press("Start")
            pids = descendants(b.driver.service.process.pid)[1:]
            before, began = cpu_seconds(pids), time.monotonic()
            time.sleep(seconds)
            pids = descendants(b.driver.service.process.pid)[1:]
            return (cpu_seconds(pids) - before) / (time.monotonic() - began)


def cpu_in_turns(seconds, runs):
    build_native()
    idle, page, window, bare, games = [], [], [], [], []
    with browser.Site(SITE) as site:
        # The first turn plays the page first: the window is clicked where the page drew Start.
        start = None
        order = ["page", "window", "bare"]
        for _ in range(runs):
            for what in order:
                if what == "page":
                    i, p, g, start = page_cpu(site, seconds)
                    idle.append(i)
                    page.append(p)
                    games.append(g)
                elif what == "window":
                    window.append(window_cpu(seconds, start))
                else:
                    bare.append(bare_cpu(seconds))
            order = order[1:] + order[:1]
    p, w, b = (statistics.median(x) for x in (page, window, bare))
    print(f"page CPU, seed {SEED}, {seconds} s from Start, {runs} turns each (medians): "
          f"the page in headless Chromium, all its processes, {p:.1%} of a core "
          f"({games[0]} games; idle before Start {statistics.median(idle):.1%}); "
          f"the native window and its Xvfb {w:.1%}: {p / w:.2f}x the window; limit 3x")
    print(f"  a bare page stepping one caption every 30 ms: {b:.1%}, {b / w:.2f}x the window; "
          f"the page {p / b:.2f}x the bare page")
    print(f"  each turn, page: {', '.join(f'{x:.1%}' for x in page)}; "
          f"window: {', '.join(f'{x:.1%}' for x in window)}; "
          f"bare page: {', '.join(f'{x:.1%}' for x in bare)}")
    return p / w


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--loads", type=int, default=15)
    parser.add_argument("--seconds", type=int, default=30)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--only", choices=("weight", "paint", "wasm", "cpu"), action="append",
                        help="only these figures (again for more than one)")
    args = parser.parse_args()
    only = set(args.only or ("weight", "paint", "wasm", "cpu"))
    if "weight" in only:
        one_visit(page_weight())
    if "paint" in only:
        first_paint(args.loads)
    if "wasm" in only:
        wasm_speed(args.runs)
    if "cpu" in only:
        cpu_in_turns(args.seconds, args.runs)


if __name__ == "__main__":
    main()
