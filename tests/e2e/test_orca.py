"""A blind player's game: Debian's Orca, the real screen reader, listens to the real program.

The program starts with `--seed 24`, whose first three games are a super reach won on ６ and
promoted by the re-lottery to 大 (kakuhen mode begins), a kakuhen game, and a normal reach
that misses. Start is pressed by the keyboard, as a screen-reader user does; the focus must
then rest on the machine, never on End. What Orca says is read from its debug file: the
phrases of those games, in order, with nothing between them (the reels' spin steps, which
reach Orca as hundreds of name changes, are never spoken), slower than one a second, all
within a time bound. Then the window is read by Orca's flat review, line by line, as a user
explores it: the title as one word, the reels as one line, a board row as its caption and its
value, all in English words (the screen's own text is kanji and full-width digits).
"""

import re
import subprocess
import time

import harness
import orca_desk
from harness import check

SEED = "24"
# In English, the language of Orca's voice here.
SAID = [
    "Reach on 6, Eco notice", "super reach", "6 6 6, jackpot", "re-lottery",
    "promoted to dai, kakuhen begins",  # game 1
    # game 2, in kakuhen mode, is told only in the tally of five
    "Reach on 7", "normal reach", "7 6 7, missed",  # game 3
]
# From Start to game 3's end: the first game's wait, game 1 (a reach with a re-lottery) and
# game 3 (a reach) each no longer than the longest game, game 2 a kakuhen game without one;
# twice that for a slow machine.
BOUND = 2 * (harness.FIRST_GAME + 2 * harness.LONGEST_GAME + harness.KAKUHEN_GAME)


def test(program):
    with harness.Desktop() as desktop:
        with orca_desk.Orca(desktop) as orca:
            startup = orca.wait_ready()
            print(f"Orca spoke {startup:.1f} s after it was started")
            desktop.start(program, "--seed", SEED, "--narration", "en")
            orca.focus_window(desktop.window())
            before = len(orca.spoken())
            pressed = time.monotonic()
            subprocess.run(["xdotool", "key", "space"], env=desktop.env, check=True, timeout=30)

            def heard_all():
                said = [text for _, text in orca.spoken()[before:]]
                return SAID[-1] in said
            harness.wait_for("Orca to speak the first three games", heard_all, BOUND, 0.2)
            took = time.monotonic() - pressed
            spoken = orca.spoken()[before:]
            texts = [text for _, text in spoken]
            print(f"Orca said, {took:.1f} s after Start:")
            for _, text in spoken:
                print(f"  {text}")

            # The focus went to the machine, which says what it is.
            first = texts.index(SAID[0]) if SAID[0] in texts else len(texts)
            focus = texts[:first]
            check(any(t.startswith("QUINDARO machine") for t in focus),
                  f"the focus did not go to the machine: Orca said {focus}")
            check(not any(t.startswith("End") for t in focus),
                  f"the focus went to End: Orca said {focus}")
            # The games, in order, and nothing else between.
            check(texts[first:first + len(SAID)] == SAID,
                  f"Orca said {texts[first:]}, not {SAID}")
            times = [when for when, _ in spoken[first:first + len(SAID)]]
            rate = (len(times) - 1) / (times[-1] - times[0])
            check(rate < 1.0, f"Orca spoke {rate:.2f} phrases a second")
            # The reels did tell Orca of every spin step; it spoke none of them.
            renamed = orca.log().count(
                "accessible-name for [label | " + harness.REELS_PREFIX.rstrip())
            check(renamed > 200, f"only {renamed} reel name changes reached Orca")
            print(f"{renamed} reel name changes reached Orca, none spoken")

            # Flat review (the desktop layout's keypad): the current line from the top, then
            # line by line down to the board. Play goes on, so phrases may come in between.
            heard = orca.press("KP_Up")
            for _ in range(14):
                heard += orca.press("KP_Page_Up")
            print(f"Flat review read: {heard}")
            check("QUINDARO" in heard, f"flat review did not read the title as one word: {heard}")
            # What the screen shows, read in words the English voice says ("reels: kan 6 7"
            # for 環 ６ ７, "eco points 339" for エコポイント 339).
            reels_line = re.escape(harness.REELS_PREFIX) + r"\S \S \S"
            check(any(re.fullmatch(reels_line, harness.shown(t)) for t in heard),
                  f"flat review did not read the reels as one line: {heard}")
            check(any(re.fullmatch(r"エコポイント -?\d+", harness.shown(t)) for t in heard),
                  f"flat review did not read a board row with its caption: {heard}")
            unsayable = [t for t in heard if re.search(r"[^\x00-\x7f]", t)]
            check(not unsayable, f"flat review read what the voice cannot say: {unsayable}")
            harness.click_end(desktop)


if __name__ == "__main__":
    harness.run(test)
