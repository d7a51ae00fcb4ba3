"""Speech heard at the speed of speech: what a listener gets of a screen reader's phrases.

A null ALSA device plays any phrase in no time, so a speech server writing to it is never busy
and every queue behind it stays hidden. Here speech-dispatcher plays through PulseAudio into a
null sink instead, which consumes sound in real time, as a loudspeaker does: a phrase takes as
long as it takes to say, and the next one waits. The sound server, the speech server and Orca
all run with the desktop's runtime folder, session bus and a HOME of their own.

speech-dispatcher's own log, at its most detailed level, tells for each message when it was
queued, when its sound began and ended, and whether it was cut (cancelled while it played) or
dropped (cancelled or discarded before it began); heard() reads it. Each phrase is then matched
to the moment it was announced (what the page put in its live region, or the notification Orca
received from the window), and judged by how long the listener waited for it.
"""

import os
import re
import signal
import statistics
import subprocess
import time
from dataclasses import dataclass, field

import harness
from harness import check

# "[Sat Jan  2 12:21:04 2027 : 742123] speechd: ..." (the last field is microseconds).
_STAMP = re.compile(r"^\[\w{3} (\w{3}) +(\d+) (\d+):(\d+):(\d+) (\d+) : (\d+)\] speechd:\s*(.*)$")
_TAG = re.compile(r"<[^>]*>")


def _seconds(hour, minute, second, micro):
    return int(hour) * 3600 + int(minute) * 60 + int(second) + int(micro) / 1e6


def _plain(ssml):
    """The words of a message as the server was given them, without Orca's SSML marks."""
    text = _TAG.sub("", ssml)
    for entity, char in (("&lt;", "<"), ("&gt;", ">"), ("&quot;", '"'), ("&apos;", "'"),
                         ("&amp;", "&")):
        text = text.replace(entity, char)
    return text.replace("\ue000", "").strip()


@dataclass
class Message:
    """One message the speech server was given, by the clock (seconds since midnight)."""
    text: str
    queued: float
    began: float = None
    ended: float = None
    cancelled: float = None

    @property
    def outcome(self):
        if self.began is None:
            return "dropped"
        if self.cancelled is not None and self.ended is None:
            return "cut"
        return "spoken"


def read_log(text):
    """The messages in a speech-dispatcher log, in the order they were queued.

    The server plays one message at a time: a message is queued ("Queueing message |...|"),
    given to the voice ("Command sent to output module: |<speak>..."), begins to sound
    ("INDEX MARK: __spd_begin") and ends ("__spd_end"), or is stopped while it sounds
    ("__spd_stopped"). A client's cancel ("Cancel received") stops what sounds and throws away
    everything of it still waiting.
    """
    messages = []
    waiting = []      # queued, not yet given to the voice
    playing = None    # given to the voice, not yet ended or stopped
    last = None
    for line in text.splitlines():
        match = _STAMP.match(line)
        if not match:
            continue
        when = _seconds(*match.group(3, 4, 5, 7))
        # The server writes the second and the microseconds of a stamp from two readings of
        # the clock: just after a second turns, a line can bear the second before it with the
        # new microseconds ("15:40:31 : 148" for 15:40:32.000148), which would put it almost
        # a second early. The log runs forward, so such a stamp is moved on by its second.
        if last is not None and when < last - 0.5:
            when += 1
        last = when
        rest = match.group(8)
        # The server's threads write to one log, and a line of one may run into a line of
        # another: what matters is looked for wherever it stands in the line.
        for marker in ("Queueing message |", "Command sent to output module: |<speak>",
                       "INDEX MARK: __spd_", "Cancel received"):
            at = rest.find(marker)
            if at > 0:
                rest = rest[at:]
                break
        if rest.startswith("Queueing message |"):
            body = rest[len("Queueing message |"):]
            cut = body.rfind("| with priority")
            message = Message(_plain(body[:cut] if cut >= 0 else body), when)
            messages.append(message)
            waiting.append(message)
        elif rest.startswith("Command sent to output module: |<speak>"):
            body = _plain(rest[len("Command sent to output module: |"):].rsplit("|", 1)[0])
            # The oldest waiting message that says these words (the server adds its own
            # marks, never words), else the oldest waiting.
            chosen = next((m for m in waiting if _key(m.text) == _key(body)),
                          waiting[0] if waiting else None)
            if chosen is not None:
                waiting.remove(chosen)
                playing = chosen
        elif playing is not None and rest.startswith("INDEX MARK: __spd_begin"):
            if playing.began is None:
                playing.began = when
        elif playing is not None and rest.startswith("INDEX MARK: __spd_end"):
            playing.ended = when
            playing = None
        elif playing is not None and rest.startswith("INDEX MARK: __spd_stopped"):
            playing.cancelled = when
            playing = None
        elif rest.startswith("Cancel received"):
            for message in waiting:
                message.cancelled = when
            waiting.clear()
    return messages


