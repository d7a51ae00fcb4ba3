"""Plays the site in a real browser, as a visitor would: Chromium, Firefox ESR or WebKitGTK.

Each test serves the built site from a server of its own on a free local port (127.0.0.1
only) and drives the browser in a profile of its own in a temporary folder: Debian's headless
Chromium through chromium-driver and WebKitGTK's MiniBrowser through WebKitWebDriver (on an
Xvfb display of the test's own), both with Selenium, and Debian's Firefox ESR, which has no
WebDriver server in Debian, through puppeteer-core over WebDriver BiDi (firefox_bridge.mjs).
The three answer one interface, so a test is written once for all of them. Waits poll with a
deadline; nothing sleeps for a fixed time to let something happen. Everything started here is
stopped when the test ends, by its own handle: the server's thread, the drivers, the bridge
and the display.
"""

import base64
import functools
import http.server
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By

# The end-to-end tests' checks and waits (and their way of reporting), shared.
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
from harness import Desktop, Failure, check, run, wait_for  # noqa: E402,F401

ENGINES = ("chromium", "firefox", "webkit")

CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"
WEBKIT_DRIVER = "/usr/bin/WebKitWebDriver"
MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser"
NODE = "/usr/bin/node"

# The client area the page lays out, in CSS pixels: a viewport of this size shows the
# machine at scale 1, as the window.
CLIENT = (705, 694)


class _QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".webmanifest": "application/manifest+json", ".wasm": "application/wasm",
                      ".mjs": "text/javascript", ".js": "text/javascript"}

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
        self.port = self._server.server_address[1]
        self.url = f"http://127.0.0.1:{self.port}/"
        self._thread = threading.Thread(target=self._server.serve_forever, daemon=True)

    def __enter__(self):
        self._thread.start()
        return self

    def __exit__(self, *exc):
        self._server.shutdown()
        self._server.server_close()
        self._thread.join()


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Browser:
    """One engine at a device pixel ratio and a viewport, with the page's console recorded.

    viewport: the CSS pixels the page lays out in; mobile: Chromium's phone emulation (a
    touch screen, the viewport meta tag obeyed)."""

    def __new__(cls, engine="chromium", **kwargs):
        if cls is Browser:
            cls = {"chromium": Chromium, "firefox": Firefox, "webkit": WebKit}[engine]
        return super().__new__(cls)

    def __init__(self, engine="chromium", scale=1, viewport=(1000, 850), mobile=False):
        self.engine = engine
        self.scale = scale
        self.viewport = viewport
        self.mobile = mobile
        self._profile = None

    def __enter__(self):
        self._profile = tempfile.mkdtemp(prefix=f"quindaro-{self.engine}-")
        try:
            self.start()
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def __exit__(self, *exc):
        try:
            self.stop()
        finally:
            shutil.rmtree(self._profile, ignore_errors=True)

    def open(self, url):
        """Loads a page and waits until the machine is shown (or a message instead)."""
        self.get(url)
        wait_for("the page to show the machine or a message", lambda: self.script(
            "const m = document.getElementById('machine'),"
            "      s = document.getElementById('message');"
            "return (m && !m.hidden) || (s && !s.hidden);"), 30)
        # The fonts are declared to block text until they load; a picture taken before would
        # show nothing.
        wait_for("the fonts", lambda: self.script("return document.fonts.status === 'loaded';"), 30)

    def caption(self, name):
        return self.script("return document.querySelector(arguments[0]).textContent;",
                           f'[data-control="{name}"]')

    def press(self, caption):
        self.click(f'button[data-button="{caption}"]')

    def enabled(self, caption):
        return self.script("return !document.querySelector(arguments[0]).disabled;",
                           f'button[data-button="{caption}"]')

    def reels(self):
        return "".join(self.caption(f"Waku({r})") for r in range(3))

    def games(self):
        return int(self.caption("Date1(10)"))

    def wait_ms(self, ms):
        """Lets the page run for a while (for what must not happen), by the page's clock."""
        self.async_script("setTimeout(arguments[arguments.length - 1], arguments[0]);", ms)


class _Selenium(Browser):
    def get(self, url):
        self.driver.get(url)

    def script(self, source, *args):
        return self.driver.execute_script(source, *args)

    def async_script(self, source, *args):
        return self.driver.execute_async_script(source, *args)

    def click(self, selector):
        self.driver.find_element(By.CSS_SELECTOR, selector).click()

    def screenshot(self, selector):
        return self.driver.find_element(By.CSS_SELECTOR, selector).screenshot_as_png

    def title(self):
        return self.driver.title

    def url(self):
        return self.driver.current_url

    def tabs(self):
        return self.driver.window_handles

    def tab(self):
        return self.driver.current_window_handle

    def switch(self, handle):
        self.driver.switch_to.window(handle)

    def close_tab(self):
        self.driver.close()


