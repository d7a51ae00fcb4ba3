#!/usr/bin/python3
"""Runs the README's own commands as written, in the order the README shows them, in a fresh
clone of this repository, and prints what each did.

    /usr/bin/python3 tests/docs/run_readme.py [--keep] [--nice N]

Every shell block of README.md is read and split into its commands (a line, its continuation
lines, a here-document). Each command then runs as a user would type it, in the clone, with
the PATH a Debian user has (no /usr/sbin) and a desktop's display (an Xvfb of this run's own,
with no session bus, as a bare X session has). A command that would run long runs scaled
down, and says how; one that needs what one machine cannot have is listed with the reason;
everything else runs as it stands, and a command added to the README is run without anyone
having to remember it. A command passes when it exits with 0 (a window: when it maps and ends
with 0 on its close box; a server: when it serves and ends on Ctrl-C), prints no compiler or
configure warning, and leaves no process of its own running. At the end no file the
repository holds may have changed: the pictures the README's commands make must come out
the same.

Run as root, the commands run as a throwaway user made for this run (a name no one has, a
home of its own, sudo without a password through a file in /etc/sudoers.d), so that "as a
user with sudo" is what is tested; the user, its files and the sudoers entry are removed at
the end, on a failure or a signal too. Run as another user, they run as that user, and the
commands that need sudo are skipped unless it asks no password. --keep keeps the clone.
"""

import argparse
import fcntl
import os
import pwd
import re
import secrets
import select
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import urllib.request

SOURCE = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
# A Debian user's PATH, from /etc/profile: no sbin.
USER_PATH = "/usr/local/bin:/usr/bin:/bin:/usr/local/games:/usr/games"
# Shared with scripts/check-package.sh: one installation of the package at a time.
PACKAGE_LOCK = "/tmp/quindaro-package.lock"
COMMAND_TIMEOUT = 20 * 60
# The throwaway user's full name, followed by the pid of the run that made it.
COMMENT = "QUINDARO README run"
WINDOW_TIMEOUT = 10 * 60  # a window's command may build first

# What a run prints that the build must never say: a compiler's warning, CMake's warnings,
# a package CMake looked for and did not find.
WARNING = re.compile(r"^\S+:\d+(:\d+)?: warning: |^CMake Warning|Could NOT find", re.M)


def tool(name):
    """A system tool by its full path, wherever Debian puts it: /usr/sbin too."""
    found = shutil.which(name, path=os.environ.get("PATH", "") + ":/usr/sbin:/sbin")
    if not found:
        raise SystemExit(f"run_readme: {name} is not installed")
    return found


class Rule:
    """How one kind of README command is run: matched by a regular expression over it."""

    def __init__(self, pattern, how="run", reason="", scale=(), instead=(), realtime=False):
        self.pattern = re.compile(pattern)
        self.realtime = realtime  # plays or measures on the real clock: never run niced
        self.how = how            # run, window, serve, skip, instead
        self.reason = reason
        self.scale = scale        # (regex, replacement) pairs applied to the command
        self.instead = instead    # the commands run in its place


