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
  browser CPU     processor time of all Chromium's processes over S seconds of play, against
                  S seconds of the same page idle before Start
"""

import argparse
import gzip
import os
import re
import statistics
import subprocess
import sys
import time
import urllib.parse

import brotli

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tests", "web"))
import browser  # noqa: E402

SITE = os.path.join(ROOT, "build-web", "site")
NATIVE_BUILD = os.path.join(ROOT, "build-web-bench")
NATIVE_TESTS = os.path.join(NATIVE_BUILD, "tests", "quindaro_core_tests")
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
    """The core's tests natively in Release, as the browser build compiles its core."""
    subprocess.run(["cmake", "-S", ROOT, "-B", NATIVE_BUILD, "-DCMAKE_BUILD_TYPE=Release",
                    "-DQUINDARO_BUILD_APP=OFF", "-DQUINDARO_BUILD_BENCH=OFF"], check=True,
                   stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", NATIVE_BUILD, "--parallel", "4", "--target",
                    "quindaro_core_tests"], check=True, stdout=subprocess.DEVNULL)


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


def browser_cpu(seconds):
    with browser.Site(SITE) as site, browser.Browser() as b:
        b.open(site.url)
        driver_pid = b.driver.service.process.pid

        def measure():
            pids = descendants(driver_pid)[1:]
            before, began = cpu_seconds(pids), time.monotonic()
            time.sleep(seconds)
            pids = descendants(driver_pid)[1:]
            return (cpu_seconds(pids) - before) / (time.monotonic() - began)

        idle = measure()
        b.press("Start")
        playing = measure()
        games = b.games()
    print(f"browser CPU (all Chromium's processes, headless): idle {idle:.1%} of a core, "
          f"playing {playing:.1%} of a core over {seconds} s ({games} games)")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--loads", type=int, default=15)
    parser.add_argument("--seconds", type=int, default=30)
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()
    one_visit(page_weight())
    first_paint(args.loads)
    wasm_speed(args.runs)
    browser_cpu(args.seconds)


if __name__ == "__main__":
    main()