class Chromium(_Selenium):
    def start(self):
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
                f"--force-device-scale-factor={self.scale}"):
            options.add_argument(argument)
        options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
        self.driver = webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)
        self.driver.set_page_load_timeout(60)
        self.set_viewport(*self.viewport)

    def set_viewport(self, width, height):
        """The viewport as a device would have it (a phone's or a rotated one's)."""
        self.viewport = (width, height)
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": self.scale,
            "mobile": self.mobile})
        self.driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled",
                                    {"enabled": self.mobile})

    def reduce_motion(self):
        """From the next page on, the visitor asks for less motion."""
        self.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {
            "features": [{"name": "prefers-reduced-motion", "value": "reduce"}]})

    def stop(self):
        if getattr(self, "driver", None) is not None:
            self.driver.quit()

    def console_errors(self):
        """The console's errors and warnings since the last call."""
        return [entry for entry in self.driver.get_log("browser")
                if entry["level"] in ("SEVERE", "WARNING")]


# Records, in a WebKit page, what its console is told and what it throws; WebKitWebDriver
# hands out no console. What WebKit itself warns of as it loads a page is read apart, from
# MiniBrowser's own console output (webkit_load_warnings).
_RECORD_CONSOLE = """
if (!window.quindaroConsole) {
  window.quindaroConsole = [];
  for (const level of ['error', 'warn']) {
    const said = console[level].bind(console);
    console[level] = (...args) => { window.quindaroConsole.push(level + ': ' + args.join(' '));
                                    said(...args); };
  }
  window.addEventListener('error', (e) => window.quindaroConsole.push('error: ' + e.message));
  window.addEventListener('unhandledrejection',
                          (e) => window.quindaroConsole.push('rejection: ' + e.reason));
}
"""


class WebKit(_Selenium):
    # The display: room for a window whose viewport is a 4K screen's, or the client area at
    # twice its size, with the window's toolbar; a screenshot is read from it.
    SCREEN = (4096, 2560)

    def start(self):
        self._desktop = Desktop(screen=self.SCREEN)
        self._desktop.__enter__()
        env = dict(self._desktop.env, GDK_SCALE=str(self.scale),
                   # Xvfb has no GPU: the software path, as a screenshot needs.
                   WEBKIT_DISABLE_COMPOSITING_MODE="1")
        port = free_port()
        self._driver_process = subprocess.Popen([WEBKIT_DRIVER, f"--port={port}"], env=env,
                                                stdout=subprocess.DEVNULL,
                                                stderr=subprocess.DEVNULL)
        options = webdriver.WebKitGTKOptions()
        options.binary_location = MINIBROWSER
        options.add_argument("--automation")
        url = f"http://127.0.0.1:{port}"
        self.driver = wait_for("WebKitWebDriver", lambda: self._connect(url, options), 30)
        self.driver.set_page_load_timeout(60)
        self.set_viewport(*self.viewport)

    def _connect(self, url, options):
        try:
            return webdriver.Remote(command_executor=url, options=options)
        except Exception:  # not listening yet
            return None

    def set_viewport(self, width, height):
        """The window sized so that its viewport is width x height: the window's own frame and
        toolbar take the rest. A resize comes to the page a little later, so the viewport is
        read again until it has the size, and the window put right by what it still lacks."""
        self.viewport = (width, height)

        def fitted():
            inner = self.script("return [window.innerWidth, window.innerHeight];")
            if inner == [width, height]:
                return True
            outer = self.driver.get_window_size()
            self.driver.set_window_size(outer["width"] + width - inner[0],
                                        outer["height"] + height - inner[1])
            return False

        wait_for(f"WebKit's viewport to be {width} x {height}", fitted, 20, interval=0.2)

    def get(self, url):
        self.driver.get(url)
        self.script(_RECORD_CONSOLE)

    def screenshot(self, selector):
        """An element as the display shows it. WebKitWebDriver's own screenshot waits for a
        frame that WebKit, drawing without compositing on a display with no GPU, never reports
        (on any page, a blank one too), and with compositing it comes back black; so the
        picture is read from the display itself (ImageMagick's import), once two frames have
        passed and two readings agree, and cut to the element's box in device pixels."""
        box = self.script("""
          const r = document.querySelector(arguments[0]).getBoundingClientRect();
          const left = screenX + (outerWidth - innerWidth) / 2;
          const top = screenY + outerHeight - innerHeight;
          const ratio = devicePixelRatio;
          return [left + r.left, top + r.top, left + r.right, top + r.bottom]
              .map((v) => Math.round(v * ratio));""", selector)

        def reading():
            self.async_script("requestAnimationFrame(() => requestAnimationFrame("
                              "arguments[arguments.length - 1]));")
            return subprocess.run(["import", "-window", "root", "-crop",
                                   f"{box[2] - box[0]}x{box[3] - box[1]}+{box[0]}+{box[1]}",
                                   "+repage", "png:-"], env=self._desktop.env,
                                  capture_output=True, check=True, timeout=60).stdout

        previous = [reading()]

        def steady():
            now = reading()
            same = now == previous[0]
            previous[0] = now
            return same and now

        return wait_for("WebKit's display to hold still", steady, 30)

    def stop(self):
        try:
            if getattr(self, "driver", None) is not None:
                self.driver.quit()
        finally:
            if getattr(self, "_driver_process", None) is not None:
                self._driver_process.terminate()
                self._driver_process.wait()
            if getattr(self, "_desktop", None) is not None:
                self._desktop.__exit__(None, None, None)

    def console_errors(self):
        return self.script("const c = window.quindaroConsole || [];"
                           "window.quindaroConsole = []; return c;")