# First match wins; a command no rule matches is run as it stands.
RULES = [
    Rule(r"^bash scripts/test\.sh\s*$", "instead",
         "it is the test command, which runs this; the benchmarks below run from these builds "
         "of it",
         instead=("cmake --preset tests", "cmake --build --preset tests --parallel \"$(nproc)\"",
                  "cmake --preset web-tests",
                  "cmake --build --preset web-tests --parallel \"$(nproc)\"")),
    Rule(r"(^|\$\()sbatch\b", "skip",
         "needs a Slurm cluster: scripts/check-slurm.sh, in the test command, runs this array "
         "job and its merge on a one-node cluster of its own"),
    Rule(r"^(podman|docker) build\b", "skip", "needs a container engine"),
    Rule(r"scripts/fuzz\.sh 3600\b", "skip",
         "an hour of fuzzing: the test command fuzzes for 30 s (scripts/fuzz.sh 30)"),
    Rule(r"^(QUINDARO_HOME_PAGE=\S+ )?bash scripts/run\.sh\b", "window"),
    Rule(r"^build/src/app/quindaro\b(?!.*--(help|version))", "window"),
    Rule(r"^bash scripts/web\.sh .*--serve\b", "serve"),
    Rule(r"^parallel build/src/sim/quindaro-sim ", scale=(
        (r"--games 100000\b", "--games 10000"),)),
    Rule(r"^bash scripts/stress\.sh 3\b", scale=((r"stress\.sh 3\b", "stress.sh 0"),),
         reason="each round repeats four end-to-end tests the test command runs once",
         realtime=True),
    Rule(r"^bash scripts/real-run\.sh 10\b", scale=((r"real-run\.sh 10\b", "real-run.sh 2"),),
         reason="the shortest run it takes", realtime=True),
    Rule(r"quindaro_long_run 10000000\b", scale=((r"10000000\b", "100000"),)),
    Rule(r"quindaro_bench_realtime\b", scale=((r"quindaro_bench_realtime\b",
                                              "quindaro_bench_realtime --games 1 --runs 1"),),
         realtime=True),
    Rule(r"quindaro_bench_startup\b", realtime=True),
    Rule(r"quindaro_sim_coverage 400\b", scale=((r"coverage 400\b", "coverage 40"),)),
    Rule(r"^bench/web/figures\.py\b", scale=((r"figures\.py\b",
                                              "figures.py --loads 3 --seconds 3 --runs 1"),),
         realtime=True),
]


def without_comments(command):
    return "\n".join(re.sub(r"(^|\s+)#.*$", "", line) for line in command.split("\n"))


def installed_packages():
    listed = subprocess.run(["dpkg-query", "-W", "-f=${binary:Package} ${db:Status-Abbrev}\n"],
                            capture_output=True, text=True).stdout
    return {line.split()[0] for line in listed.splitlines() if line.split()[1:2] == ["ii"]}


def rule_for(command):
    for rule in RULES:
        if rule.pattern.search(without_comments(command)):
            return rule
    return Rule("", "run")


# -- reading the README ------------------------------------------------------------------------

def blocks(text):
    """(language, first line number, lines) of every fenced block."""
    found, lines, i = [], text.split("\n"), 0
    while i < len(lines):
        opening = re.match(r"^```(\w*)\s*$", lines[i])
        if opening:
            start = i + 1
            i += 1
            while i < len(lines) and lines[i].rstrip() != "```":
                i += 1
            found.append((opening.group(1), start + 1, lines[start:i]))
        i += 1
    return found


def commands(lines):
    """A shell block's commands: continuation lines joined, here-documents kept whole,
    comment lines and blank lines left out."""
    out, i = [], 0
    while i < len(lines):
        line = lines[i]
        i += 1
        if not line.strip() or line.lstrip().startswith("#"):
            continue
        text = [line]
        while text[-1].endswith("\\") and i < len(lines):
            text.append(lines[i])
            i += 1
        heredoc = re.search(r"<<-?\s*(['\"]?)(\w+)\1", "\n".join(text))
        if heredoc:
            while i < len(lines):
                text.append(lines[i])
                i += 1
                if lines[i - 1].strip() == heredoc.group(2):
                    break
        out.append("\n".join(text))
    return out


def first_line(command):
    line = command.split("\n", 1)[0]
    return re.sub(r"\s+#.*$", "", line).rstrip(" \\") + (" …" if "\n" in command else "")


# -- the user the commands run as ----------------------------------------------------------------

