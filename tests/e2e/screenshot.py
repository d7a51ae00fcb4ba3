"""Takes the README's screenshots of the real window under Xvfb.

usage: screenshot.py PROGRAM OUTPUT.png [--scale S] [--play SECONDS]
With --play, Start is clicked and the picture taken that many seconds later.
"""

import argparse
import subprocess
import time

import harness


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("output")
    parser.add_argument("--scale", type=float)
    parser.add_argument("--play", type=float)
    args = parser.parse_args()
    scale = args.scale or 1
    screen = (int(1280 * scale), int(1024 * scale))
    with harness.Desktop(scale=args.scale, screen=screen) as desktop:
        desktop.start(args.program)
        window = desktop.window()
        geometry = desktop.geometry(window)
        if args.play is not None:
            desktop.click(*harness.button_centre(desktop, "Start"))
            time.sleep(args.play)  # a picture of play at a chosen moment, not a wait for it
        else:
            harness.wait_for("the window's labels",
                             lambda: len(harness.labels(harness.accessible_nodes())) > 20, 30)
        shot = desktop.screenshot()
        subprocess.check_call(["convert", shot.path, "-crop",
                               f"{geometry['WIDTH']}x{geometry['HEIGHT']}+{geometry['X']}+{geometry['Y']}",
                               "+repage", args.output])


if __name__ == "__main__":
    main()