class Firefox(Browser):
    # What launches it besides its viewport: headless, unless a subclass asks for a window
    # (window=True, env, prefs: see firefox_bridge.mjs).
    launch_options = {}

    def start(self):
        self._bridge = subprocess.Popen(
            [NODE, os.path.join(HERE, "firefox_bridge.mjs"), self._profile],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, cwd=HERE)
        self._next = 0
        self._call("launch", width=self.viewport[0], height=self.viewport[1], scale=self.scale,
                   **self.launch_options)

    def _call(self, op, **request):
        self._next += 1
        self._bridge.stdin.write(json.dumps({"id": self._next, "op": op, **request}) + "\n")
        self._bridge.stdin.flush()
        line = self._bridge.stdout.readline()
        check(line, f"the Firefox bridge ended at {op}")
        answer = json.loads(line)
        check("error" not in answer, f"Firefox, {op}: {answer.get('error')}")
        return answer["value"]

    def set_viewport(self, width, height):
        self.viewport = (width, height)
        self._call("viewport", width=width, height=height, scale=self.scale)

    def stop(self):
        if getattr(self, "_bridge", None) is None:
            return
        self._bridge.stdin.close()
        try:
            self._bridge.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self._bridge.kill()
            self._bridge.wait()

    def get(self, url):
        self._call("get", url=url)

    def script(self, source, *args):
        return self._call("script", source=source, args=list(args))

    def async_script(self, source, *args):
        return self._call("asyncScript", source=source, args=list(args))

    def click(self, selector):
        self._call("click", selector=selector)

    def key(self, selector, key):
        """Focuses the element and presses a key (puppeteer's name: " ", "Enter")."""
        self._call("press", selector=selector, key=key)

    def screenshot(self, selector):
        return base64.b64decode(self._call("screenshot", selector=selector))

    def title(self):
        return self._call("title")

    def url(self):
        return self._call("url")

    def tabs(self):
        return self._call("handles")

    def tab(self):
        return self._call("current")

    def switch(self, handle):
        self._call("switchTo", handle=handle)

    def close_tab(self):
        self._call("close")

    def console_errors(self):
        return self._call("log")


def webkit_load_warnings(url, seconds=5.0):
    """What WebKit writes to its console while it loads a page and for a few seconds after
    (the time it gives a preload to be used): MiniBrowser on a display of its own, not under
    automation, where it can write its console out."""
    with Desktop() as desktop, tempfile.TemporaryDirectory(prefix="quindaro-webkit-") as home:
        env = dict(desktop.env, HOME=home, WEBKIT_DISABLE_COMPOSITING_MODE="1")
        browser = subprocess.Popen(
            [MINIBROWSER, "--enable-write-console-messages-to-stdout=true", url], env=env,
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        try:
            time.sleep(seconds)
        finally:
            browser.terminate()
            output, _ = browser.communicate(timeout=30)
    return [line for line in output.splitlines()
            if "CONSOLE" in line and ("ERROR" in line or "WARN" in line)]