class Runner:
    def __init__(self, keep, nice):
        self.keep = keep
        self.nice = nice
        self.root = os.geteuid() == 0
        self.base = tempfile.mkdtemp(prefix="quindaro-readme.")
        os.chmod(self.base, 0o755)
        self.clone = os.path.join(self.base, "clone")
        self.token = secrets.token_hex(8)
        self.user = None
        self.user_uid = None
        self.sudoers = None
        self.xvfb = None
        self.display = None
        self.lock = None
        self.installed_here = False
        self.packages_before = set()
        self.results = []  # (command, result)
        self.failures = []

    # set-up and tear-down

    def make_user(self):
        for _ in range(20):
            name = "quindaro-readme-" + secrets.token_hex(3)
            try:
                pwd.getpwnam(name)
            except KeyError:
                break
        else:
            raise SystemExit("run_readme: no free user name")
        home = os.path.join(self.base, "home")
        subprocess.run([tool("useradd"), "--create-home", "--home-dir", home, "--shell", "/bin/bash",
                        "--user-group", "--comment", f"{COMMENT} {os.getpid()}", name],
                       check=True)
        self.user = name
        self.user_uid = pwd.getpwnam(name).pw_uid
        # Passwordless sudo for this user alone, checked by visudo before it is put in place.
        sudoers = f"/etc/sudoers.d/{name}"
        text = f"{name} ALL=(ALL:ALL) NOPASSWD: ALL\n"
        staged = os.path.join(self.base, "sudoers")
        with open(staged, "w") as f:
            f.write(text)
        subprocess.run([tool("visudo"), "-cqf", staged], check=True)
        os.chmod(staged, 0o440)
        self.sudoers = sudoers
        shutil.move(staged, sudoers)
        print(f"run_readme: the commands run as {name}, a user made for this run, with sudo "
              f"without a password and the PATH {USER_PATH}")

    @staticmethod
    def remove_stale():
        """A run killed outright (SIGKILL) cannot clean up: its user and sudoers entry are
        removed by the next run, once the process that made them is gone."""
        for entry in pwd.getpwall():
            if not entry.pw_gecos.startswith(COMMENT + " "):
                continue
            pid = entry.pw_gecos[len(COMMENT) + 1:]
            if pid.isdigit() and os.path.exists(f"/proc/{pid}"):
                continue  # a run still going on
            print(f"run_readme: removing {entry.pw_name}, left by a run that was killed")
            try:
                os.remove(f"/etc/sudoers.d/{entry.pw_name}")
            except FileNotFoundError:
                pass
            for proc in os.scandir("/proc"):
                try:
                    if proc.name.isdigit() and os.stat(proc.path).st_uid == entry.pw_uid:
                        os.kill(int(proc.name), signal.SIGKILL)
                except OSError:
                    pass
            subprocess.run([tool("userdel"), "--remove", entry.pw_name],
                           stderr=subprocess.DEVNULL)

    def remove_user(self):
        if self.sudoers:
            try:
                os.remove(self.sudoers)
            except FileNotFoundError:
                pass
            self.sudoers = None
        if self.user:
            self.kill_leftovers(quiet=True)
            subprocess.run([tool("userdel"), "--remove", self.user], stderr=subprocess.DEVNULL)
            # Anything it left outside its home: the files it owns in /tmp and /var/tmp.
            uid_gone = self.user_uid
            for top in ("/tmp", "/var/tmp"):
                for entry in os.scandir(top):
                    try:
                        if entry.stat(follow_symlinks=False).st_uid == uid_gone:
                            print(f"run_readme: removing {entry.path}, left by the run's user")
                            if entry.is_dir(follow_symlinks=False):
                                shutil.rmtree(entry.path, ignore_errors=True)
                            else:
                                os.remove(entry.path)
                    except OSError:
                        pass
            self.user = None

    @property
    def uid(self):
        return self.user_uid if self.user else os.getuid()

    def start_display(self):
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(
            [tool("Xvfb"), "-displayfd", str(write_end), "-screen", "0", "1280x1024x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + 30
        while not number.endswith(b"\n") and time.monotonic() < deadline:
            ready, _, _ = select.select([read_end], [], [], 1)
            if ready:
                chunk = os.read(read_end, 16)
                if not chunk:
                    break
                number += chunk
        os.close(read_end)
        if not number.endswith(b"\n"):
            raise SystemExit("run_readme: Xvfb did not start")
        self.display = ":" + number.decode().strip()

    def set_up(self):
        if self.root:
            self.remove_stale()
            self.make_user()
        head = subprocess.run(["git", "-C", SOURCE, "rev-parse", "HEAD"], check=True,
                              capture_output=True, text=True).stdout.strip()
        subprocess.run(["git", "clone", "--quiet", "--no-hardlinks", SOURCE, self.clone],
                       check=True)
        subprocess.run(["git", "-C", self.clone, "checkout", "--quiet", "--detach", head],
                       check=True)
        if self.root:
            subprocess.run([tool("chown"), "-R", f"{self.user}:{self.user}", self.clone], check=True)
        print(f"run_readme: a fresh clone of {head[:12]} in {self.clone}")
        self.runtime = os.path.join(self.base, "runtime")
        os.mkdir(self.runtime, 0o700)
        if self.root:
            os.chown(self.runtime, self.uid, pwd.getpwnam(self.user).pw_gid)
        self.start_display()

    def tear_down(self):
        if self.installed_here:
            print("run_readme: purging the package the README's commands installed")
            subprocess.run(self.as_root(["env", "DEBIAN_FRONTEND=noninteractive", "apt-get", "-o",
                                         "DPkg::Lock::Timeout=600", "purge", "-y", "quindaro"]),
                           stdout=subprocess.DEVNULL)
            self.purge_pulled()
            self.installed_here = False
        self.release_package_lock()
        self.kill_leftovers(quiet=True)
        if self.xvfb and self.xvfb.poll() is None:
            self.xvfb.terminate()
            self.xvfb.wait()
        self.remove_user()
        if self.keep:
            print(f"run_readme: the clone is kept in {self.clone}")
        else:
            shutil.rmtree(self.base, ignore_errors=True)

    def as_root(self, argv):
        return argv if self.root else ["sudo", "-n", *argv]

    # the commands

    def environment(self):
        home = pwd.getpwnam(self.user).pw_dir if self.user else os.environ["HOME"]
        name = self.user or pwd.getpwuid(os.getuid()).pw_name
        return {"HOME": home, "USER": name, "LOGNAME": name, "SHELL": "/bin/bash",
                "PATH": USER_PATH, "LANG": "C.UTF-8", "DISPLAY": self.display,
                "XDG_RUNTIME_DIR": self.runtime, "QUINDARO_README_RUN": self.token}

    def popen(self, command, answer=None, nice=0, **kwargs):
        argv = ["bash", "-c", command]
        env = self.environment()
        if self.root:
            argv = [tool("runuser"), "-u", self.user, "--", "env", "-i",
                    *(f"{k}={v}" for k, v in env.items()), *argv]
            env = {"PATH": USER_PATH}
        process = subprocess.Popen(argv, cwd=self.clone, env=env, start_new_session=True,
                                   preexec_fn=(lambda: os.nice(nice)) if nice else None,
                                   stdin=subprocess.PIPE if answer else subprocess.DEVNULL,
                                   stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                                   errors="replace", **kwargs)
        if answer:
            process.stdin.write(answer)
            process.stdin.close()
        return process

    def leftovers(self):
        """Processes this run's commands started that still run: the run's user's, or any
        that carry the run's mark in their environment."""
        found = []
        for entry in os.scandir("/proc"):
            if not entry.name.isdigit() or int(entry.name) in (os.getpid(),):
                continue
            pid = int(entry.name)
            if self.xvfb and pid == self.xvfb.pid:
                continue
            try:
                with open(os.path.join(entry.path, "stat")) as f:
                    name, rest = f.read().rsplit(")", 1)
                if rest.split()[0] in ("Z", "X"):
                    continue  # ended, waiting only to be reaped
                mine = self.user and os.stat(entry.path).st_uid == self.uid
                if not mine:
                    with open(os.path.join(entry.path, "environ"), "rb") as f:
                        mine = f"QUINDARO_README_RUN={self.token}".encode() in f.read().split(b"\0")
                if mine:
                    with open(os.path.join(entry.path, "cmdline"), "rb") as f:
                        line = f.read().replace(b"\0", b" ").decode(errors="replace").strip()
                    found.append((pid, line or name.split("(", 1)[1]))
            except (OSError, IndexError):
                pass
        return found

    def kill_leftovers(self, quiet=False):
        # What a command's last processes do as it ends (a bus going down after its clients)
        # takes a moment.
        deadline = time.monotonic() + (0 if quiet else 5)
        left = self.leftovers()
        while left and time.monotonic() < deadline:
            time.sleep(0.2)
            left = self.leftovers()
        for pid, _ in left:
            try:
                os.kill(pid, signal.SIGKILL)
            except OSError:
                pass
        if left and not quiet:
            return [f"{pid} {line.strip()[:120]}" for pid, line in left]
        return []

    def stream(self, process, log, until=None, timeout=COMMAND_TIMEOUT):
        """Copies the process's output to standard output and the log until it ends, or until
        until(output so far) is true; False when time ran out."""
        deadline = time.monotonic() + timeout
        fd = process.stdout.fileno()
        os.set_blocking(fd, False)
        ended = None  # when the command ended: a process it left may hold the pipe open
        asked = 0.0
        while time.monotonic() < deadline:
            ready, _, _ = select.select([fd], [], [], 0.5)
            if ready:
                chunk = os.read(fd, 65536).decode(errors="replace")
                if not chunk:
                    process.wait()
                    return True
                sys.stdout.write(chunk)
                sys.stdout.flush()
                log.append(chunk)
            if process.poll() is not None:
                ended = ended or time.monotonic()
                if time.monotonic() > ended + 2:
                    return True
            if until and time.monotonic() > asked + 0.5:
                asked = time.monotonic()
                if until("".join(log)):
                    return True
        return False

    def signal_command(self, process, sig):
        """Sends a signal to what the command runs, as a terminal's Ctrl-C does: not to runuser,
        which would end its child its own way."""
        if not self.root:
            os.killpg(process.pid, sig)
            return
        for entry in os.scandir("/proc"):
            if not entry.name.isdigit():
                continue
            try:
                with open(os.path.join(entry.path, "stat")) as f:
                    fields = f.read().rsplit(")", 1)[1].split()
                if int(fields[3]) == process.pid and os.stat(entry.path).st_uid == self.uid:
                    os.kill(int(entry.name), sig)
            except (OSError, IndexError, ValueError):
                pass

    def stop(self, process, sig=signal.SIGTERM):
        try:
            os.killpg(process.pid, sig)
        except ProcessLookupError:
            pass
        try:
            process.wait(timeout=15)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()

    def run_plain(self, command, log, answer=None, nice=0):
        process = self.popen(command, answer, nice)
        if not self.stream(process, log):
            self.stop(process, signal.SIGKILL)
            return f"did not end within {COMMAND_TIMEOUT // 60} min"
        return None if process.returncode == 0 else f"exit status {process.returncode}"

    def x(self, *argv):
        return subprocess.run(list(argv), env={"DISPLAY": self.display, "PATH": USER_PATH},
                              capture_output=True, text=True)

    def run_window(self, command, log, nice=0):
        """The window maps, and its close box ends the program with 0."""
        process = self.popen(command, nice=nice)

        def mapped(_):
            if process.poll() is not None:
                return True
            found = self.x("xdotool", "search", "--onlyvisible", "--name", "^QUINDARO$")
            return bool(found.stdout.split())

        if not self.stream(process, log, until=mapped, timeout=WINDOW_TIMEOUT):
            self.stop(process, signal.SIGKILL)
            return "no window within the time allowed"
        if process.poll() is not None:
            return f"ended with {process.returncode} before its window was shown"
        window = self.x("xdotool", "search", "--onlyvisible", "--name", "^QUINDARO$").stdout.split()[0]
        time.sleep(2)  # a moment of the window shown, as a user sees it
        sys.path.insert(0, os.path.join(SOURCE, "tests", "e2e"))
        import harness  # noqa: E402  (its close box: a WM_DELETE_WINDOW message)

        class Display:
            display = self.display

        harness.send_delete_window(Display, window)
        if not self.stream(process, log, timeout=30):
            self.stop(process, signal.SIGKILL)
            return "the close box did not end it within 30 s"
        return None if process.returncode == 0 else f"closed, it ended with {process.returncode}"

    def run_serve(self, command, log, nice=0):
        """The site is served where the server says, compressed, and Ctrl-C ends the server."""
        process = self.popen(command, nice=nice)
        address = re.compile(r"on (http://127\.0\.0\.1:\d+/)")
        if not self.stream(process, log, until=lambda text: address.search(text)
                           or process.poll() is not None):
            self.stop(process, signal.SIGKILL)
            return "it never said where it serves"
        found = address.search("".join(log))
        if not found:
            return f"ended with {process.returncode} before serving"
        request = urllib.request.Request(found.group(1), headers={"Accept-Encoding": "gzip"})
        try:
            with urllib.request.urlopen(request, timeout=30) as response:
                served = (response.status, response.headers.get("Content-Encoding"))
        except OSError as error:
            served = (str(error), None)
        self.signal_command(process, signal.SIGINT)
        if not self.stream(process, log, timeout=15):
            self.stop(process, signal.SIGKILL)
            return "Ctrl-C did not end the server"
        if served != (200, "gzip"):
            return f"the page was answered with {served}"
        print(f"run_readme: {found.group(1)} answered 200, gzip-compressed")
        return None if process.returncode == 0 else f"Ctrl-C ended it with {process.returncode}"

    # the package is installed system-wide: one at a time with scripts/check-package.sh

    def take_package_lock(self):
        if self.lock is None:
            self.lock = os.fdopen(os.open(PACKAGE_LOCK, os.O_RDONLY | os.O_CREAT | os.O_NOFOLLOW,
                                          0o644))
            try:
                fcntl.flock(self.lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
            except BlockingIOError:
                print("run_readme: waiting for another check's installation of the package")
                fcntl.flock(self.lock, fcntl.LOCK_EX)

    def release_package_lock(self):
        if self.lock is not None:
            self.lock.close()
            self.lock = None

    def purge_pulled(self):
        """What the package's installation pulled in stays after its purge, as apt-get
        leaves it; the machine gets it back as it was."""
        pulled = sorted(installed_packages() - self.packages_before)
        if pulled:
            print("run_readme: purging what installing the package pulled in: " + " ".join(pulled))
            subprocess.run(self.as_root(["env", "DEBIAN_FRONTEND=noninteractive", "apt-get", "-o",
                                         "DPkg::Lock::Timeout=600", "purge", "-y", *pulled]),
                           stdout=subprocess.DEVNULL)

    def package_installed(self):
        state = subprocess.run(["dpkg-query", "-W", "-f=${db:Status-Abbrev}", "quindaro"],
                               capture_output=True, text=True).stdout
        return state[1:2] not in ("", "n")

    def run(self, command):
        rule = rule_for(command)
        shown = first_line(command)
        if rule.how == "skip":
            self.results.append((shown, f"not run: {rule.reason}"))
            print(f"\n== {shown}\nrun_readme: not run: {rule.reason}")
            return
        ran = [command]
        note = ""
        if rule.how == "instead":
            ran = list(rule.instead)
            note = "in its place: " + "; ".join(ran) + f" ({rule.reason})"
        elif rule.scale:
            scaled = command
            for pattern, replacement in rule.scale:
                scaled = re.sub(pattern, replacement, scaled)
            ran = [scaled]
            note = f"scaled down to: {first_line(scaled)}" + (f" ({rule.reason})" if rule.reason else "")
        installs = re.search(r"\bapt-get install \./build-package/", command)
        purges = re.search(r"\bapt-get purge quindaro\b", command)
        if (installs or purges) and not self.root and subprocess.run(
                ["sudo", "-n", "true"], capture_output=True).returncode != 0:
            self.results.append((shown, "not run: needs sudo without a password"))
            print(f"\n== {shown}\nrun_readme: not run: it needs sudo without a password")
            return
        if installs:
            self.take_package_lock()
            self.packages_before = installed_packages()
            if self.package_installed():
                self.release_package_lock()
                self.failures.append(shown)
                self.results.append((shown, "FAILED: quindaro was installed before this run"))
                return
        print(f"\n== {shown}" + (f"\nrun_readme: {note}" if note else ""), flush=True)
        began = time.monotonic()
        fault = None
        for each in ran:
            log = []
            if rule.how == "window":
                fault = self.run_window(each, log, self.nice)
            elif rule.how == "serve":
                fault = self.run_serve(each, log, self.nice)
            elif installs or purges:
                # apt-get asks before it installs what the package needs: the user says yes.
                print("run_readme: answering Y to apt-get's question")
                fault = self.run_plain(each, log, answer="Y\n")
            else:
                fault = self.run_plain(each, log, nice=0 if rule.realtime else self.nice)
            if installs and self.package_installed():
                self.installed_here = True
            warned = WARNING.findall("".join(log))
            if not fault and warned:
                fault = "it warned: " + "; ".join(sorted(set(w.strip() for w in warned)))
            left = self.kill_leftovers()
            if not fault and left:
                fault = "left running: " + ", ".join(left)
            if fault:
                break
        if purges and not self.package_installed():
            self.installed_here = False
            self.purge_pulled()
            self.release_package_lock()
        seconds = time.monotonic() - began
        if fault:
            self.failures.append(shown)
            result = f"FAILED ({fault})"
        else:
            result = f"passed in {seconds:.0f} s" + (f"; {note}" if note else "")
        self.results.append((shown, result))
        print(f"run_readme: {result}", flush=True)

    def run_all(self):
        text = open(os.path.join(self.clone, "README.md"), encoding="utf-8").read()
        for language, line, lines in blocks(text):
            if language in ("sh", "bash", "shell"):
                for command in commands(lines):
                    self.run(command)
            elif language == "yaml" and re.search(r"^kind: Job", "\n".join(lines), re.M):
                shown = f"the Kubernetes Job of line {line}"
                self.results.append((shown, "not run: needs a Kubernetes cluster"))
        changed = subprocess.run(["git", "-C", self.clone, "-c", "safe.directory=*", "status",
                                  "--porcelain", "--untracked-files=no"],
                                 capture_output=True, text=True).stdout.strip()
        if changed:
            self.failures.append("the repository's files")
            self.results.append(("the repository's files after every command",
                                 "FAILED: changed: " + ", ".join(changed.split("\n"))))
        else:
            self.results.append(("the repository's files after every command",
                                 "as they were (docs/slump.png and docs/play.gif remade the same)"))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--keep", action="store_true")
    parser.add_argument("--nice", type=int, default=0,
                        help="run the commands that do not play on the real clock this much "
                             "nicer (the test command runs this beside its other steps)")
    args = parser.parse_args()
    runner = Runner(args.keep, args.nice)

    def interrupted(number, _):
        raise SystemExit(128 + number)

    for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(number, interrupted)
    began = time.monotonic()
    try:
        runner.set_up()
        runner.run_all()
    finally:
        runner.tear_down()
    print(f"\n== the README's commands, {time.monotonic() - began:.0f} s in all")
    for command, result in runner.results:
        print(f"  {command}\n      {result}")
    passed = sum(1 for _, r in runner.results if r.startswith(("passed", "as they were")))
    skipped = sum(1 for _, r in runner.results if r.startswith("not run"))
    print(f"{passed} passed, {len(runner.failures)} failed, {skipped} skipped")
    return 1 if runner.failures else 0


if __name__ == "__main__":
    sys.exit(main())