class PulseSpeech:
    """PulseAudio with one null sink, and speech-dispatcher playing into it with its own log.

    Give it to orca_desk.Orca as `speech`: Orca then finds this speech server already up, on
    the desktop's runtime folder, instead of starting one of its own. The server runs in the C
    locale whatever language Orca speaks (it refuses to start in a locale that is not
    installed); Orca tells it the language of each message.
    """

    def __init__(self, desktop):
        self.desktop = desktop
        root = desktop._dir.name
        self.log_dir = os.path.join(root, "speech-log")
        self.socket = os.path.join(root, "pulse", "native")
        self._pulse = None
        self._speechd = None
        os.makedirs(self.log_dir)
        os.makedirs(os.path.dirname(self.socket))

    def configure(self, env):
        """The speech server's settings, and the environment that finds the sound server."""
        env["PULSE_SERVER"] = "unix:" + self.socket
        env["PULSE_RUNTIME_PATH"] = os.path.dirname(self.socket)
        # Level 5 writes every message with its text, every index mark and every cancel.
        return (f'AudioOutputMethod "pulse"\nLogLevel 5\nLogDir "{self.log_dir}"\n'
                f'DefaultModule espeak-ng\n')

    def start(self, env):
        pulse_env = dict(env)
        pulse_env["HOME"] = os.path.join(self.desktop._dir.name, "pulse-home")
        os.makedirs(pulse_env["HOME"], exist_ok=True)
        self._pulse = subprocess.Popen(
            ["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
             "--disable-shm=yes", "--log-target=stderr",
             "-L", f"module-native-protocol-unix socket={self.socket} auth-anonymous=1",
             "-L", "module-null-sink sink_name=listener"],
            env=pulse_env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            start_new_session=True)
        harness.wait_for("PulseAudio's socket", lambda: os.path.exists(self.socket), 30, 0.05)
        speech_env = dict(env)
        for name in ("LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"):
            speech_env.pop(name, None)
        speech_env["LANG"] = "C.UTF-8"
        # Its modules lead no process group of their own: the server's group holds them.
        self._speechd = subprocess.Popen(
            ["speech-dispatcher", "--run-single", "--timeout", "0",
             "--communication-method", "unix_socket", "--socket-path", "default"],
            env=speech_env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            start_new_session=True)
        socket = os.path.join(env["XDG_RUNTIME_DIR"], "speech-dispatcher", "speechd.sock")
        harness.wait_for("speech-dispatcher's socket", lambda: os.path.exists(socket), 30, 0.05)

    def stop(self):
        # Where a failure can be looked into: the speech server's log, kept when asked for.
        keep = os.environ.get("QUINDARO_SPEECH_LOG")
        if keep:
            with open(keep, "w", encoding="utf-8") as f:
                f.write(self.log())
        for process in (self._speechd, self._pulse):
            if process is None or process.poll() is not None:
                continue
            try:
                os.killpg(process.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            try:
                process.wait(10)
            except subprocess.TimeoutExpired:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait()

    def log(self):
        path = os.path.join(self.log_dir, "speech-dispatcher.log")
        if not os.path.exists(path):
            return ""
        with open(path, encoding="utf-8", errors="replace") as f:
            return f.read()

    def heard(self):
        return read_log(self.log())


@dataclass
class Verdict:
    """Every announced phrase and what the listener got of it."""
    rows: list = field(default_factory=list)  # (announced, text, message or None)

    @property
    def announced(self):
        return len(self.rows)

    @property
    def heard(self):
        return sum(1 for _, _, m in self.rows if m is not None and m.outcome != "dropped")

    @property
    def dropped(self):
        return [t for _, t, m in self.rows if m is None or m.outcome == "dropped"]

    @property
    def cut(self):
        return [t for _, t, m in self.rows if m is not None and m.outcome == "cut"]

    def delays(self):
        return [m.began - when for when, _, m in self.rows
                if m is not None and m.began is not None]

    def summary(self):
        delays = self.delays()
        median = statistics.median(delays) if delays else float("nan")
        worst = max(delays) if delays else float("nan")
        return (f"{self.announced} announced, {self.heard} heard, {len(self.dropped)} dropped, "
                f"{len(self.cut)} cut; delay to speech median {median:.2f} s, worst {worst:.2f} s")

    def table(self):
        lines = []
        for when, text, m in self.rows:
            if m is None:
                lines.append(f"  {when:12.3f}  (never given to speech)  {text}")
            elif m.began is None:
                lines.append(f"  {when:12.3f}  dropped                 {text}")
            else:
                state = "cut" if m.outcome == "cut" else "   "
                lines.append(f"  {when:12.3f}  +{m.began - when:6.2f} s {state} "
                             f"{m.ended - m.began if m.ended else 0:5.2f} s  {text}")
        return "\n".join(lines)


def _key(text):
    """Texts compared as speech hears them: the server drops a final full stop and spaces."""
    return re.sub(r"[\s.。]+", "", text)


# How long after its announcement a message may be queued and still be the one that says it:
# a phrase queued later than this is another saying of the same words.
MATCH_WINDOW = 15.0


def judge(announced, messages):
    """Matches each announced (time, text) to the first message after it that says it."""
    verdict = Verdict()
    used = set()
    for when, text in announced:
        found = None
        for i, m in enumerate(messages):
            if i in used or m.queued < when - 0.5 or m.queued > when + MATCH_WINDOW:
                continue
            if _key(m.text) == _key(text):
                found = i
                break
        if found is not None:
            used.add(found)
        verdict.rows.append((when, text, messages[found] if found is not None else None))
    return verdict


def check_heard(verdict, within=2.0, median=1.0, never_lost=()):
    """The issue's promise: every phrase begins within `within` s of its announcement, the
    median under `median`, and none containing a word of never_lost is dropped or cut."""
    delays = verdict.delays()
    problems = []
    late = [(t, d) for (w, t, m), d in zip([r for r in verdict.rows if r[2] is not None
                                             and r[2].began is not None], delays) if d > within]
    if late:
        problems.append(f"{len(late)} phrases began more than {within} s after they were "
                        f"announced: {late[:5]}")
    if delays and statistics.median(delays) >= median:
        problems.append(f"the median delay was {statistics.median(delays):.2f} s")
    lost = [t for t in verdict.dropped + verdict.cut if any(w in t for w in never_lost)]
    if lost:
        problems.append(f"lost: {lost}")
    check(not problems, "; ".join(problems) + "\n" + verdict.table())


def unsayable(texts, voice):
    """The texts espeak-ng cannot say in `voice`: those for which it names a letter it cannot
    read ("Chinese letter" and the like show as a switch to English, "(en)") or says nothing
    of a character (a full-width digit comes out as silence)."""
    bad = []
    for text in texts:
        phonemes = subprocess.run(["espeak-ng", "-q", "-x", "-v", voice, text],
                                  capture_output=True, text=True, timeout=30).stdout
        if voice != "en" and "(en)" in phonemes:
            bad.append((text, phonemes.strip()))
        elif voice == "en" and re.search(r"[^\x00-\x7f]", text):
            bad.append((text, "not ASCII"))
        elif any(c in text for c in "０１２３４５６７８９"):
            bad.append((text, "full-width digit"))
    return bad


def key_echo(text):
    """Whether an utterance is Orca's echo of a key the test pressed ("space ", "F6 "), which
    it says in its own words, not the program's."""
    return text.endswith(" ")


def names_heard(utterances, since):
    """What Orca said of the program from `since` (an index into its utterances) on: every
    name it read on focus and in review, without its echo of the keys pressed."""
    return [t for _, t in utterances[since:] if t and not key_echo(t)]


def idle(messages):
    """Whether the speech server has said, or given up, everything it was given."""
    return all(m.ended is not None or m.cancelled is not None for m in messages)


def stamp_now():
    """The clock both logs use: seconds since midnight, local time."""
    now = time.time()
    local = time.localtime(now)
    return local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec + (now % 1)
