"""While the machine plays, the title chase moves from letter to letter (seen in
screenshots at the letters' rectangles) and the games count keeps growing."""

import time

import harness
from harness import check

# Tai(0)..Tai(6) in twips: the chase letters.
LETTERS = [
    (3540, 1500, 915, 720), (6120, 1500, 915, 720), (2880, 2400, 915, 780),
    (3870, 2400, 915, 780), (4860, 2355, 915, 780), (5850, 2340, 915, 780),
    (6840, 2385, 915, 780),
]
PALE_CYAN = (0x80, 0xFF, 0xFF)


def lit_letters(shot, geometry):
    lit = []
    for i, (left, top, width, height) in enumerate(LETTERS):
        if shot.region_has(geometry["X"] + left / 15, geometry["Y"] + top / 15,
                           width / 15, height / 15, PALE_CYAN, tolerance=30):
            lit.append(i)
    return tuple(lit)


def test(program):
    with harness.Desktop() as desktop:
        desktop.start(program)
        window = desktop.window()
        geometry = desktop.geometry(window)
        start = harness.wait_for(
            "the Start button",
            lambda: harness.find(harness.accessible_nodes(), "push button", "Start"), 30, 0.2)
        check(lit_letters(desktop.screenshot(), geometry) == (),
              "a title letter is lit before the first game")
        _, _, x, y, width, height = start
        desktop.click(x + width / 2, y + height / 2)

        # The chase starts with the first game and moves on every 700 ms.
        seen = set()

        def chase_moved():
            lit = lit_letters(desktop.screenshot(), geometry)
            if len(lit) == 1:
                seen.add(lit[0])
            return len(seen) >= 3
        harness.wait_for("the title chase to light three different letters", chase_moved, 20, 0.1)

        def games():
            value = harness.board_value(harness.accessible_nodes(), "総回転数")
            return int(value) if value else 0
        harness.wait_for("the first game", lambda: games() >= 1, 10, 0.1)
        # A game without a reach takes harness.PLAIN_GAME, one with a reach at most about 22 s.
        harness.wait_for("the games count to grow", lambda: games() >= 3, 60, 0.2)
        check(desktop.program.poll() is None, "the program ended")


if __name__ == "__main__":
    harness.run(test)
