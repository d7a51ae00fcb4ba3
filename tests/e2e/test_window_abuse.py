"""The window pushed around during play: widened, narrowed, unmapped and mapped again,
covered by another window and uncovered. Play goes on at its pace throughout, the widened
window shows the curtain and the window's back colour right of the picture, and the window
paints itself again once uncovered.

There is no window manager: the window is resized and moved with xdotool directly, "minimised"
by unmapping it, and covered by an xmessage window placed over it.
"""

import subprocess
import time

import harness
from harness import check

TWIPS = harness.TWIPS_PER_PIXEL
WIDE = (1100, 700)
NARROW = (500, 400)
DESIGNED = (705, 694)
PICTURE_WIDTH = 711
# The curtain, x 10680..15735 and y 2100..6195 twips, is painted in the Button colour of the
# palette; the program uses Fusion's, whose light button colour is this.
CURTAIN = (10680 // 15, 2100 // 15, 15735 // 15, 6195 // 15)  # left, top, right, bottom (excl.)
BUTTON_FACE = (0xEF, 0xEF, 0xEF)
WINDOW_BACK = (0x20, 0x20, 0x20)
GREEN = (0x00, 0xFF, 0x00)
MAGENTA = (0xFF, 0x00, 0xFF)
END_POINT = (9780 / TWIPS + 6, (2460 + 375 / 2) / TWIPS)
LEGEND = (960 / TWIPS, 9180 / TWIPS, 2115 / TWIPS, 285 / TWIPS)  # "７ 環 境 大 切", magenta
# A group notice, which can first start at the first reach (3 s into the first game), leaves
# its words parked right of the curtain; before any can have run that area is bare.
FIRST_REACH = harness.FIRST_GAME + harness.PACE["normal"]["left"] + harness.PACE["normal"]["right"]


def map_state(desktop, window):
    output = subprocess.check_output(["xwininfo", "-id", str(window)], env=desktop.env,
                                     text=True)
    return "IsViewable" if "IsViewable" in output else "IsUnMapped" \
        if "IsUnMapped" in output else "IsUnviewable"


def resize(desktop, play, window, size):
    harness.xdotool(desktop, "windowsize", window, *size)
    harness.wait_size(desktop, window, *size)
    play.poll()


def check_widened(desktop, window, play, clicked):
    """Widened: the curtain in the button colour, the back colour around it."""
    harness.xdotool(desktop, "windowmove", window, 0, 0)
    resize(desktop, play, window, WIDE)
    g = desktop.geometry(window)
    check((g["X"], g["Y"]) == (0, 0), f"the window is at {g['X']},{g['Y']}, not 0,0")
    left, top, right, bottom = CURTAIN

    def curtain_painted():
        play.poll()
        shot = desktop.screenshot()
        colours = harness.unique_colours(shot, left, top, right - left, bottom - top)
        return (shot, time.monotonic()) if colours == {BUTTON_FACE} else None
    shot, taken = harness.wait_for("the curtain in the button colour", curtain_painted, 10, 0.1)
    width, height = WIDE
    bare = [  # right of the picture, outside the curtain
        (PICTURE_WIDTH, 0, width - PICTURE_WIDTH, top),
        (PICTURE_WIDTH, bottom, width - PICTURE_WIDTH, height - bottom),
        (PICTURE_WIDTH, top, left - PICTURE_WIDTH, bottom - top),
    ]
    if taken - clicked < FIRST_REACH:
        bare.append((right, top, width - right, bottom - top))
    for rect in bare:
        colours = harness.unique_colours(shot, *rect)
        check(colours == {WINDOW_BACK}, f"right of the picture at {rect}: {sorted(colours)[:5]}, "
                                        f"not only the back colour")
    check(shot.pixel(PICTURE_WIDTH - 1, 300) != WINDOW_BACK, "the picture ends before x 710")
    return len(bare)


def test(program):
    with harness.Desktop() as desktop:
        desktop.start(program)
        window = desktop.window()
        pressed, clicked = harness.click_start(desktop)
        play = harness.Play(harness.Watch())

        bare_areas = check_widened(desktop, window, play, clicked)
        play.run_for(1.5)
        resize(desktop, play, window, NARROW)
        play.run_for(2.0)
        resize(desktop, play, window, DESIGNED)
        play.run_for(1.0)

        harness.xdotool(desktop, "windowunmap", window)
        harness.wait_for("the window to be unmapped",
                         lambda: map_state(desktop, window) == "IsUnMapped", 10, 0.05)
        play.run_for(4.0)
        harness.xdotool(desktop, "windowmap", window)
        harness.wait_for("the window to be mapped again",
                         lambda: map_state(desktop, window) == "IsViewable", 10, 0.05)
        play.run_for(1.0)

        g = desktop.geometry(window)
        end = (g["X"] + END_POINT[0], g["Y"] + END_POINT[1])
        cover = subprocess.Popen(
            ["xmessage", "-geometry", f"{g['WIDTH']}x{g['HEIGHT']}+{g['X']}+{g['Y']}",
             "covering the machine"], env=desktop.env,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            def covered():
                play.poll()
                return not harness.close(desktop.screenshot().pixel(*end), GREEN, 40)
            harness.wait_for("the cover over the window", covered, 15, 0.1)
            play.run_for(4.0)
        finally:
            cover.terminate()
            cover.wait()

        def repainted():
            play.poll()
            shot = desktop.screenshot()
            legend = (g["X"] + LEGEND[0], g["Y"] + LEGEND[1], LEGEND[2], LEGEND[3])
            return harness.close(shot.pixel(*end), GREEN, 40) and shot.region_has(*legend,
                                                                                   MAGENTA)
        harness.wait_for("the window to paint itself again", repainted, 10, 0.1)

        games = play.poll()
        play.run_until(max(games + 2, 5), 2 * (harness.LONGEST_GAME + 4) + 60)
        play.check_first_game(clicked, pressed)
        play.check_pace()
        check(play.worst_poll <= 2.0, f"the window took {play.worst_poll:.2f} s to answer")
        print(f"games {play.games} in {time.monotonic() - clicked:.1f} s, reaches in games "
              f"{sorted(play.reaches)}, bare areas checked {bare_areas}, slowest answer "
              f"{play.worst_poll:.3f} s")

        harness.click_end(desktop)


if __name__ == "__main__":
    harness.run(test)
