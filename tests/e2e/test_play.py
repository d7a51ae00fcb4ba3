"""One click on Start and the machine plays: the board counts the first game within two
seconds and the reels visibly spin, read as a screen reader reads them."""

import time

import harness
from harness import check

SYMBOLS = set("１２３４５６７８９環境が大切")
REEL_TOP = 3840 // harness.TWIPS_PER_PIXEL


def reel_names(nodes, origin_y):
    """The captions of the three reels, left to right, read where the reels are painted."""
    reels = [n for n in harness.labels(nodes) if n[1].startswith(harness.REELS_PREFIX)
             and abs(n[3] - (origin_y + REEL_TOP)) <= 2 and n[5] >= 80]
    return harness.reel_names(reels) if len(reels) == 1 else ()


def test(program):
    with harness.Desktop() as desktop:
        desktop.start(program)
        window = desktop.window()
        geometry = desktop.geometry(window)

        def start_button():
            nodes = harness.accessible_nodes()
            return harness.find(nodes, "push button", "Start")
        start = harness.wait_for("the Start button", start_button, 30, 0.2)
        _, _, x, y, width, height = start

        clicked = time.monotonic()
        desktop.click(x + width / 2, y + height / 2)

        def first_game():
            nodes = harness.accessible_nodes()
            figures = (harness.board_value(nodes, "総回転数"),
                       harness.board_value(nodes, "現在はまり数"),
                       harness.board_value(nodes, "エコポイント"))
            return nodes if figures == ("1", "1", "-11") else None
        harness.wait_for("the board to show games 1, run 1, eco points -11", first_game, 2.0)
        seen = time.monotonic() - clicked
        check(seen <= 2.0, f"the first game took {seen:.2f} s, longer than 2 s")
        # Timed from the click, which came after `clicked`: never sooner than 1.5 s.
        check(seen >= harness.FIRST_GAME - 0.05, f"the first game came {seen:.2f} s after Start")

        # The reels spin for 2 s before the left one stops: their captions change meanwhile.
        seen = set()
        deadline = time.monotonic() + 1.5
        while time.monotonic() < deadline:
            names = reel_names(harness.accessible_nodes(), geometry["Y"])
            if len(names) == 3:
                check(set(names) <= SYMBOLS, f"a reel shows {names}")
                seen.add(names)
            time.sleep(0.05)
        check(len(seen) >= 3, f"the reels did not move: {seen}")

        nodes = harness.accessible_nodes()
        start_node = harness.find(nodes, "push button", "Start")
        check(start_node is not None, "Start is gone from the tree")


if __name__ == "__main__":
    harness.run(test)
