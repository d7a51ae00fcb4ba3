"""A real Orca on a test's own desktop, its speech going nowhere, and what it said.

Orca runs with a home and runtime dir of the desktop's own, so its settings and the speech
server it starts never meet another session's. speech-dispatcher is given a user configuration
copied from the system's with its audio sent through ALSA, and ALSA's default device is the
null device: without a working output the server never reports a spoken message done and
Orca waits for ever (listener.py gives it a real-time output instead, as `speech`). What Orca
would have said is read from its debug file, where every utterance is logged as a SPEECH
OUTPUT line. The debug file is a pseudo-terminal read by a
thread of the test: Orca writes a file in blocks of some kilobytes, but a terminal line by
line, so each line can be read as soon as Orca has written it.
"""

import os
import re
import signal
import subprocess
import sys
import threading
import time
import tty

import harness

# "12:00:00.000000 - SPEECH OUTPUT: 'text.'{...}" (or "'text'[{...}]" for a line of flat
# review, "'text.'None" with a voice of the user's settings): when, and what (without the full
# stop Orca ends most utterances with).
SPOKEN = re.compile(
    r"^(\d+):(\d+):(\d+\.\d+) - SPEECH OUTPUT: '(.*?)\.?'(?:\[?\{.*\}\]?|None| .*)?$",
    re.MULTILINE)


def own_pid_namespace():
    """The command prefix that runs a program in a PID namespace of its own."""
    prefix = ["unshare", "--pid", "--fork", "--mount-proc", "--kill-child"]
    if os.geteuid() != 0:
        prefix.insert(1, "--map-current-user")
    return prefix


class Orca:
    """speech, when given, runs the speech server in place of ALSA's null device: its
    configure(env) returns the lines that end speechd.conf, its start(env) brings the server up
    before Orca and its stop() takes it down after. language, when given, is the locale Orca
    and the program run in (Orca's voice speaks its language)."""

    def __init__(self, desktop, speech=None, language=None):
        self.desktop = desktop
        root = desktop._dir.name
        self.home = os.path.join(root, "home")
        self.prefs = os.path.join(root, "orca-prefs")
        self._master, self._slave = os.openpty()
        tty.setraw(self._slave)
        self.log_path = os.ttyname(self._slave)
        self._chunks = []
        self._lock = threading.Lock()
        self._reader = threading.Thread(target=self._read, daemon=True)
        env = desktop.env
        env["HOME"] = self.home
        env["XDG_CONFIG_HOME"] = os.path.join(self.home, ".config")
        env["XDG_DATA_HOME"] = os.path.join(self.home, ".local", "share")
        env["XDG_CACHE_HOME"] = os.path.join(self.home, ".cache")
        env["GSETTINGS_BACKEND"] = "memory"
        if language is not None:
            for name in ("LANGUAGE", "LC_ALL", "LC_MESSAGES"):
                env.pop(name, None)
            env["LANG"] = language
        speechd = os.path.join(env["XDG_CONFIG_HOME"], "speech-dispatcher")
        os.makedirs(speechd)
        os.makedirs(self.prefs)
        if language is not None:
            # The locale is made for this desktop alone (glibc reads it from LOCPATH), so
            # Orca speaks its own words and picks its voice in that language, as it does for
            # a user who has it installed.
            locales = os.path.join(root, "locales")
            os.makedirs(locales)
            base, _, charmap = language.partition(".")
            subprocess.run(["localedef", "-i", base, "-f", charmap or "UTF-8",
                            os.path.join(locales, language)], check=True, timeout=60,
                           stdout=subprocess.DEVNULL)
            env["LOCPATH"] = locales
        with open("/etc/speech-dispatcher/speechd.conf", encoding="utf-8") as f:
            conf = f.read()
        conf = re.sub(r'(?m)^\s*#?\s*AudioOutputMethod\b.*$', "", conf)
        if speech is None:
            tail = 'AudioOutputMethod "alsa"\n'
            with open(os.path.join(self.home, ".asoundrc"), "w", encoding="utf-8") as f:
                f.write("pcm.!default { type null }\nctl.!default { type hw card 0 }\n")
        else:
            tail = speech.configure(env)
        with open(os.path.join(speechd, "speechd.conf"), "w", encoding="utf-8") as f:
            f.write(conf + "\n" + tail)
        self.speech = speech
        self.process = None
        self.started = None

    def _read(self):
        while True:
            try:
                chunk = os.read(self._master, 65536)
            except OSError:  # every writer has closed the terminal
                return
            if not chunk:
                return
            with self._lock:
                self._chunks.append(chunk)

    def __enter__(self):
        self._reader.start()
        if self.speech is not None:
            self.speech.start(self.desktop.env)
        self.started = time.monotonic()
        self.process = subprocess.Popen(
            own_pid_namespace() + ["orca", "-u", self.prefs, "--debug-file", self.log_path],
            env=self.desktop.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            start_new_session=True)
        return self

    def __exit__(self, exc_type, exc, tb):
        if exc_type is not None:
            # What a listener would have heard, for whoever reads the failure.
            print(f"Orca said, by the clock (seconds since midnight):\n{self.transcript()}",
                  file=sys.stderr)
        # unshare and Orca lead their own process group.
        if self.process is not None and self.process.poll() is None:
            try:
                os.killpg(self.process.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                os.killpg(self.process.pid, signal.SIGKILL)
                self.process.wait()
        if self.speech is not None:
            self.speech.stop()
        os.close(self._slave)
        self._reader.join(10)
        os.close(self._master)
        # Where a failure can be looked into: the debug output, kept when asked for.
        keep = os.environ.get("QUINDARO_ORCA_LOG")
        if keep:
            with open(keep, "w", encoding="utf-8") as f:
                f.write(self.log())
        return False

    def log(self):
        with self._lock:
            data = b"".join(self._chunks)
        return data.decode("utf-8", errors="replace")

    def spoken(self):
        """Every utterance so far: (seconds since midnight, text)."""
        return [(int(h) * 3600 + int(m) * 60 + float(sec), text)
                for h, m, sec, text in SPOKEN.findall(self.log())]

    def press(self, key, timeout=5):
        """Presses a key as the user does; returns what Orca said within timeout after it."""
        before = len(self.spoken())
        subprocess.run(["xdotool", "key", key], env=self.desktop.env, check=True, timeout=30)
        deadline = time.monotonic() + timeout
        while len(self.spoken()) == before and time.monotonic() < deadline:
            time.sleep(0.05)
        return [text for _, text in self.spoken()[before:]]

    def transcript(self):
        """Every utterance so far, one a line with its time, for a failure's message."""
        return "\n".join(f"  {when:12.3f}  {text}" for when, text in self.spoken())

    def focus_window(self, window):
        """Gives the window the keyboard, as a user would (there is no window manager), and
        waits for Orca to read it with its focus on Start."""
        subprocess.run(["xdotool", "windowfocus", "--sync", window], env=self.desktop.env,
                       check=True, timeout=30)
        harness.wait_for("Orca to read Start", lambda: any(
            t.startswith(harness.spoken("Start")) for _, t in self.spoken()), 30, 0.1)

    def wait_ready(self, timeout=60):
        """Waits for Orca's first words, which it says once it listens to the desktop."""
        harness.wait_for("Orca to start", lambda: self.spoken(), timeout, 0.1)
        return time.monotonic() - self.started
