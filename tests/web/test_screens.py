"""The page on screens of every size, as their visitors hold them: phones in portrait and
turned, a desktop window, the client area's own size and a 4K screen. On each, the machine is
scaled as one piece to fit (the larger of "fit the width" and "fit the height" that still shows
all of it) and centred, nothing of it is cut and nothing scrolls, the buttons are far enough
apart for a finger, and the page fetched one Earth: the one for the size it is drawn at.
Turning a phone fits the machine again without a reload.

    test_screens.py ENGINE SITE_FOLDER

Chromium emulates the phones (a touch screen, the viewport meta tag, the device pixel ratio);
Firefox and WebKit lay out the same viewports at their own ratio.
"""

import sys

import browser
from browser import check

CLIENT_WIDTH, CLIENT_HEIGHT = browser.CLIENT

# Viewport (CSS pixels), device pixel ratio, and the Earth the page should fetch for it: the
# smallest scaled picture at least as wide as the 711 pixels drawn at the fitted scale times
# the ratio (the largest where none is), or the window's own at the window's size.
SCREENS = [
    ((390, 844), 3, "earth-1365.webp"),   # a phone: drawn 1180 device pixels wide
    ((360, 640), 2, "earth-874.webp"),    # drawn 726
    ((320, 568), 2, "earth-699.webp"),    # the narrowest: drawn 645
    ((412, 823), 1.75, "earth-874.webp"),  # Lighthouse's phone: drawn 727
    ((705, 694), 1, "earth.webp"),        # the window's size: its own pixels
    ((705, 694), 2, "earth@2x.webp"),
    ((1280, 800), 1, "earth-874.webp"),   # a desktop window: drawn 820
    ((3840, 2160), 1, "earth-2133.webp"),  # a 4K screen: drawn 2213, the largest there is
]
# Where the other engines are tried, at a ratio of 1 (the viewport sets the scale); WebKit's
# viewport is its window's, whose toolbar is wider than a phone.
OTHER_SCREENS = {
    "firefox": [((320, 568), 1, "earth-358.webp"), ((1280, 800), 1, "earth-874.webp"),
                ((3840, 2160), 1, "earth-2133.webp")],
    "webkit": [((1280, 800), 1, "earth-874.webp"), ((3840, 2160), 1, "earth-2133.webp")],
}

MEASURE = """
const m = document.getElementById('machine').getBoundingClientRect();
const view = document.documentElement;
const scroller = document.scrollingElement;
window.scrollTo(10000, 10000);
const buttons = [...document.querySelectorAll('#machine button')].map((b) => {
  const r = b.getBoundingClientRect();
  return [r.left, r.top, r.right, r.bottom];
});
const pictures = performance.getEntriesByType('resource')
    .filter((e) => e.name.includes('/pictures/')).map((e) => e.name.split('/').pop());
return {machine: [m.left, m.top, m.width, m.height], view: [view.clientWidth, view.clientHeight],
        scroll: [scroller.scrollWidth, scroller.scrollHeight, window.scrollX, window.scrollY],
        buttons, pictures,
        earth: document.getElementById('earth').currentSrc.split('/').pop()};
"""


def check_fitted(b, screen, seen):
    width, height = screen
    left, top, shown_width, shown_height = seen["machine"]
    check(seen["view"] == [width, height], f"{screen}: the page's viewport is {seen['view']}")
    scale = min(width / CLIENT_WIDTH, height / CLIENT_HEIGHT)
    check(abs(shown_width - CLIENT_WIDTH * scale) <= 1 and
          abs(shown_height - CLIENT_HEIGHT * scale) <= 1,
          f"{screen}: the machine is {shown_width} x {shown_height}, not scaled by {scale:.3f}")
    check(abs(left - (width - shown_width) / 2) <= 1 and abs(top - (height - shown_height) / 2) <= 1,
          f"{screen}: the machine is at {left}, {top}, not centred")
    check(left >= -0.5 and top >= -0.5 and left + shown_width <= width + 0.5 and
          top + shown_height <= height + 0.5, f"{screen}: the machine is cut: {seen['machine']}")
    scroll_width, scroll_height, x, y = seen["scroll"]
    check(scroll_width <= width and scroll_height <= height and x == 0 and y == 0,
          f"{screen}: the page scrolls: {seen['scroll']}")
    # A finger tells the buttons apart: their middles 24 CSS pixels apart or more, each on
    # the screen.
    middles = [((l + r) / 2, (t + bottom) / 2) for l, t, r, bottom in seen["buttons"]]
    for (x1, y1), (x2, y2) in zip(middles, middles[1:]):
        check(((x2 - x1) ** 2 + (y2 - y1) ** 2) ** 0.5 >= 24 - 0.01,
              f"{screen}: buttons {seen['buttons']} are too close for a finger")
    for l, t, r, bottom in seen["buttons"]:
        check(l >= 0 and t >= 0 and r <= width and bottom <= height,
              f"{screen}: a button is off the screen: {seen['buttons']}")
    return scale


def try_screens(engine, site, screens):
    # Each screen is a visitor of its own, in a browser of its own: a browser that already
    # holds a larger picture draws that one instead.
    for screen, ratio, earth in screens:
        with browser.Browser(engine, scale=ratio, viewport=screen,
                             mobile=engine == "chromium") as b:
            b.open(site.url)
            seen = b.script(MEASURE)
            scale = check_fitted(b, screen, seen)
            check(seen["pictures"] == [earth] and seen["earth"] == earth,
                  f"{screen} at {ratio}x: the page fetched {seen['pictures']} and draws "
                  f"{seen['earth']}, not {earth}")
            errors = b.console_errors()
            check(not errors, f"{screen}: the console reported {errors}")
        print(f"{engine} {screen[0]}x{screen[1]} at {ratio}x: scale {scale:.3f}, centred, "
              f"nothing cut or scrolling, fetched {earth}")


def turn(engine, site, screen, ratio):
    """Turned, the page fits the machine again as it stands, and fetches no other Earth if
    the one it has is still wide enough."""
    with browser.Browser(engine, scale=ratio, viewport=screen, mobile=engine == "chromium") as b:
        b.open(site.url)
        turned_and_back(b, screen)


def turned_and_back(b, screen):
    before = b.script(MEASURE)["earth"]
    for turned in ((screen[1], screen[0]), screen):
        b.set_viewport(*turned)
        scale = min(turned[0] / CLIENT_WIDTH, turned[1] / CLIENT_HEIGHT)

        def refitted():
            seen = b.script(MEASURE)
            return abs(seen["machine"][2] - CLIENT_WIDTH * scale) <= 1 and seen

        seen = browser.wait_for(f"the machine fitted to {turned}", refitted, 10)
        check_fitted(b, turned, seen)
        # (WebKit asks again for the picture it has, which its cache answers.)
        check(set(seen["pictures"]) == {before}, f"turned to {turned}: fetched {seen['pictures']}")
    print(f"{b.engine}: {screen} turned and back, fitted each time, no picture fetched again")


def test(engine, folder):
    with browser.Site(folder) as site:
        if engine == "chromium":
            try_screens(engine, site, SCREENS)
            turn(engine, site, (390, 844), 3)
        else:
            try_screens(engine, site, OTHER_SCREENS[engine])
            turn(engine, site, (1280, 800), 1)


if __name__ == "__main__":
    engine = sys.argv.pop(1)
    check(engine in browser.ENGINES, f"no engine {engine!r}")
    browser.run(lambda folder: test(engine, folder))
