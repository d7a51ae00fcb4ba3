"""A listener's session with the real program: Orca speaking at the speed of speech.

usage: listen.py PROGRAM SECONDS LOCALE [PROGRAM'S OPTIONS...]

Starts the program on a desktop of its own with Orca (in LOCALE, e.g. ja_JP.UTF-8 or
en_US.UTF-8, which is also the program's), presses Start with the keyboard, and listens for
SECONDS: every phrase the window announced in that time, when it began to be heard, and
whether it was dropped or cut; then reviews the window (flat review) for the names Orca reads. Prints the summary and the table of phrases; with
QUINDARO_LISTEN_JSON=FILE also writes them to FILE.
"""

import json
import os
import re
import subprocess
import sys
import time

import harness
import listener
import orca_desk

# "12:26:49.761270 - EVENT MANAGER: Queueing object:state-changed:showing [notification | X]"
_SHOWN = re.compile(r"^(\d+):(\d+):(\d+\.\d+) - EVENT MANAGER: Queueing "
                    r"object:state-changed:showing \[notification \| (.*?)\] \(", re.MULTILINE)


def announced(orca_log):
    """What the window announced, by the clock: (seconds since midnight, phrase), as Orca
    received it from the bus."""
    return [(int(h) * 3600 + int(m) * 60 + float(s), text)
            for h, m, s, text in _SHOWN.findall(orca_log)]


# Flat review (the desktop layout's keypad): the current line, then line by line down, as a
# listener explores the window.
REVIEW = ["KP_Up"] + ["KP_Page_Up"] * 14


def session(program, seconds, locale, args=(), drain=30):
    """Plays for `seconds` after Start and returns (verdict, Orca's transcript, the names Orca
    read of the window on focus and in flat review, all but the phrases announced)."""
    with harness.Desktop() as desktop:
        with orca_desk.Orca(desktop, speech=listener.PulseSpeech(desktop),
                            language=locale) as orca:
            orca.wait_ready()
            since = len(orca.spoken())
            desktop.start(program, *args)
            orca.focus_window(desktop.window())
            # A listener hears the screen reader out before pressing Start (but presses it
            # after half a minute all the same).
            try:
                harness.wait_for("Orca to finish speaking", lambda: listener.idle(
                    orca.speech.heard()), 30, 0.2)
            except harness.Failure:
                pass
            began = listener.stamp_now()
            subprocess.run(["xdotool", "key", "space"], env=desktop.env, check=True, timeout=30)
            time.sleep(seconds)
            until = listener.stamp_now()
            said = [(w, t) for w, t in announced(orca.log()) if began <= w <= until]

            # What was announced in time is heard out; what comes later queues behind it.
            def heard_out():
                verdict = listener.judge(said, orca.speech.heard())
                return all(m is not None and (m.began is not None or m.cancelled is not None)
                           for _, _, m in verdict.rows)
            try:
                harness.wait_for("the announced phrases to be heard", heard_out, drain, 0.5)
            except harness.Failure:
                pass
            verdict = listener.judge(said, orca.speech.heard())
            for key in REVIEW:
                orca.press(key)
            phrases = {t for _, t in said}
            names = [t for t in listener.names_heard(orca.spoken(), since) if t not in phrases]
            return verdict, orca.transcript(), names


def main():
    program, seconds, locale = sys.argv[1], float(sys.argv[2]), sys.argv[3]
    verdict, _, names = session(program, seconds, locale, sys.argv[4:])
    print(verdict.summary())
    print(verdict.table())
    print("Names read on focus and in flat review:", names)
    out = os.environ.get("QUINDARO_LISTEN_JSON")
    if out:
        with open(out, "w", encoding="utf-8") as f:
            json.dump({"summary": verdict.summary(),
                       "rows": [(w, t, m.outcome if m else "never", m and m.began and m.began - w)
                                for w, t, m in verdict.rows]}, f, ensure_ascii=False, indent=1)


if __name__ == "__main__":
    main()
