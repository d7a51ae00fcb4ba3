"""The page before Start against the window the Qt program draws offscreen, at 1x and 2x, in
a viewport of the client area's size (where the page shows the machine at scale 1).

A screen reader must read the same items (a label, or labels read as one) in the same order
in both (read from Chromium's accessibility tree); every label's and button's box must lie
within 1 device pixel of the window's, and the two pictures must be alike pixel by pixel within
the tolerance below, in each engine: the Earth and every colour are the same, but the text is
rasterised by two engines (Qt's and the browser's) and the buttons are drawn by two toolkits,
so their edges may differ.

    test_picture.py ENGINE SITE_FOLDER WINDOW_PICTURE_PROGRAM [OUTPUT_FOLDER]

With an output folder, the pictures and their difference are kept there to look at.
"""

import json
import os
import subprocess
import sys
import tempfile

from PIL import Image, ImageChops

import browser
from browser import check

# A pixel differs when one of its channels is off by more than this (of 255).
PIXEL_THRESHOLD = 64
# At most this share of the client area's pixels may differ: the glyphs' and the buttons'
# edges (measured: 2.1 % at 1x, 1.4 % at 2x).
MAX_DIFFERING = 0.03
# And, by scale, the mean over the whole picture of each pixel's largest channel difference
# (of 255). Measured: 3.5 at 1x and 2.3 at 2x; the same page moved by one device pixel gives
# 6.4 and 5.4, so these limits fail a picture off by a pixel.
MAX_MEAN = {1: 4.5, 2: 3.5}
# Boxes, in device pixels.
BOX_TOLERANCE = 1.0

PAGE_BOXES = """
const root = document.getElementById('machine').getBoundingClientRect();
const ratio = window.devicePixelRatio;
const box = (e) => {
  const r = e.getBoundingClientRect();
  return [(r.left - root.left) * ratio, (r.top - root.top) * ratio, r.width * ratio,
          r.height * ratio];
};
const labels = {};
for (const e of document.querySelectorAll('#machine .label')) {
  if (e.textContent !== '' && getComputedStyle(e).display !== 'none') labels[e.dataset.id] = box(e);
}
const buttons = {};
for (const e of document.querySelectorAll('#machine button')) buttons[e.textContent] = box(e);
return {ratio, labels, buttons};
"""


# What Chromium gives assistive technology: the names of the text nodes, in the order a
# screen reader walks them, below the machine's client area and outside its buttons.
def page_reading(b):
    tree = b.driver.execute_cdp_cmd("Accessibility.getFullAXTree", {})["nodes"]
    nodes = {node["nodeId"]: node for node in tree}
    root = b.driver.execute_cdp_cmd("DOM.getDocument", {})["root"]["nodeId"]
    machine = b.driver.execute_cdp_cmd("DOM.querySelector",
                                       {"nodeId": root, "selector": "#machine"})["nodeId"]
    backend = b.driver.execute_cdp_cmd("DOM.describeNode", {"nodeId": machine})["node"]
    start = next(n for n in tree if n.get("backendDOMNodeId") == backend["backendNodeId"])
    read = []

    def walk(node):
        role = node.get("role", {}).get("value")
        if role == "button":
            return
        # An ignored node (aria-hidden, not displayed) is not read, though its children are
        # listed below it.
        if role == "StaticText" and not node.get("ignored"):
            read.append(node.get("name", {}).get("value", ""))
        for child in node.get("childIds", []):
            if child in nodes:
                walk(nodes[child])

    walk(start)
    return read


def compare_reading(window, page, scale):
    check(page == window["read"],
          f"at {scale}x a screen reader reads the page as {page}, the window as {window['read']}")
    print(f"{scale}x: a screen reader reads the same {len(page)} items in the same order")


def window_picture(program, scale, folder):
    png = os.path.join(folder, f"window@{scale}x.png")
    boxes = os.path.join(folder, f"window@{scale}x.json")
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", QT_SCALE_FACTOR=str(scale))
    subprocess.run([program, png, boxes], env=env, check=True, timeout=60)
    with open(boxes, encoding="utf-8") as f:
        return Image.open(png).convert("RGB"), json.load(f)


