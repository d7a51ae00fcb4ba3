"""`quindaro --seed 24` plays the games of quindaro-sim's session 0 of seed 24.

The real program is read as a screen reader reads it: at the end of each of its first two
games, the three reels and the board. The reels are those the core shows for that session (the
window's offscreen tests pin the same games); the board is what the real simulator counted for
`--games G --sessions 1 --seed 24`, game by game.

Game 1 is a super reach that wins on 大 and starts kakuhen mode; game 2 is a kakuhen game.
"""

import json
import subprocess
import sys
import time

import harness
from harness import check

SEED = "24"
# Left, centre, right at the end of each game.
REELS = ["大大大", "２大境"]

# The board's rows and the simulator's counts they show.
BOARD = {
    "総回転数": lambda c: c["games_normal"] + c["games_kakuhen"],
    "エコポイント": lambda c: c["paid"] - c["spent"],
    "確変当たり": lambda c: c["kakuhen_jackpots"],
    "(再抽選)": lambda c: c["promotions"],
    "通常当たり": lambda c: c["normal_jackpots"],
    "ノーマルＲ当たり": lambda c: c["normal_hits"],
    "ノーマルＲはずれ": lambda c: c["normal_misses"],
    "スーパーＲ当たり": lambda c: c["super_hits"],
    "スーパーＲはずれ": lambda c: c["super_misses"],
    "群スーパーＲ当たり": lambda c: c["group_hits"],
    "群スーパーＲはずれ": lambda c: c["group_misses"],
}
# From one game's end to the next game's start the reels stand still for 1.5 s: the last
# reading of a game must come from that pause.
PAUSE = 1.5


def simulated(simulator, games):
    """The board after `games` games of session 0, as quindaro-sim counts them."""
    output = subprocess.check_output(
        [simulator, "--games", str(games), "--sessions", "1", "--seed", SEED, "--quiet",
         "--json", "-"], text=True, timeout=120)
    batches = json.loads(output)["counts"]["batches"]
    counts = dict(zip(batches["figures"], batches["sums"]))
    return {caption: figure(counts) for caption, figure in BOARD.items()}


def test(program, simulator):
    expected = [simulated(simulator, games) for games in range(1, len(REELS) + 1)]

    with harness.Desktop() as desktop:
        desktop.start(program, "--seed", SEED)
        desktop.window()
        harness.click_start(desktop)
        watch = harness.Watch()

        # The last reading of each game: (when, reels, board). A reading counts for a game
        # only when the games count read the same before and after it.
        last = {}
        seen_next = {}
        deadline = time.monotonic() + 120
        while len(REELS) not in seen_next:
            check(time.monotonic() < deadline, f"only {sorted(last)} games seen in 120 s")
            began = time.monotonic()
            before = watch.number("総回転数")
            reels = "".join(watch.reels())
            board = {caption: watch.number(caption) for caption in BOARD}
            after = watch.number("総回転数")
            if before == after:
                last[after] = (began, reels, board)
                if after - 1 in last and after - 1 not in seen_next:
                    seen_next[after - 1] = began
            time.sleep(0.05)

        for games, reels in enumerate(REELS, start=1):
            check(games in last, f"game {games} was never read")
            read, shown, board = last[games]
            gap = seen_next[games] - read
            check(gap < PAUSE, f"game {games}'s last reading came {gap:.2f} s before the next "
                               f"game: it may not show the game's end")
            check(shown == reels, f"game {games} ended on {shown}, not {reels}")
            check(board == expected[games - 1],
                  f"after game {games} the board read {board}, quindaro-sim counted "
                  f"{expected[games - 1]}")
            print(f"game {games}: {shown}, eco points {board['エコポイント']}")

        harness.click_end(desktop)


if __name__ == "__main__":
    harness.run(lambda program: test(program, sys.argv[2]))
