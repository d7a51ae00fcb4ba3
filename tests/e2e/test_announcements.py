"""What the window announces to a screen reader, checked event by event: the offscreen tests'
announcement suite run on a desktop of its own, where Qt's AT-SPI bridge is switched on and so
hands every accessibility update on. The suite plays on the virtual clock, so it is exact."""

import subprocess
import sys

import harness
from harness import check


def test(tests_binary):
    with harness.Desktop() as desktop:
        env = dict(desktop.env)
        env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        env["QT_QPA_PLATFORM"] = "xcb"
        result = subprocess.run([tests_binary, "--gtest_filter=Announcements.*"], env=env,
                                timeout=240)
        check(result.returncode == 0, f"the announcement tests failed ({result.returncode})")


if __name__ == "__main__":
    harness.run(test)
