"""Drives the real program as a user and a screen reader would.

Each test gets a desktop of its own: an Xvfb display, a private session bus and an
accessibility bus. The program runs on it with Qt's accessibility bridge switched on, so the
test reads the window through AT-SPI as a screen reader does, clicks with xdotool as a user
does, and checks pixels in screenshots taken with ImageMagick. Waits poll with a deadline;
nothing sleeps for a fixed time to let something happen. Every process started here is ended
by its own id when the test is over.
"""

import os
import re
import select
import signal
import subprocess
import sys
import tempfile
import time

SCREEN_WIDTH = 1280
SCREEN_HEIGHT = 1024
TWIPS_PER_PIXEL = 15


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def wait_for(what, probe, timeout, interval=0.02):
    """Polls probe() until it returns something truthy, or fails after timeout seconds."""
    deadline = time.monotonic() + timeout
    last_error = None
    while True:
        try:
            value = probe()
            if value:
                return value
        except Exception as error:  # a stale accessible object, a window not yet mapped
            last_error = error
        if time.monotonic() >= deadline:
            detail = f" (last error: {last_error})" if last_error else ""
            raise Failure(f"timed out after {timeout} s waiting for {what}{detail}")
        time.sleep(interval)


class Desktop:
    """An X display, a session bus and an accessibility bus of the test's own."""

    def __init__(self, scale=None, screen=(SCREEN_WIDTH, SCREEN_HEIGHT)):
        self.scale = scale
        self.screen = screen
        self.env = None
        self.display = None
        self._xvfb = None
        self._bus_pid = None
        self._atspi = None
        self.program = None
        self._dir = tempfile.TemporaryDirectory(prefix="quindaro-e2e-")

    # -- set-up and tear-down ---------------------------------------------------------------

    def __enter__(self):
        try:
            self._start_display()
            self._start_buses()
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def __exit__(self, *exc):
        if self.program is not None and self.program.poll() is None:
            self.program.kill()
            self.program.wait()
        if self._atspi is not None and self._atspi.poll() is None:
            # The launcher leads its own process group: its bus daemon and registry with it.
            try:
                os.killpg(self._atspi.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            self._atspi.wait()
        if self._bus_pid:
            try:
                os.kill(self._bus_pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
        if self._xvfb is not None and self._xvfb.poll() is None:
            self._xvfb.terminate()
            self._xvfb.wait()
        self._dir.cleanup()
        return False

    def _start_display(self):
        read_end, write_end = os.pipe()
        self._xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0",
             f"{self.screen[0]}x{self.screen[1]}x24", "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + 30
        while not number.endswith(b"\n"):
            remaining = deadline - time.monotonic()
            check(remaining > 0, "Xvfb did not report its display")
            ready, _, _ = select.select([read_end], [], [], remaining)
            if ready:
                chunk = os.read(read_end, 16)
                check(chunk, "Xvfb ended before reporting its display")
                number += chunk
        os.close(read_end)
        self.display = ":" + number.decode().strip()
        self.env = dict(os.environ)
        for name in list(self.env):
            if name.startswith(("QT_", "DBUS_", "AT_SPI", "XDG_SESSION")):
                del self.env[name]
        self.env["DISPLAY"] = self.display
        self.env["XDG_RUNTIME_DIR"] = self._dir.name
        os.chmod(self._dir.name, 0o700)

    def _start_buses(self):
        output = subprocess.check_output(["dbus-launch", "--sh-syntax"], env=self.env,
                                         text=True, timeout=30)
        address = re.search(r"DBUS_SESSION_BUS_ADDRESS='([^']*)'", output).group(1)
        self._bus_pid = int(re.search(r"DBUS_SESSION_BUS_PID=(\d+)", output).group(1))
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address
        self._atspi = subprocess.Popen(
            ["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"], env=self.env,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        # pyatspi, imported later in this process, finds the buses through these.
        os.environ["DISPLAY"] = self.display
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = address
        os.environ["XDG_RUNTIME_DIR"] = self._dir.name

        def bus_ready():
            result = subprocess.run(
                ["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                 "/org/a11y/bus", "org.a11y.Bus.GetAddress"],
                env=self.env, capture_output=True, text=True, timeout=10)
            return result.returncode == 0
        wait_for("the accessibility bus", bus_ready, 30, 0.1)

    # -- the program ------------------------------------------------------------------------

    def start(self, program):
        env = dict(self.env)
        env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        env["QT_QPA_PLATFORM"] = "xcb"
        if self.scale:
            env["QT_SCALE_FACTOR"] = str(self.scale)
        self.program = subprocess.Popen([program], env=env)
        return self.program

    def window(self, timeout=30):
        """The program's top-level window id, once it is mapped."""
        def find():
            result = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^QUINDARO$"],
                                    env=self.env, capture_output=True, text=True)
            ids = result.stdout.split()
            return ids[0] if ids else None
        return wait_for("the window", find, timeout)

    def geometry(self, window):
        output = subprocess.check_output(["xdotool", "getwindowgeometry", "--shell", window],
                                         env=self.env, text=True)
        values = dict(line.split("=", 1) for line in output.split())
        return {k: int(values[k]) for k in ("X", "Y", "WIDTH", "HEIGHT")}

    def click(self, x, y):
        subprocess.check_call(["xdotool", "mousemove", "--sync", str(int(x)), str(int(y)),
                               "click", "1"], env=self.env)

    def screenshot(self):
        path = os.path.join(self._dir.name, f"shot-{time.monotonic_ns()}.png")
        subprocess.check_call(["import", "-display", self.display, "-window", "root", path],
                              env=self.env)
        return Screenshot(path)

    def wait_exit(self, timeout):
        try:
            return self.program.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise Failure(f"the program did not end within {timeout} s")


class Screenshot:
    def __init__(self, path):
        self.path = path
        # One pass over the whole picture as text would be slow; crop on demand instead.

    def pixel(self, x, y):
        output = subprocess.check_output(
            ["convert", self.path, "-crop", f"1x1+{int(x)}+{int(y)}", "-depth", "8", "txt:-"],
            text=True)
        match = re.search(r"#([0-9A-Fa-f]{6})", output)
        check(match, f"no pixel at {x},{y}")
        value = int(match.group(1), 16)
        return (value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF

    def region_has(self, left, top, width, height, colour, tolerance=60):
        """Whether any pixel in the rectangle is within tolerance of colour."""
        output = subprocess.check_output(
            ["convert", self.path, "-crop", f"{int(width)}x{int(height)}+{int(left)}+{int(top)}",
             "-depth", "8", "txt:-"], text=True)
        for match in re.finditer(r"#([0-9A-Fa-f]{6})", output):
            value = int(match.group(1), 16)
            rgb = ((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF)
            if all(abs(a - b) <= tolerance for a, b in zip(rgb, colour)):
                return True
        return False


def close(a, b, tolerance):
    return all(abs(x - y) <= tolerance for x, y in zip(a, b))


# -- reading the window as a screen reader does ----------------------------------------------

def accessible_nodes(app_name="quindaro"):
    """Every accessible object of the program: (role name, name, x, y, width, height)."""
    import pyatspi  # imported late: it connects to the buses named in the environment

    desktop = pyatspi.Registry.getDesktop(0)
    nodes = []
    for index in range(desktop.childCount):
        app = desktop.getChildAtIndex(index)
        if app is None or app.name != app_name:
            continue
        stack = [app]
        while stack:
            node = stack.pop()
            if node is None:
                continue
            try:
                role = node.getRoleName()
                name = node.name
                try:
                    extents = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
                    box = (extents.x, extents.y, extents.width, extents.height)
                except NotImplementedError:
                    box = (0, 0, 0, 0)
                nodes.append((role, name) + box)
                stack.extend(node.getChildAtIndex(i) for i in range(node.childCount))
            except Exception:
                continue  # went stale while walking; the caller polls again
    return nodes


def labels(nodes):
    return [n for n in nodes if n[0] == "label"]


def find(nodes, role, name):
    for node in nodes:
        if node[0] == role and node[1] == name:
            return node
    return None


def board_value(nodes, caption):
    """The value label in the board row whose caption label reads caption."""
    row = find(nodes, "label", caption)
    if row is None:
        return None
    _, _, x, y, width, height = row
    for role, name, vx, vy, vw, vh in labels(nodes):
        if vx >= x + width - 2 and abs(vy - y) <= 2 and abs(vh - height) <= 2:
            return name
    return None


def run(test):
    """Runs one test function with the program's path, reporting like a unit test."""
    program = sys.argv[1]
    try:
        test(program)
    except Failure as failure:
        print(f"FAILED: {failure}", file=sys.stderr)
        sys.exit(1)
    print("PASSED")
