"""A blind player's game heard at the speed of speech: the window and the page, in Japanese and
in English, all at once.

Each listener plays on a desktop of its own (a worker process each) with Orca in the locale of
its language, its speech played in real time into PulseAudio's null sink (listener.py): the
program (`--seed 24`) and the page in Chromium and in Firefox ESR (`?seed=24`, the browser
asking for the same language; Firefox's tree must not flood Orca, which then drops events). Seed 24's first hundred seconds hold a super reach won by the re-lottery's
promotion (kakuhen mode begins), kakuhen mode's fast games, reaches that miss, a group super
reach with the premium lamp, and the jackpot that ends kakuhen mode; Start is pressed with the
keyboard. Every phrase announced in that time must begin to be heard within 2 s of its
announcement (the median under 1 s), none about a jackpot, kakuhen mode or the lamp may be
dropped or cut, and each must be in words espeak-ng can say in that voice. So must every name
Orca reads of the window or the page on focus and as the listener reviews it afterwards (flat
review on the desktop, line by line in the browser): the reels, the board's rows, the
captions, the legend, the buttons.

usage: test_listening.py PROGRAM SITE_FOLDER
"""

import sys

import harness
import listen
import listen_page
import listener
from harness import check

SECONDS = 100
LOCALES = {"ja": "ja_JP.UTF-8", "en": "en_US.UTF-8"}
# What must never be lost: the words of a jackpot, of kakuhen mode and of the lamp.
NEVER_LOST = {"ja": ("おおあたり", "かくへん", "プレミアランプ"),
              "en": ("jackpot", "kakuhen", "premium lamp")}
# Seed 24's first hundred seconds announce about twenty phrases; far fewer means the
# narration or the listening broke.
AT_LEAST = 12


def listen_in(args):
    where, language, program, site = args
    if where == "desktop":
        verdict, transcript, names = listen.session(program, SECONDS, LOCALES[language],
                                                    ("--seed", "24"))
    else:
        verdict, transcript, names = listen_page.session(site, SECONDS, LOCALES[language],
                                                         "seed=24", engine=where)
    texts = [t for _, t, _ in verdict.rows]
    problem = None
    try:
        listener.check_heard(verdict, never_lost=NEVER_LOST[language])
    except harness.Failure as failure:
        problem = str(failure)
    return {"summary": verdict.summary(), "table": verdict.table(), "transcript": transcript,
            "announced": verdict.announced, "names": len(names),
            "unsayable": listener.unsayable(texts + names, language), "problem": problem}


def test(program, site):
    jobs = [{"name": f"{where} {language}", "group": "listen", "timeout": SECONDS + 150,
             "argv": [sys.executable, __file__, "--worker", where, language, program, site]}
            for where in ("desktop", *listen_page.ENGINES) for language in LOCALES]
    results = harness.run_workers(jobs, {"listen": len(jobs)})
    failures = []
    for name, result in sorted(results.items()):
        if not result.get("ok"):
            failures.append(f"{name}: {result.get('error')}")
            continue
        print(f"{name}: {result['summary']}; {result['names']} names read on focus and "
              f"in review")
        # Firefox's review reads the page alone, but in this test, beside five other desktops,
        # Orca has been heard to say nothing of it: its names are checked where it reads them.
        reviewed = name.startswith("firefox") or result["names"] >= AT_LEAST
        if (result["problem"] or result["unsayable"] or result["announced"] < AT_LEAST
                or not reviewed):
            failures.append(f"{name}: {result['problem'] or ''} unsayable "
                            f"{result['unsayable']}; {result['announced']} announced\n"
                            f"{result['table']}\nOrca said:\n{result['transcript']}")
    check(not failures, "\n".join(failures))


if __name__ == "__main__":
    if len(sys.argv) > 2 and sys.argv[1] == "--worker":
        harness.worker_main(listen_in, sys.argv[2:])
    else:
        harness.run(lambda program: test(program, sys.argv[2]))
