"""Drives the real program as a user and a screen reader would.

Each test gets a desktop of its own: an Xvfb display, a private session bus and an
accessibility bus. The program runs on it with Qt's accessibility bridge switched on, so the
test reads the window through AT-SPI as a screen reader does, clicks with xdotool as a user
does, and checks pixels in screenshots taken with ImageMagick. Waits poll with a deadline;
nothing sleeps for a fixed time to let something happen. Every process started here is ended
by its own id when the test is over.
"""

import json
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


def _load_facts():
    """The machine's facts, written at build time from its tables (tests/e2e/machine_facts.cpp):
    from QUINDARO_FACTS, or the tests preset's build when a test is run by hand."""
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    path = os.environ.get("QUINDARO_FACTS") or os.path.join(
        root, "build-test", "tests", "e2e", "machine_facts.json")
    try:
        with open(path, encoding="utf-8") as file:
            return json.load(file)
    except OSError as error:
        sys.exit(f"cannot read the machine's facts ({error}): build the tests preset first, "
                 f"or name the file in QUINDARO_FACTS")


FACTS = _load_facts()
TWIPS_PER_PIXEL = FACTS["twips_per_pixel"]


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
        for name, value in getattr(self, "_saved_environ", {}).items():
            if value is None:
                os.environ.pop(name, None)
            else:
                os.environ[name] = value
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
        # The program's records go to a folder of the test's own, never the user's.
        self.data_home = os.path.join(self._dir.name, "data")
        self.env["XDG_DATA_HOME"] = self.data_home

    def _start_buses(self):
        output = subprocess.check_output(["dbus-launch", "--sh-syntax"], env=self.env,
                                         text=True, timeout=30)
        address = re.search(r"DBUS_SESSION_BUS_ADDRESS='([^']*)'", output).group(1)
        self._bus_pid = int(re.search(r"DBUS_SESSION_BUS_PID=(\d+)", output).group(1))
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address
        self._atspi = subprocess.Popen(
            ["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"], env=self.env,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        # pyatspi, imported later in this process, finds the buses through these. They are
        # put back when the desktop closes: a browser this process starts afterwards would
        # otherwise take the accessibility bus of whatever desktop next has this display's
        # number (its screen reader then reads that browser, and is drawn away from its own).
        self._saved_environ = {name: os.environ.get(name) for name in
                               ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR")}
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

    def start(self, program, *args, stderr=None):
        env = dict(self.env)
        env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        env["QT_QPA_PLATFORM"] = "xcb"
        if self.scale:
            env["QT_SCALE_FACTOR"] = str(self.scale)
        self.program = subprocess.Popen([program, *args], env=env, stderr=stderr)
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

def walk(app_name="quindaro"):
    """Every accessible object of the program, depth first. An object that goes stale while
    the walk passes it is skipped with what lies below it; the caller polls again."""
    import pyatspi  # imported late: it connects to the buses named in the environment

    desktop = pyatspi.Registry.getDesktop(0)
    for index in range(desktop.childCount):
        app = desktop.getChildAtIndex(index)
        if app is None or app.name != app_name:
            continue
        stack = [app]
        while stack:
            node = stack.pop()
            if node is None:
                continue
            yield node
            try:
                stack.extend(node.getChildAtIndex(i) for i in range(node.childCount))
            except Exception:
                continue


# An accessible name is the screen's text in words a voice can say, in the narration's
# language ("そうかいてんすう 16" or "games played 16" for "総回転数 16"): the facts give every
# caption's readings in both languages, so the tests read what the screen shows whichever the
# program speaks.
_SHOWN = {}
for _r in FACTS["readings"]:
    for _language in ("ja", "en"):
        if _r[_language] != _r["shown"]:
            _SHOWN.setdefault(_r[_language], _r["shown"])
_SPOKEN_REELS_PREFIXES = tuple(FACTS["spoken_reels_prefix"].values())
_SPOKEN_MINUS = tuple(minus_one[:-1] for minus_one in FACTS["spoken_minus_one"].values())
_SPOKEN_BOARD = {r[language]: r["shown"] for r in FACTS["readings"]
                 if r["shown"] in FACTS["board_captions"] for language in ("ja", "en")}


def spoken(caption):
    """The names a caption has in the two languages ("Start", "スタート")."""
    return tuple(dict.fromkeys(r[language] for r in FACTS["readings"] if r["shown"] == caption
                               for language in ("ja", "en")))


def shown(name):
    """What the screen shows where an object has this accessible name: "総回転数 16" for
    "そうかいてんすう 16" or "games played 16", "reels: 環 ５ ６" for "reels: kan 5 6"."""
    if name in _SHOWN:
        return _SHOWN[name]
    for prefix in _SPOKEN_REELS_PREFIXES:
        if name.startswith(prefix):
            words = name[len(prefix):].split(" ")
            return FACTS["reels_prefix"] + " ".join(_SHOWN.get(w, w) for w in words)
    for spoken, caption in _SPOKEN_BOARD.items():
        if name.startswith(spoken + " "):
            value = name[len(spoken) + 1:]
            # A negative value's sign is said in words where the voice would skip it.
            for minus in _SPOKEN_MINUS:
                if value.startswith(minus):
                    value = "-" + value[len(minus):]
            return f"{caption} {value}"
    return name


def accessible_nodes(app_name="quindaro"):
    """Every accessible object of the program: (role name, shown name, x, y, width, height),
    the name read back as the screen shows it (shown())."""
    import pyatspi

    nodes = []
    for node in walk(app_name):
        try:
            role = node.getRoleName()
            name = shown(node.name)
            try:
                extents = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
                box = (extents.x, extents.y, extents.width, extents.height)
            except NotImplementedError:
                box = (0, 0, 0, 0)
            nodes.append((role, name) + box)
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
    """The value the board row whose caption reads caption reads after it ("総回転数 16")."""
    for _, name, *_ in labels(nodes):
        if name.startswith(caption + " "):
            return name[len(caption) + 1:]
    return None


REELS_PREFIX = FACTS["reels_prefix"]


def reel_names(nodes):
    """The three reels as read ("reels: 環 ５ ６"), left to right; () when not found."""
    for _, name, *_ in labels(nodes):
        if name.startswith(REELS_PREFIX):
            return tuple(name[len(REELS_PREFIX):].split(" "))
    return ()


def run(test):
    """Runs one test function with the program's path, reporting like a unit test."""
    program = sys.argv[1]
    try:
        test(program)
    except Failure as failure:
        print(f"FAILED: {failure}", file=sys.stderr)
        sys.exit(1)
    print("PASSED")


# -- stress helpers: cheap polling, play pace, processes, parallel desktops ------------------

# The strip in spin order: a spinning reel steps through it one symbol per tick.
SPIN_ORDER = FACTS["spin_order"]
SPIN_STEP = FACTS["spin_step_ms"] / 1000
BOARD_CAPTIONS = tuple(FACTS["board_captions"])
# How far the program's clock may trail the real one before a late tick gives way.
JITTER_TOLERANCE = FACTS["jitter_tolerance_ms"] / 1000
# What a game started outside kakuhen mode costs in eco points.
GAME_COST = FACTS["game_cost"]

# The stop pace from a game's start, by mode, in seconds: start to left stop, left to right,
# right to centre (without a reach).
PACE = {mode: {stop: ms / 1000 for stop, ms in stops.items()}
        for mode, stops in FACTS["pace_ms"].items()}
# Seconds from one game start to the next: Start to the first game; a game without a reach,
# in normal and in kakuhen mode (the shortest game there is); and the longest game there is
# (a reach that waits the whole slow spin, then the re-lottery and its celebration).
FIRST_GAME = FACTS["first_game_ms"] / 1000
PLAIN_GAME = FACTS["plain_game_ms"]["normal"] / 1000
KAKUHEN_GAME = FACTS["plain_game_ms"]["kakuhen"] / 1000
LONGEST_GAME = FACTS["longest_game_ms"] / 1000
# A reach is certain once the right reel has stopped with the left reel's symbol: every
# presentation then lasts 5 s or more. Reels that spin in step show equal symbols too, so both
# must also have stood still: the same symbol at least REACH_STILL apart (five spin steps).
REACH_SETTLED = PACE["normal"]["left"] + PACE["normal"]["right"] + 0.3
REACH_STILL = 5 * SPIN_STEP


class Watch:
    """The board's rows and the reels, found once and then read by name.

    Every item keeps one accessible object for the whole run, so after one walk of the tree
    a poll is a handful of name reads: cheap enough to poll often on several desktops at once.
    Each board row reads its caption and its value ("総回転数 16"); the reels read as one line
    ("reels: 環 ５ ６").
    """

    def __init__(self, timeout=30, app_name="quindaro"):
        self._values = {}
        self._reels = None
        wait_for("the board and the reels in the accessible tree",
                 lambda: self._find(app_name), timeout, 0.2)

    def _find(self, app_name):
        found = [(node, shown(node.name)) for node in walk(app_name)
                 if node.getRoleName() == "label"]
        values = {}
        for caption in BOARD_CAPTIONS:
            row = next((node for node, name in found if name.startswith(caption + " ")), None)
            if row is None:
                return False
            values[caption] = row
        reels = next((node for node, name in found if name.startswith(REELS_PREFIX)), None)
        if reels is None:
            return False
        self._values = values
        self._reels = reels
        return True

    def value(self, caption):
        name = shown(self._values[caption].name)
        # An unanswered call reads as an empty name once the bus gives up on it.
        return name[len(caption) + 1:] if name.startswith(caption + " ") else name

    def number(self, caption):
        began = time.monotonic()
        value = self.value(caption)
        try:
            return int(value)
        except ValueError:
            # An unanswered call reads as an empty name once the bus gives up on it.
            raise Failure(f"the board's {caption} read {value!r} after "
                          f"{time.monotonic() - began:.1f} s: the window did not answer") from None

    def reels(self):
        name = shown(self._reels.name)
        return tuple(name[len(REELS_PREFIX):].split(" ")) if name.startswith(REELS_PREFIX) else ()


def spin_steps(before, after):
    """How many strip steps a spinning reel took from caption before to caption after."""
    return (SPIN_ORDER.index(after) - SPIN_ORDER.index(before)) % len(SPIN_ORDER)


def spin_rate(samples, max_gap=0.3):
    """Steps per second of a spinning reel from (time, caption) samples.

    A reel makes a full turn in a tick per symbol of the strip (0.42 s at 30 ms), so only
    samples closer than max_gap are counted; returns (steps per second, seconds counted). A
    tick every 30 ms is about 33 steps a second.
    """
    steps = 0
    span = 0.0
    for (t0, c0), (t1, c1) in zip(samples, samples[1:]):
        if 0 < t1 - t0 <= max_gap:
            steps += spin_steps(c0, c1)
            span += t1 - t0
    return (steps / span if span else 0.0), span


class Play:
    """A log of play read through a Watch: when each game started, and which had a reach.

    A game start is known to lie between the poll before the one that first saw its count and
    that poll; intervals are checked with that uncertainty in the test's favour only where
    the program could still be right, so a slow poll never fails a test by itself.
    """

    def __init__(self, watch):
        self.watch = watch
        self.starts = {}       # games count -> (earliest, latest) monotonic time of its start
        self.reaches = set()   # games in which a reach was seen
        self.games = None
        self.worst_poll = 0.0  # the slowest poll, seconds: how long the tree took to answer
        self.polls = 0
        self._last = None      # end of the previous poll
        self.samples = []      # (time, reels) of every poll
        self._history = []     # (time, games, reels) of every poll

    def poll(self):
        began = time.monotonic()
        before = self.watch.number("総回転数")
        reels = self.watch.reels()
        after = self.watch.number("総回転数")
        now = time.monotonic()
        self.worst_poll = max(self.worst_poll, now - began)
        self.polls += 1
        earliest = self._last if self._last is not None else float("-inf")
        self._last = now
        if self.games is not None:
            check(after >= self.games, f"the games count fell from {self.games} to {after}")
        if after != self.games:
            if self.games is None:
                # Watching began mid-game: its start is only known to be no later than now.
                self.starts[after] = (float("-inf"), now)
            else:
                for games in range(self.games + 1, after + 1):
                    self.starts[games] = (earliest, now)
            self.games = after
        if before == after:
            self.samples.append((began, reels))
            self._history.append((began, after, reels))
            start = self.starts.get(after)
            if (after > 0 and reels[0] == reels[2] and start is not None
                    and began - start[1] >= REACH_SETTLED and self._stood_still(began, after)):
                self.reaches.add(after)
        return after

    def _stood_still(self, now, games):
        """Left and right showed their present symbols REACH_STILL or more ago, this game."""
        present = self._history[-1][2]
        for began, seen_games, reels in reversed(self._history):
            if seen_games != games or reels[0] != present[0] or reels[2] != present[2]:
                return False
            if now - began >= REACH_STILL:
                return True
        return False

    def paused(self, seconds):
        """The program stood still for seconds (stopped by a signal): the present game's
        stages all come that much later, so its start counts as that much later too."""
        if self.games in self.starts:
            earliest, latest = self.starts[self.games]
            self.starts[self.games] = (earliest + seconds, latest + seconds)

    def run_for(self, seconds, interval=0.1):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            self.poll()
            time.sleep(interval)

    def run_until(self, games, timeout, interval=0.1):
        deadline = time.monotonic() + timeout
        while self.poll() < games:
            check(time.monotonic() < deadline,
                  f"only {self.games} games after {timeout} s, waiting for {games}")
            time.sleep(interval)

    def bound(self, games, margin=2.5, reach_margin=4.0):
        """The longest the game may take to the next start: with a reach or without."""
        if games in self.reaches:
            return LONGEST_GAME + reach_margin
        return PLAIN_GAME + margin

    def intervals(self):
        """(games, shortest, longest) start-to-start for every game whose next start is known."""
        out = []
        for games in sorted(self.starts):
            if games >= 1 and games + 1 in self.starts:
                e0, l0 = self.starts[games]
                e1, l1 = self.starts[games + 1]
                out.append((games, e1 - l0, l1 - e0))
        return out

    def check_pace(self, exclude=(), low_margin=0.5, margin=2.5, reach_margin=4.0):
        """Every game lasted at least a kakuhen game and at most what it may take."""
        for games, shortest, longest in self.intervals():
            if games in exclude:
                continue
            check(longest >= KAKUHEN_GAME - low_margin,
                  f"game {games} lasted only {longest:.2f} s (a burst of games?)")
            bound = self.bound(games, margin, reach_margin)
            kind = "with a reach" if games in self.reaches else "without a reach"
            check(shortest <= bound, f"game {games} ({kind}) took {shortest:.2f} s, more than "
                                     f"{bound:.1f} s")

    def check_first_game(self, clicked, pressed, margin=2.0):
        """The first game started FIRST_GAME after the click: within `margin` of `clicked`
        (when the click had been made), and never sooner after `pressed` (when the test began
        to make it): the game is timed from the click."""
        check(1 in self.starts, "the first game was not seen")
        earliest, latest = self.starts[1]
        check(earliest - clicked <= FIRST_GAME + margin,
              f"the first game started {earliest - clicked:.2f} s after Start")
        check(latest - pressed >= FIRST_GAME,
              f"the first game was seen {latest - pressed:.2f} s after Start, before its time")


# -- processes -------------------------------------------------------------------------------

def child_pids(pid):
    """The program's child processes, from every thread's children list."""
    pids = set()
    try:
        tasks = os.listdir(f"/proc/{pid}/task")
    except FileNotFoundError:
        return pids
    for task in tasks:
        try:
            with open(f"/proc/{pid}/task/{task}/children") as f:
                pids.update(int(p) for p in f.read().split())
        except (FileNotFoundError, ProcessLookupError):
            continue
    return pids


def descendant_pids(pid):
    found = set()
    stack = [pid]
    while stack:
        for child in child_pids(stack.pop()):
            if child not in found:
                found.add(child)
                stack.append(child)
    return found


def process_stat(pid):
    """(state letter, parent pid, start time in clock ticks), or None once the pid is gone."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            text = f.read()
    except (FileNotFoundError, ProcessLookupError):
        return None
    fields = text[text.rindex(")") + 2:].split()
    return fields[0], int(fields[1]), int(fields[19])


def resident_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise Failure(f"no VmRSS for {pid}")


def start_with(desktop, program, path=None, drop=(), stderr=None):
    """Starts the program as Desktop.start does, with PATH replaced and variables dropped."""
    env = dict(desktop.env)
    env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
    env["QT_QPA_PLATFORM"] = "xcb"
    if desktop.scale:
        env["QT_SCALE_FACTOR"] = str(desktop.scale)
    if path is not None:
        env["PATH"] = path
    for name in drop:
        env.pop(name, None)
    desktop.program = subprocess.Popen([program], env=env, stderr=stderr)
    return desktop.program


def wait_ended(process, clicked, timeout=5.0):
    """Waits for process to end; returns (exit status, seconds from clicked to seen ended)."""
    deadline = clicked + timeout
    while process.poll() is None:
        if time.monotonic() >= deadline:
            raise Failure(f"the program did not end within {timeout} s")
        time.sleep(0.002)
    return process.returncode, time.monotonic() - clicked


# -- the window from outside -----------------------------------------------------------------

def click_start(desktop):
    """Clicks Start as a user does; returns when the click began to be made and when it had
    been made (the first game is timed from the click, which falls between the two)."""
    start = button_centre(desktop, "Start")
    pressed = time.monotonic()
    desktop.click(*start)
    return pressed, time.monotonic()


def start_playing(desktop, program, *arguments):
    """Starts the program, clicks Start as a user does and watches play through a screen
    reader's eyes: returns the Play, and when the click began to be made and had been made."""
    desktop.start(program, *arguments)
    desktop.window()
    pressed, clicked = click_start(desktop)
    return Play(Watch()), pressed, clicked


def freeze(desktop, seconds):
    """Stops the program (SIGSTOP) and lets it go on (SIGCONT) once it has stood still for
    `seconds`; returns when the stop was sent and when the program was let go."""
    pid = desktop.program.pid
    stop_sent = time.monotonic()
    os.kill(pid, signal.SIGSTOP)
    try:
        wait_for("the program to stop", lambda: (process_stat(pid) or ("",))[0] == "T", 5, 0.005)
        stopped = time.monotonic()
        time.sleep(max(0.0, stopped + seconds - time.monotonic()))
    finally:
        os.kill(pid, signal.SIGCONT)
    return stop_sent, time.monotonic()


def click_end(desktop, timeout=5):
    """Clicks End as a user does: the program must end with status 0."""
    desktop.click(*button_centre(desktop, "End"))
    status, _ = wait_ended(desktop.program, time.monotonic(), timeout)
    check(status == 0, f"exit status {status}")


def button_centre(desktop, name, timeout=30):
    """Where to click a button, in the screen's pixels.

    AT-SPI reports Qt's positions in device-independent pixels, while xdotool clicks in the
    screen's: under QT_SCALE_FACTOR the two differ by that factor.
    """
    node = wait_for(f"the {name} button",
                    lambda: find(accessible_nodes(), "push button", name), timeout, 0.2)
    _, _, x, y, width, height = node
    scale = float(desktop.scale or 1)
    return (x + width / 2) * scale, (y + height / 2) * scale


def xdotool(desktop, *args):
    subprocess.check_call(["xdotool", *[str(a) for a in args]], env=desktop.env)


def wait_size(desktop, window, width, height, timeout=10):
    def sized():
        g = desktop.geometry(window)
        return g if (g["WIDTH"], g["HEIGHT"]) == (width, height) else None
    return wait_for(f"the window to be {width}x{height}", sized, timeout, 0.05)


def window_protocols(desktop, window):
    return subprocess.check_output(["xprop", "-id", str(window), "WM_PROTOCOLS"],
                                   env=desktop.env, text=True)


def send_delete_window(desktop, window):
    """What a window manager's close box does: a WM_DELETE_WINDOW client message.

    Without a window manager there is no close box, and xdotool's windowclose destroys the
    window instead of asking its client, so the message is sent here through Xlib.
    """
    import ctypes

    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.c_void_p]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                    ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                    ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]

    class Event(ctypes.Union):
        _fields_ = [("client", ClientMessage), ("pad", ctypes.c_long * 24)]

    display = x11.XOpenDisplay(desktop.display.encode())
    check(display, f"cannot open display {desktop.display}")
    try:
        event = Event()
        event.client.type = 33  # ClientMessage
        event.client.window = int(window)
        event.client.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
        event.client.format = 32
        event.client.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
        event.client.data[1] = 0  # CurrentTime
        check(x11.XSendEvent(display, int(window), 0, 0, ctypes.byref(event)),
              "XSendEvent failed")
        x11.XSync(display, 0)
    finally:
        x11.XCloseDisplay(display)