def page_picture(engine, site, scale, folder):
    with browser.Browser(engine, scale=scale, viewport=browser.CLIENT) as b:
        # Narrated in Japanese, as the window is here: both are read in its words.
        b.open(site.url + "?narration=ja")
        errors = b.console_errors()
        check(not errors, f"the console reported {errors}")
        # The Earth is drawn once it is decoded, which the fonts do not wait for.
        b.async_script("const done = arguments[arguments.length - 1];"
                       "document.getElementById('earth').decode().then(done, done);")
        boxes = b.script(PAGE_BOXES)
        if engine == "chromium":
            boxes["read"] = page_reading(b)
        # The focus frame is drawn around Start in both; the pointer is nowhere near.
        png = os.path.join(folder, f"page@{scale}x.png")
        with open(png, "wb") as f:
            f.write(b.screenshot("#machine"))
        return Image.open(png).convert("RGB"), boxes


def compare_boxes(window, page, scale):
    check(page["ratio"] == scale, f"the page ran at a ratio of {page['ratio']}, not {scale}")
    for kind in ("labels", "buttons"):
        check(set(page[kind]) == set(window[kind]),
              f"at {scale}x the page shows {kind} {sorted(set(page[kind]) ^ set(window[kind]))} "
              f"that the window does not, or the other way round")
        worst = 0.0
        for key, expected in window[kind].items():
            shown = page[kind][key]
            off = max(abs(a - b) for a, b in zip(shown, expected))
            check(off <= BOX_TOLERANCE,
                  f"at {scale}x {kind[:-1]} {key} is at {shown}, the window's at {expected}")
            worst = max(worst, off)
        print(f"{scale}x: {len(window[kind])} {kind} within {worst:.2f} px of the window's")


def compare_pixels(window, page, scale, folder):
    check(window.size == page.size, f"at {scale}x the page is {page.size}, the window {window.size}")
    difference = ImageChops.difference(window, page)
    channels = difference.split()
    worst = ImageChops.lighter(ImageChops.lighter(channels[0], channels[1]), channels[2])
    histogram = worst.histogram()
    total = window.size[0] * window.size[1]
    differing = sum(histogram[PIXEL_THRESHOLD + 1:]) / total
    mean = sum(i * n for i, n in enumerate(histogram)) / total
    worst.point(lambda v: 255 if v > PIXEL_THRESHOLD else 0).save(
        os.path.join(folder, f"difference@{scale}x.png"))
    print(f"{scale}x: {differing:.2%} of pixels differ by more than {PIXEL_THRESHOLD}, "
          f"mean difference {mean:.2f}")
    check(differing <= MAX_DIFFERING,
          f"at {scale}x {differing:.2%} of pixels differ (at most {MAX_DIFFERING:.0%})")
    check(mean <= MAX_MEAN[scale],
          f"at {scale}x the mean difference is {mean:.2f} (at most {MAX_MEAN[scale]})")


def test(engine, folder, program, output):
    with browser.Site(folder) as site:
        for scale in (1, 2):
            window, window_boxes = window_picture(program, scale, output)
            page, page_boxes = page_picture(engine, site, scale, output)
            if "read" in page_boxes:
                compare_reading(window_boxes, page_boxes["read"], scale)
            compare_boxes(window_boxes, page_boxes, scale)
            compare_pixels(window, page, scale, output)


def main(engine, folder):
    program = sys.argv[2]
    if len(sys.argv) > 3:
        os.makedirs(sys.argv[3], exist_ok=True)
        test(engine, folder, program, sys.argv[3])
    else:
        with tempfile.TemporaryDirectory(prefix="quindaro-picture-") as output:
            test(engine, folder, program, output)


if __name__ == "__main__":
    engine = sys.argv.pop(1)
    check(engine in browser.ENGINES, f"no engine {engine!r}")
    browser.run(lambda folder: main(engine, folder))
