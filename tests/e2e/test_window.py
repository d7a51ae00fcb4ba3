"""The window as a new user sees it: opens centred and sized, reads well to a screen
reader, shows its buttons in their colours, and End ends the program at once."""

import time

import harness
from harness import check

STATIC_CAPTIONS = [
    "大当たり確率 1/55.4＆1/7.41", "確率変動割合 48.6/100", "出エコポイント約350",
    "再抽選,再始動機能", "プレミアランプ登場", "Eco予告,環境群予告搭載",
    "通常", "確変", "７ 環 境 大 切", "１ ２ ３ ４ ５", "６ ８ ９ が",
    "QUINDARO", "総回転数 0", "エコポイント 0", "(再抽選) 0", "reels: 環 境 が",
]
HIDDEN_CAPTIONS = ["確率変動中", "Eco", "節水", "クールビズ"]

# Button rectangles in twips and their back colours.
BUTTONS = {
    "Start": ((9780, 2010, 675, 375), (0x00, 0xFF, 0xFF)),
    "End": ((9780, 2460, 675, 375), (0x00, 0xFF, 0x00)),
    "HP": ((9780, 2910, 675, 375), (0xFF, 0x00, 0xFF)),
}


def test(program):
    with harness.Desktop() as desktop:
        desktop.start(program)
        window = desktop.window()
        geometry = desktop.geometry(window)
        check((geometry["WIDTH"], geometry["HEIGHT"]) == (705, 694),
              f"client area is {geometry['WIDTH']}x{geometry['HEIGHT']}, not 705x694")
        centred_x = (harness.SCREEN_WIDTH - 705) // 2
        centred_y = (harness.SCREEN_HEIGHT - 694) // 2
        check(abs(geometry["X"] - centred_x) <= 2 and abs(geometry["Y"] - centred_y) <= 2,
              f"window at {geometry['X']},{geometry['Y']}, not centred")

        def tree_complete():
            nodes = harness.accessible_nodes()
            names = {n[1] for n in harness.labels(nodes)}
            buttons = {n[1] for n in nodes if n[0] == "push button"}
            if {"Start", "End", "HP"} <= buttons and set(STATIC_CAPTIONS) <= names:
                return nodes
            return None
        nodes = harness.wait_for("the accessible buttons and captions", tree_complete, 30, 0.2)
        check(harness.find(nodes, "frame", "QUINDARO") is not None, "no frame named QUINDARO")
        label_names = [n[1] for n in harness.labels(nodes)]
        for hidden in HIDDEN_CAPTIONS:
            check(hidden not in label_names, f"hidden caption {hidden!r} is exposed")
        check(harness.board_value(nodes, "総回転数") == "0", "games do not read 0")
        reels = [n for n in harness.labels(nodes) if n[1] == "reels: 環 境 が" and n[5] > 60]
        check(len(reels) == 1, f"the three reels are not readable: {reels}")

        def button_points():
            for name, (rect, colour) in BUTTONS.items():
                left, top, width, height = (v / harness.TWIPS_PER_PIXEL for v in rect)
                # A point inside the button, clear of its caption and its border.
                yield name, colour, geometry["X"] + left + 6, geometry["Y"] + top + height / 2

        # A complete accessible tree may be read before the window's first paint has reached
        # the screen: look again until the buttons show their colours, or for up to 10 s.
        deadline = time.monotonic() + 10
        while True:
            shot = desktop.screenshot()
            if all(harness.close(shot.pixel(x, y), colour, 40)
                   for _, colour, x, y in button_points()) or time.monotonic() > deadline:
                break
            time.sleep(0.1)
        for name, colour, x, y in button_points():
            check(harness.close(shot.pixel(x, y), colour, 40),
                  f"{name} shows {shot.pixel(x, y)}, not {colour}")
        check(shot.region_has(geometry["X"] + 240 / 15, geometry["Y"] + 960 / 15,
                              2505 / 15, 285 / 15, (0x00, 0xFF, 0xFF)),
              "the feature caption is not painted in cyan")
        check(shot.region_has(geometry["X"] + 960 / 15, geometry["Y"] + 9180 / 15,
                              2115 / 15, 285 / 15, (0xFF, 0x00, 0xFF)),
              "the kakuhen legend is not painted in magenta")

        end = harness.find(nodes, "push button", "End")
        _, _, x, y, width, height = end
        clicked = time.monotonic()
        desktop.click(x + width / 2, y + height / 2)
        status = desktop.wait_exit(timeout=5)
        elapsed = time.monotonic() - clicked
        check(status == 0, f"exit status {status}")
        check(elapsed < 1.0, f"End took {elapsed:.2f} s")


if __name__ == "__main__":
    harness.run(test)
