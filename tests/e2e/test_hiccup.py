"""The program frozen for 1.9 s just before the left reel's stop (SIGSTOP, then SIGCONT): when
it wakes, the left reel stops at once, and the right reel still pauses about a whole second
before its own stop. A hiccup delays what follows; it must never squeeze it.

Read as a screen reader reads the reels. The program's timeline gives the right reel its pause
after a wake-up this late, less the tolerance by which the clock may trail; the reading may add
a poll's worth to the left stop's time, so the check asks for RIGHT_PAUSE.

The first reading after SIGCONT may be answered before the program has handled its wake-up,
and so show the reels as they stood when it was stopped. "At once" is therefore: from a
reading within SETTLE of the wake-up on, the left reel never changes again, and before it
no more than that one stale symbol was seen, where a reel still spinning would show several.
"""

import time

import harness
from harness import check

FREEZE = 1.9
LEFT_STOP = harness.PACE["normal"]["left"]    # seconds from a normal game's start
FREEZE_AT = LEFT_STOP - 0.6  # into the game the freeze begins: before the stop, whatever the polls
# The right stop's pause after a late left stop, less the tolerance and a poll's worth.
RIGHT_PAUSE = harness.PACE["normal"]["right"] - harness.JITTER_TOLERANCE - 0.1
SETTLE = 0.25     # seconds after SIGCONT by which the program has handled its wake-up


def still_from(samples, reel):
    """The time of the first sample from which the reel's caption never changed again."""
    final = samples[-1][1][reel]
    since = samples[-1][0]
    for t, reels in reversed(samples):
        if reels[reel] != final:
            break
        since = t
    return since


def test(program):
    with harness.Desktop() as desktop:
        play, pressed, clicked = harness.start_playing(desktop, program)
        # A normal game (the first ones are, until a jackpot: each costs its eco points) whose
        # start was seen early enough to freeze before its left stop.
        for games in range(1, 6):
            play.run_until(games, harness.LONGEST_GAME + 10, interval=0.02)
            earliest, latest = play.starts[games]
            normal = play.watch.number("エコポイント") == -harness.GAME_COST * games
            if games == 1:
                play.check_first_game(clicked, pressed)
            while normal and time.monotonic() < latest + FREEZE_AT:
                time.sleep(0.005)
            if normal and time.monotonic() < earliest + LEFT_STOP - 0.2 and play.games == games:
                break
        else:
            raise harness.Failure("no game let the freeze come before its left stop")

        _, continued = harness.freeze(desktop, FREEZE)
        samples = []
        while time.monotonic() < continued + 2.2:
            began = time.monotonic()
            reels = play.watch.reels()
            if play.watch.number("総回転数") == games:
                samples.append((began, reels))
            time.sleep(0.01)
        check(len(samples) >= 20, f"only {len(samples)} readings after the freeze")

        left_still = still_from(samples, 0)
        settled = left_still - continued
        stale = [r[0] for t, r in samples if t < left_still]
        check(settled <= SETTLE and len(set(stale)) <= 1,
              f"the left reel did not stop at once: still only {settled:.3f} s after the "
              f"wake-up, after {stale}")
        rights = [r[2] for _, r in samples]
        changes = sum(1 for a, b in zip(rights, rights[1:]) if a != b)
        check(changes >= 5, f"the right reel stopped with the left one ({changes} steps seen)")
        right_stop = still_from(samples, 2)
        pause = right_stop - continued
        check(pause >= RIGHT_PAUSE, f"the right reel stopped {pause:.3f} s after the left one")
        check(pause <= 1.6, f"the right reel stopped only {pause:.3f} s after the left one")
        print(f"game {games}: left stop at the wake-up (still from {settled:.3f} s, "
              f"{len(stale)} stale readings), right stop {pause:.3f} s later, "
              f"{len(samples)} readings, {changes} right-reel steps seen")

        harness.click_end(desktop)


if __name__ == "__main__":
    harness.run(test)
