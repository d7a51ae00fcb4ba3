"""Plays the site in a real Chromium, as a visitor would.

Each test serves the built site from a server of its own on a free local port (127.0.0.1
only) and drives Debian's headless Chromium through chromium-driver with Selenium, in a
profile of its own in a temporary folder. Waits poll with a deadline; nothing sleeps for a
fixed time to let something happen. Everything started here is stopped when the test ends:
the server's thread, and Chromium through its driver (which ends only what it started).
"""

import functools
import http.server
import os
import shutil
import sys
import tempfile
import threading

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By

# The end-to-end tests' checks and waits (and their way of reporting), shared.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from harness import Failure, check, run, wait_for  # noqa: E402,F401


CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"


class _QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


class Site:
    """The built site on http://127.0.0.1:PORT/, served from a thread of the test's own."""

    def __init__(self, folder, port=0):
        check(os.path.isfile(os.path.join(folder, "index.html")), f"no site in {folder}")
        handler = functools.partial(_QuietHandler, directory=folder)
        # Port 0, unless a test needs a known one: the system gives a free port, so parallel
        # tests never collide.
        self._server = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
        self.url = f"http://127.0.0.1:{self._server.server_address[1]}/"
        self._thread = threading.Thread(target=self._server.serve_forever, daemon=True)

    def __enter__(self):
        self._thread.start()
        return self

    def __exit__(self, *exc):
        self._server.shutdown()
        self._server.server_close()
        self._thread.join()


class Browser:
    """Headless Chromium at a device pixel ratio, with the page's console recorded."""

    def __init__(self, scale=1, size=(1000, 1000)):
        self.scale = scale
        self.size = size
        self.driver = None
        self._profile = None

    def __enter__(self):
        self._profile = tempfile.mkdtemp(prefix="quindaro-chromium-")
        options = webdriver.ChromeOptions()
        options.binary_location = CHROMIUM
        for argument in (
                "--headless=new",
                f"--user-data-dir={self._profile}",
                # The tests run as root in a container, where Chromium's sandbox cannot start.
                "--no-sandbox",
                "--disable-dev-shm-usage",
                "--no-first-run",
                "--no-default-browser-check",
                "--disable-extensions",
                "--disable-background-networking",
                "--disable-component-update",
                "--hide-scrollbars",
                "--mute-audio",
                f"--force-device-scale-factor={self.scale}",
                f"--window-size={self.size[0]},{self.size[1]}"):
            options.add_argument(argument)
        options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
        self.driver = webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)
        self.driver.set_page_load_timeout(60)
        return self

    def __exit__(self, *exc):
        try:
            if self.driver is not None:
                self.driver.quit()
        finally:
            shutil.rmtree(self._profile, ignore_errors=True)

    def open(self, url):
        """Loads a page and waits until the machine is shown (or a message instead)."""
        self.driver.get(url)
        wait_for("the page to show the machine or a message", lambda: self.script(
            "const m = document.getElementById('machine'),"
            "      s = document.getElementById('message');"
            "return (m && !m.hidden) || (s && !s.hidden);"), 30)
        # The fonts are declared to block text until they load; a picture taken before would
        # show nothing.
        wait_for("the fonts", lambda: self.script("return document.fonts.status === 'loaded';"), 30)

    def script(self, source, *args):
        return self.driver.execute_script(source, *args)

    def console_errors(self):
        """The console's errors and warnings since the last call."""
        return [entry for entry in self.driver.get_log("browser")
                if entry["level"] in ("SEVERE", "WARNING")]

    def control(self, name):
        return self.driver.find_element(By.CSS_SELECTOR, f'[data-control="{name}"]')

    def caption(self, name):
        return self.script("return document.querySelector(arguments[0]).textContent;",
                           f'[data-control="{name}"]')

    def button(self, caption):
        return self.driver.find_element(By.CSS_SELECTOR, f'button[data-button="{caption}"]')

    def reels(self):
        return "".join(self.caption(f"Waku({r})") for r in range(3))

    def games(self):
        return int(self.caption("Date1(10)"))
