#!/usr/bin/env python3
"""The editor in a terminal: a tmux pane of 80 x 50 against the script driver's dump.

  terminal_test.py EDITOR

The editor runs with NOTEWRIGHT_FRONTEND=terminal in a pane of a tmux server of its own; keys
go in with send-keys and the pane's text must come to equal the driver's `screen` dump after
the same keys. A resize to 70 x 40 shows the message, and back at 80 x 50 the page is whole
again. SIGTERM and SIGSEGV leave the terminal as it was (no alternate screen, cursor shown,
the modes stty reports as before), and a start-up failure leaves its message there.
Every wait is bounded. Exit status 77 (a skip) without tmux.
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

# Keys as the script driver names them, and as tmux does.
# Past the splash, the main menu, two entries down: a lone Esc and the arrows.
KEYS = [("Space", "Space"), ("Esc", "Escape"), ("Down", "Down"), ("Down", "Down")]
WAIT_S = 20


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


class Tmux:
    def __init__(self, work, name="tmux"):
        # A server a run: one started on the socket of one just killed may find it half gone.
        self.socket = os.path.join(work, name + ".sock")
        self.env = dict(os.environ, TMUX_TMPDIR=work)
        self.env.pop("TMUX", None)

    def run(self, *arguments, check=True):
        result = subprocess.run(["tmux", "-S", self.socket, "-f", "/dev/null", *arguments],
                                capture_output=True, text=True, env=self.env, timeout=10)
        if check and result.returncode != 0:
            fail("tmux %s: %s" % (" ".join(arguments), result.stderr.strip()))
        return result.stdout

    def capture(self, colours=False):
        return self.run("capture-pane", "-p", *(["-e"] if colours else []), "-t", "t")

    def value(self, name):
        return self.run("display-message", "-p", "-t", "t", "#{%s}" % name).strip()

    def stop(self):
        self.run("kill-server", check=False)


def lines(text):
    return [line.rstrip() for line in text.rstrip("\n").split("\n")]


def wait_for(what, condition, tmux):
    deadline = time.monotonic() + WAIT_S
    while time.monotonic() < deadline:
        if condition():
            return
        time.sleep(0.1)
    fail("%s within %d s; the pane shows:\n%s" % (what, WAIT_S, tmux.capture()))


def settled(tmux):
    """No change for half a second: the screen a key leads to is drawn whole (the splash, for
    one, fades out over several frames)."""
    before = tmux.capture(colours=True)
    time.sleep(0.5)
    return tmux.capture(colours=True) == before


def driver_dump(editor, work, environment):
    script = os.path.join(work, "script.txt")
    dump = os.path.join(work, "dump.txt")
    with open(script, "w") as out:
        for name, _ in KEYS:
            out.write("key %s\n" % name)
        out.write("screen\n")
    env = dict(environment, NOTEWRIGHT_DRIVE=script, NOTEWRIGHT_DRIVE_OUT=dump)
    run = subprocess.run([editor, "/MIDI330"], env=env, capture_output=True, text=True,
                         timeout=60, cwd=work)
    if run.returncode != 0:
        fail("the driven run ended with %d: %s" % (run.returncode, run.stderr))
    with open(dump, encoding="utf-8") as text:
        page = text.read().split("\n")[:50]
    return [line.rstrip() for line in page]


def child_of(pid):
    """The process whose parent is `pid` (the editor the pane's shell waits for), or None."""
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if int(fields[1]) == pid:
            return int(entry)
    return None


def start_editor(tmux, editor, work, environment):
    """The editor in a new pane, under a shell that stays to say how it ended: a pane whose
    process dies by a signal is marked dead by tmux, which hides the cursor for its notice."""
    pid_file = os.path.join(work, "shell.pid")
    if os.path.exists(pid_file):
        os.unlink(pid_file)
    variables = " ".join("%s='%s'" % item for item in sorted(environment.items())
                         if item[0].startswith(("NOTEWRIGHT_", "SDL_", "XDG_", "JACK_")))
    command = ("cd '%s' && echo $$ > '%s' && stty -g > tty.before && env TERM=xterm-256color COLORTERM=truecolor "
               "NOTEWRIGHT_FRONTEND=terminal %s '%s' /MIDI330; echo \"ended $?\"; stty -g > tty.after; sleep 60" %
               (work, pid_file, variables, editor))
    tmux.run("new-session", "-d", "-s", "t", "-x", "80", "-y", "50", "sh", "-c", command)
    deadline = time.monotonic() + WAIT_S
    while True:
        if time.monotonic() > deadline:
            fail("the editor did not start")
        if os.path.exists(pid_file) and open(pid_file).read().strip():
            pid = child_of(int(open(pid_file).read()))
            if pid is not None:
                return pid
        time.sleep(0.05)


def main():
    editor = sys.argv[1]
    if shutil.which("tmux") is None:
        print("SKIP: needs tmux")
        return 77
    work = tempfile.mkdtemp(prefix="notewright-terminal-")
    environment = dict(os.environ, XDG_STATE_HOME=os.path.join(work, "state"),
                       SDL_AUDIODRIVER="dummy")
    environment.pop("NOTEWRIGHT_DRIVE", None)
    tmux = Tmux(work)
    try:
        expected = driver_dump(editor, work, environment)
        pid = start_editor(tmux, editor, work, environment)
        wait_for("the splash in half blocks", lambda: "\u2580" * 20 in tmux.capture(), tmux)
        if tmux.value("alternate_on") != "1" or tmux.value("cursor_flag") != "0":
            fail("the editor does not draw on the alternate screen")
        for _, key in KEYS:
            before = tmux.capture(colours=True)
            tmux.run("send-keys", "-t", "t", key)
            # Each key once the last one's screen is up, as a user types (a move of the
            # highlight changes colours alone).
            wait_for("the screen to answer " + key,
                     lambda: tmux.capture(colours=True) != before, tmux)
            wait_for("the screen to settle after " + key, lambda: settled(tmux), tmux)
        wait_for("the driver's screen", lambda: lines(tmux.capture()) == expected, tmux)
        print("the pane shows the driver's dump after %s" % " ".join(k for k, _ in KEYS))

        tmux.run("resize-window", "-t", "t", "-x", "70", "-y", "40")
        message = "needs a terminal of 80 x 50"
        wait_for("the too-small message", lambda: message in tmux.capture(), tmux)
        shown = lines(tmux.capture())
        row = next(i for i, line in enumerate(shown) if message in line)
        if not 15 <= row <= 22 or not shown[row].startswith(" "):
            fail("the message is not centred: row %d: %r" % (row, shown[row]))
        if "MusicParts" in tmux.capture():
            fail("the page shows beside the message")
        tmux.run("resize-window", "-t", "t", "-x", "80", "-y", "50")
        wait_for("the whole page after the resize", lambda: lines(tmux.capture()) == expected,
                 tmux)
        print("70 x 40 shows the message; back at 80 x 50 the page is whole")

        # A stop from outside gives the terminal back until the process continues; then the
        # page is drawn again whole.
        os.kill(pid, signal.SIGTSTP)
        wait_for("the user's screen back on a stop",
                 lambda: tmux.value("alternate_on") == "0" and tmux.value("cursor_flag") == "1",
                 tmux)
        os.kill(pid, signal.SIGCONT)
        wait_for("the alternate screen again", lambda: tmux.value("alternate_on") == "1", tmux)
        wait_for("the whole page after the stop", lambda: lines(tmux.capture()) == expected,
                 tmux)
        print("a stop gives the terminal back; continuing draws the page again")

        # How each ends, and the status the shell sees: 128 + the signal, the crash raised again
        # as it came after the terminal was given back.
        for name, status in (("SIGTERM", 143), ("SIGSEGV", 139)):
            if name == "SIGSEGV":
                tmux.stop()
                tmux = Tmux(work, name)
                pid = start_editor(tmux, editor, work, environment)
                wait_for("the splash", lambda: "\u2580" * 20 in tmux.capture(), tmux)
            os.kill(pid, getattr(signal, name))
            ended = "ended %d" % status
            # Under a sanitizer the crash is its report and its own end (an abort, or its exit
            # status), after the terminal was given back all the same.
            def has_ended():
                shown = tmux.capture()
                if ended in shown:
                    return True
                return (name == "SIGSEGV" and "Sanitizer" in shown and
                        ("ended 134" in shown or "ended 1\n" in shown + "\n"))
            wait_for("the editor to end on " + name, has_ended, tmux)
            if tmux.value("alternate_on") != "0" or tmux.value("cursor_flag") != "1":
                fail("after %s the terminal is left with alternate screen %s, cursor %s" %
                     (name, tmux.value("alternate_on"), tmux.value("cursor_flag")))
            after = os.path.join(work, "tty.after")
            wait_for("the terminal's modes read", lambda: os.path.exists(after) and
                     open(after).read().endswith("\n"), tmux)
            if open(after).read() != open(os.path.join(work, "tty.before")).read():
                fail("after %s the terminal's modes differ from before (stty -g)" % name)
            os.unlink(after)
            print("after %s: the user's screen is back, the cursor shown, the modes as before" %
                  name)

        # A start-up failure ends the run at once, and its message stays in the user's
        # terminal, as it stays in standard output beside a window.
        tmux.stop()
        tmux = Tmux(work, "failure")
        start_editor(tmux, editor, work, dict(environment, NOTEWRIGHT_MIDI_OUT="none"))
        # The MPU-401 is looked for past the splash.
        wait_for("the splash", lambda: "\u2580" * 20 in tmux.capture(), tmux)
        tmux.run("send-keys", "-t", "t", "Space")
        wait_for("the failed start to end", lambda: "ended 1" in tmux.capture(), tmux)
        shown = tmux.capture()
        if "Error while initializing MPU401!" not in shown or tmux.value("alternate_on") != "0":
            fail("the start-up failure's message is not left in the terminal:\n" + shown)
        print("a start-up failure leaves its message in the terminal")
        return 0
    finally:
        tmux.stop()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