def unique_colours(shot, left, top, width, height):
    """The set of (r, g, b) colours in a rectangle of a screenshot."""
    output = subprocess.check_output(
        ["convert", shot.path, "-crop", f"{int(width)}x{int(height)}+{int(left)}+{int(top)}",
         "+repage", "-unique-colors", "-depth", "8", "txt:-"], text=True)
    colours = set()
    for match in re.finditer(r"#([0-9A-Fa-f]{6})", output):
        value = int(match.group(1), 16)
        colours.add(((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF))
    return colours


# -- several desktops at once ----------------------------------------------------------------
#
# pyatspi talks to the accessibility bus it found when it was imported, so each desktop runs in
# a worker process of its own: the test script again, with --worker and its arguments. A
# worker prints one line "RESULT <json>" at its end; the parent collects them.

RESULT_PREFIX = "RESULT "


def worker_main(work, args):
    """Runs work(args) -> dict in a worker and prints its result; a Failure is a result too."""
    def terminate(signum, frame):
        raise SystemExit(f"worker ended by signal {signum}")
    signal.signal(signal.SIGTERM, terminate)
    try:
        result = work(args)
        result.setdefault("ok", True)
    except Failure as failure:
        result = {"ok": False, "error": str(failure)}
    except Exception as error:  # an unexpected error is reported as a failed run, with its kind
        result = {"ok": False, "error": f"{type(error).__name__}: {error}"}
    import json
    print(RESULT_PREFIX + json.dumps(result, ensure_ascii=False), flush=True)


def run_workers(jobs, limits):
    """Runs jobs in worker processes, at most limits[group] of a group at a time.

    jobs: dicts with name, argv (the worker's command line), group and timeout (seconds).
    Returns {name: result dict}; a worker that overran its time is ended by its id.
    """
    import json
    results = {}
    waiting = list(jobs)
    running = []
    with tempfile.TemporaryDirectory(prefix="quindaro-workers-") as folder:
        while waiting or running:
            for job in list(waiting):
                busy = sum(1 for r in running if r["job"]["group"] == job["group"])
                if busy < limits[job["group"]]:
                    waiting.remove(job)
                    out = open(os.path.join(folder, f"{len(results) + len(running)}-{os.getpid()}"
                                            f"-{time.monotonic_ns()}.out"), "w+")
                    process = subprocess.Popen(job["argv"], stdout=out)
                    running.append({"job": job, "process": process, "out": out,
                                    "began": time.monotonic(), "termed": None})
            for run in list(running):
                process = run["process"]
                now = time.monotonic()
                if process.poll() is None:
                    if run["termed"] is None and now - run["began"] > run["job"]["timeout"]:
                        process.terminate()
                        run["termed"] = now
                    elif run["termed"] is not None and now - run["termed"] > 15:
                        process.kill()
                        process.wait()
                    continue
                run["out"].seek(0)
                result = None
                for line in run["out"]:
                    if line.startswith(RESULT_PREFIX):
                        result = json.loads(line[len(RESULT_PREFIX):])
                run["out"].close()
                if result is None:
                    result = {"ok": False, "error": f"worker ended with {process.returncode} "
                                                    f"and no result"}
                if run["termed"] is not None:
                    result = {"ok": False, "error": f"worker overran {run['job']['timeout']} s",
                              "late": result}
                result["seconds"] = round(time.monotonic() - run["began"], 1)
                results[run["job"]["name"]] = result
                running.remove(run)
            time.sleep(0.05)
    return results
