"""The installed program as a user meets it: started from its installed path, its window
carries the icon at every size for scale 1 and scale 2 and the class its desktop entry
names, and one click on Start plays.

usage: test_installed.py PROGRAM DESKTOP_ENTRY
"""

import subprocess
import sys

import harness
from harness import check

# The window icon's sizes in pixels: 16, 32 and 48, and 32 and 48 logical pixels at scale 2.
ICON_SIZES = {16, 32, 48, 64, 96}


def window_icons(desktop, window):
    """{(width, height): [ARGB pixels]} from the window's _NET_WM_ICON."""
    output = subprocess.run(["xprop", "-id", str(window), "-notype", "32c", "_NET_WM_ICON"],
                            env=desktop.env, capture_output=True, text=True).stdout
    if "=" not in output:
        return {}
    values = [int(v) for v in output.split("=", 1)[1].replace(",", " ").split()]
    icons = {}
    i = 0
    while i + 2 <= len(values):
        width, height = values[i], values[i + 1]
        pixels = values[i + 2:i + 2 + width * height]
        check(len(pixels) == width * height, f"a {width}x{height} icon is cut short")
        icons[(width, height)] = pixels
        i += 2 + width * height
    return icons


def wm_class(desktop, window):
    output = subprocess.check_output(["xprop", "-id", str(window), "-notype", "WM_CLASS"],
                                     env=desktop.env, text=True)
    return [part.strip().strip('"') for part in output.split("=", 1)[1].split(",")]


def entry_value(path, key):
    with open(path, encoding="utf-8") as f:
        for line in f:
            name, _, value = line.rstrip("\n").partition("=")
            if name == key:
                return value
    return None


def test(program, entry):
    with harness.Desktop() as desktop:
        desktop.start(program)
        window = desktop.window()

        icons = harness.wait_for("the window icon", lambda: window_icons(desktop, window), 30)
        squares = {w for (w, h) in icons if w == h}
        check(ICON_SIZES <= squares, f"the window icon comes at {sorted(squares)}, "
                                     f"not at every one of {sorted(ICON_SIZES)}")
        for size in sorted(ICON_SIZES):
            pixels = icons[(size, size)]
            centre = pixels[(size // 2) * size + size // 2]
            corner = pixels[0]
            check(centre >> 24 == 0xFF and corner >> 24 == 0,
                  f"the {size} px icon is not the globe on a clear ground")
            check(len(set(pixels)) > 8, f"the {size} px icon is a flat picture")

        # Desktop shells on X11 match a window to its entry by its class.
        instance, klass = wm_class(desktop, window)
        wanted = entry_value(entry, "StartupWMClass")
        check(wanted in (instance, klass),
              f"the window's class is {instance!r}, {klass!r}; its entry names {wanted!r}")

        watch = harness.Watch()
        check(watch.number("総回転数") == 0, "games do not read 0 before Start")
        desktop.click(*harness.button_centre(desktop, "Start"))
        harness.wait_for("the first game", lambda: watch.number("総回転数") >= 1,
                         harness.FIRST_GAME + 10)

        desktop.click(*harness.button_centre(desktop, "End"))
        status = desktop.wait_exit(timeout=10)
        check(status == 0, f"exit status {status}")


if __name__ == "__main__":
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    harness.run(lambda program: test(program, sys.argv[2]))
