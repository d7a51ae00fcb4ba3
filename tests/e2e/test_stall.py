"""The program frozen for 10 s in the middle of the first game's spin (SIGSTOP, then SIGCONT)
picks up where it was: what fell due while it stood still happens once, at once, and nothing
is replayed. The 10 s of missed ticks would be two games' worth of stages: a burst would count
two more games at once and spin the reels in a blur.

After it continues: the left stop, due during the freeze, comes at once; the games count grows
by at most 1 in the next 1.5 s (in fact not at all: the frozen game still has its right and
centre stops and the pause before the next game to go, REST_OF_GAME); the reels turn at their
pace;
the next games come at theirs; and the window answers the screen reader throughout.
"""

import time

import harness
from harness import check

FREEZE = 10.0
# The rest of the frozen game once it continues: the right stop, the centre stop, and the
# pause before the next game.
REST_OF_GAME = harness.PACE["normal"]["right"] + harness.PACE["normal"]["centre"] + \
    harness.FIRST_GAME


def test(program):
    with harness.Desktop() as desktop:
        play, pressed, clicked = harness.start_playing(desktop, program)
        play.run_until(1, 10, interval=0.03)
        play.check_first_game(clicked, pressed)
        earliest, latest = play.starts[1]
        # Halfway through the first spin, before the left reel stops.
        while time.monotonic() < latest + harness.PACE["normal"]["left"] / 2:
            play.poll()
            time.sleep(0.03)
        check(play.games == 1, f"{play.games} games before the freeze")
        check(time.monotonic() < earliest + harness.PACE["normal"]["left"] - 0.2,
              "the freeze came too late in the spin")
        spinning = play.samples[-1][1]

        # The freeze itself is what is under test: the program stands still this long.
        stop_sent, continued = harness.freeze(desktop, FREEZE)
        play.paused(continued - stop_sent)

        # The next 1.5 s, polled closely: the left reel stops at once, the others turn on.
        seen = []  # (poll began, poll ended, games, reels)
        while time.monotonic() < continued + 1.5:
            began = time.monotonic()
            games = play.poll()
            seen.append((began, time.monotonic(), games,
                         play.samples[-1][1] if play.samples else None))
            time.sleep(0.02)
        most = max(s[2] for s in seen)
        check(most <= 1 + 1, f"the games count jumped to {most} within 1.5 s of the freeze")
        # The first answer may wait for the backlog of the freeze; the rest must come quickly.
        first_answer = seen[0][1] - continued
        check(first_answer <= 2.0, f"the window took {first_answer:.2f} s to answer again")
        slow = max(s[1] - s[0] for s in seen[1:])
        check(slow <= 1.0, f"a poll took {slow:.2f} s after the freeze: the window stalled")
        after = [(t, r) for t, _, g, r in seen if r is not None and g == 1]
        left = {r[0] for t, r in after if continued + 0.6 <= t <= continued + 0.95}
        check(len(left) == 1, f"the left reel did not stop at once after the freeze: {left}")
        centre = [(t, r[1]) for t, r in after if t <= continued + 1.4]
        rate, span = harness.spin_rate(centre)
        check(span >= 0.8, f"the reels were seen for only {span:.2f} s after the freeze")
        check(10 <= rate <= 45, f"the centre reel made {rate:.1f} steps a second after the "
                                f"freeze, not about 33")

        play.run_until(4, 3 * (harness.LONGEST_GAME + 4) + 30)
        e2, l2 = play.starts[2]
        check(l2 - continued >= REST_OF_GAME - 0.5,
              f"the next game started {l2 - continued:.2f} s after the freeze ended")
        bound = REST_OF_GAME + 2.5 if 1 not in play.reaches else harness.LONGEST_GAME + 4
        check(e2 - continued <= bound,
              f"the next game started {e2 - continued:.2f} s after the freeze ended")
        play.check_pace()
        print(f"frozen at {spinning}, first answer {first_answer:.3f} s after SIGCONT, centre "
              f"reel {rate:.1f} steps/s, game 2 {l2 - continued:.2f} s after SIGCONT, games "
              f"{play.games}, reaches {sorted(play.reaches)}, slowest answer "
              f"{play.worst_poll:.3f} s")

        harness.click_end(desktop)


if __name__ == "__main__":
    harness.run(test)
