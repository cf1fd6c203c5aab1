#!/usr/bin/env python3
"""The terminal's settings given back: the real program in a terminal this script holds (a pty),
every byte it writes recorded and played through a model of the terminal's state (its private
and ANSI modes, xterm's key modifier resources, the kitty keyboard protocol's stacks, one for
each screen, the keypad, the character sets, the attributes, the scroll margins, the cursor's
shape, the title and the palette). A small job-control shell between the two stops and continues
the program as a shell would. While counting, the settings the program asks for must be in
effect on the screen it shows; wherever the terminal is handed back (at each ending, and while
suspended by Ctrl-Z) every setting must be as the terminal had it, and the line discipline's
modes as they were.
  terminal_modes_e2e.py <vestrel-quadrin binary> <work directory> [only the runs named so]
"""

import fcntl
import os
import pty
import re
import resource
import select
import signal
import struct
import sys
import termios
import time

COLUMNS, LINES = 100, 31
PATIENCE_S = float(os.environ.get("VQ_TEST_PATIENCE_S", "60"))
# The shell's reports, in a string type the model skips.
MARK = re.compile(rb"\x1b_vq-shell;([a-z]+);(-?\d+);(\d)\x1b\\")

ALTERNATE_MODES = {47, 1047, 1049}


class Terminal:
    """What a terminal keeps of the bytes it is sent."""

    def __init__(self, dec_on, ansi_on):
        self.dec_on, self.ansi_on = dec_on, ansi_on
        self.dec = {}
        self.ansi = {}
        self.modifier_keys = {}
        self.kitty = {False: [], True: []}
        self.alternate = False
        self.keypad = False
        self.charsets = {}
        self.shifted = False
        self.attributes = {}
        self.margins = False
        self.cursor_style = 0
        self.console_cursor = 0
        self.title_changed = False
        self.titles = []
        self.palette = set()

    def left_changed(self):
        """The settings not as the terminal had them."""
        changed = []
        for mode, on in sorted(self.dec.items()):
            if on != (mode in self.dec_on):
                changed.append(f"private mode {mode} {'set' if on else 'reset'}")
        changed += [f"ANSI mode {m} {'set' if on else 'reset'}"
                    for m, on in sorted(self.ansi.items()) if on != (m in self.ansi_on)]
        changed += [f"xterm key modifier resource {r} = {v}"
                    for r, v in sorted(self.modifier_keys.items())]
        for screen, stack in self.kitty.items():
            if stack:
                where = "alternate" if screen else "main"
                changed.append(f"kitty keyboard flags {stack} left on the {where} screen")
        if self.alternate:
            changed.append("the alternate screen")
        if self.keypad:
            changed.append("application keypad")
        # G1 is the line drawing set wherever terminfo's enacs says so; only G0 is shown.
        if self.charsets.get(0, "B") != "B":
            changed.append(f"character set G0 = {self.charsets[0]!r}")
        if self.shifted:
            changed.append("shifted out to G1")
        if self.attributes:
            changed.append(f"attributes {sorted(self.attributes)}")
        if self.margins:
            changed.append("scroll margins")
        if self.cursor_style:
            changed.append(f"cursor style {self.cursor_style}")
        if self.console_cursor:
            changed.append(f"console cursor shape {self.console_cursor}")
        if self.title_changed:
            changed.append("the title")
        if self.titles:
            changed.append(f"{len(self.titles)} titles left on the title stack")
        if self.palette:
            changed.append(f"palette colours {sorted(self.palette)}")
        return changed

    def feed(self, data):
        i = 0
        while i < len(data):
            byte = data[i]
            if byte == 0x0E:
                self.shifted = True
            elif byte == 0x0F:
                self.shifted = False
            if byte != 0x1B or i + 1 >= len(data):
                i += 1
                continue
            kind = data[i + 1]
            if kind == 0x1B:
                # An escape cut short by another (output thrown away under it).
                i += 1
            elif kind == ord("["):
                m = re.compile(rb"\x1b\[([<=>?]?)([0-9;:]*)([ -/]*)([@-~])").match(data, i)
                if m is None:
                    i += 2
                    continue
                self.csi(m.group(1).decode(), m.group(2).decode(), m.group(3).decode(),
                         m.group(4).decode())
                i = m.end()
            elif kind == ord("]"):
                m = re.compile(rb"\x1b\](.*?)(\x07|\x1b\\)", re.S).match(data, i)
                if m is None:
                    i += 2
                    continue
                self.osc(m.group(1).decode("latin-1"))
                i = m.end()
            elif kind in b"P_^X":
                end = data.find(b"\x1b\\", i + 2)
                i = len(data) if end < 0 else end + 2
            elif kind in b"()*+" and i + 2 < len(data):
                self.charsets[b"()*+".index(kind)] = chr(data[i + 2])
                i += 3
            elif kind in b"=>":
                self.keypad = kind == ord("=")
                i += 2
            elif kind == ord("c"):
                self.__init__(self.dec_on, self.ansi_on)
                i += 2
            else:
                i += 2

    def csi(self, prefix, text, intermediate, final):
        params = [int(p.split(":")[0]) if p.split(":")[0] else 0 for p in text.split(";")]
        given = text != ""
        if prefix == "?" and final in "hl":
            for mode in params:
                self.dec[mode] = final == "h"
                if mode in ALTERNATE_MODES:
                    self.alternate = final == "h"
        elif prefix == "" and intermediate == "" and final in "hl":
            for mode in params:
                self.ansi[mode] = final == "h"
        elif prefix == ">" and final == "m":
            if len(params) > 1:
                self.modifier_keys[params[0]] = params[1]
            else:
                self.modifier_keys.pop(params[0] if given else 0, None)
        elif prefix == ">" and final == "n":
            self.modifier_keys[params[0] if given else 0] = "disabled"
        elif prefix == ">" and final == "u":
            self.kitty[self.alternate].append(params[0] if given else 0)
        elif prefix == "<" and final == "u":
            stack = self.kitty[self.alternate]
            del stack[max(0, len(stack) - (params[0] if given and params[0] else 1)):]
        elif prefix == "=" and final == "u":
            stack = self.kitty[self.alternate]
            if stack:
                stack[-1] = params[0]
            else:
                stack.append(params[0])
        elif prefix == "?" and final == "c":
            self.console_cursor = params[0] if given else 0
        elif prefix == "" and intermediate == "" and final == "m":
            self.sgr(params if given else [0])
        elif prefix == "" and intermediate == "" and final == "r":
            self.margins = given and params not in ([0], [1, LINES], [1, 0], [0, 0])
        elif intermediate == " " and final == "q":
            self.cursor_style = params[0] if given else 0
        elif intermediate == "!" and final == "p":
            raise AssertionError("a soft reset (DECSTR) hides what the program changed")
        elif prefix == "" and final == "t" and params[0] in (22, 23):
            if params[0] == 22:
                self.titles.append(self.title_changed)
            elif self.titles:
                self.title_changed = self.titles.pop()

    def sgr(self, params):
        on = {1: "bold", 2: "dim", 3: "italic", 4: "underline", 5: "blink", 7: "reverse",
              8: "invisible", 9: "crossed"}
        off = {21: ["bold"], 22: ["bold", "dim"], 23: ["italic"], 24: ["underline"],
               25: ["blink"], 27: ["reverse"], 28: ["invisible"], 29: ["crossed"],
               39: ["foreground"], 49: ["background"]}
        i = 0
        while i < len(params):
            p = params[i]
            if p == 0:
                self.attributes.clear()
            elif p in on:
                self.attributes[on[p]] = True
            elif p in off:
                for name in off[p]:
                    self.attributes.pop(name, None)
            elif 30 <= p <= 37 or 90 <= p <= 97:
                self.attributes["foreground"] = p
            elif 40 <= p <= 47 or 100 <= p <= 107:
                self.attributes["background"] = p
            elif p in (38, 48):
                self.attributes["foreground" if p == 38 else "background"] = params[i:i + 3]
                i += 2 if i + 1 < len(params) and params[i + 1] == 5 else 4
            i += 1

    def osc(self, text):
        number, _, rest = text.partition(";")
        if number in ("0", "1", "2"):
            self.title_changed = True
        elif number == "4":
            self.palette.update(rest.split(";")[0::2])
        elif number == "104":
            if rest:
                self.palette.difference_update(rest.split(";"))
            else:
                self.palette.clear()
        elif number in ("10", "11", "12", "17", "19"):
            self.palette.add("dynamic " + number)
        elif number in ("110", "111", "112", "117", "119"):
            self.palette.discard("dynamic " + number[1:])


def shell(argv, resume_fd, stderr_path):
    """The session's leader, with job control: the program in a foreground process group of its
    own; each stop and the ending reported on the terminal, with whether the line discipline's
    modes are as before, after the program's own output."""
    fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", LINES, COLUMNS, 0, 0))
    signal.signal(signal.SIGTTOU, signal.SIG_IGN)
    found = termios.tcgetattr(0)
    pid = os.fork()
    if pid == 0:
        os.setpgid(0, 0)
        os.tcsetpgrp(0, os.getpid())
        for s in (signal.SIGTTOU, signal.SIGPIPE, signal.SIGXFSZ, signal.SIGINT):
            signal.signal(s, signal.SIG_DFL)
        resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
        fd = os.open(stderr_path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
        os.dup2(fd, 2)
        os.execv(argv[0], argv)
    try:
        os.setpgid(pid, pid)
    except OSError:
        pass
    while True:
        _, status = os.waitpid(pid, os.WUNTRACED)
        os.tcsetpgrp(0, os.getpgrp())
        same = int(termios.tcgetattr(0) == found)
        if os.WIFSTOPPED(status):
            os.write(1, b"\x1b_vq-shell;stopped;%d;%d\x1b\\" % (os.WSTOPSIG(status), same))
            os.read(resume_fd, 1)
            os.tcsetpgrp(0, pid)
            os.killpg(pid, signal.SIGCONT)
            continue
        code = os.waitstatus_to_exitcode(status)
        code = 128 - code if code < 0 else code
        os.write(1, b"\x1b_vq-shell;ended;%d;%d\x1b\\" % (code, same))
        os.read(resume_fd, 1)
        os._exit(0)


class Session:
    """The program in the recorded terminal; the terminal answers the program's queries as the
    kind of terminal it plays."""

    def __init__(self, program, term, kitty_keyboard, stderr_path):
        resume_r, self.resume_w = os.pipe()
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        env.update(TERM=term, LANG="C.UTF-8", SDL_AUDIODRIVER="none",
                   ASAN_OPTIONS="detect_leaks=0")
        for name in ("TMUX", "STY", "SSH_CONNECTION", "SSH_TTY"):
            env.pop(name, None)
        os.environ.clear()
        os.environ.update(env)
        pid, self.master = pty.fork()
        if pid == 0:
            os.close(self.resume_w)
            try:
                shell([program], resume_r, stderr_path)
            finally:
                os._exit(1)
        os.close(resume_r)
        self.shell_pid = pid
        self.kitty_keyboard = kitty_keyboard
        self.out = b""
        self.answered = {}

    def answer(self):
        # In the order asked: the attributes' answer comes last.
        answers = {b"\x1b[?u": b"\x1b[?0u"} if self.kitty_keyboard else {}
        answers[b"\x1b[c"] = b"\x1b[?62;22c"
        for query, reply in answers.items():
            asked = self.out.count(query)
            while self.answered.get(query, 0) < asked:
                os.write(self.master, reply)
                self.answered[query] = self.answered.get(query, 0) + 1

    def pump(self, timeout_s):
        ready, _, _ = select.select([self.master], [], [], timeout_s)
        if ready:
            try:
                data = os.read(self.master, 65536)
            except OSError:
                data = b""
            self.out += data
            self.answer()

    def wait_for(self, found, what, since=0, keys=None):
        """Pumps the output until found(output since `since`) holds; keys, if any, are typed
        again each second meanwhile, for a wait that may not have begun when they first came."""
        deadline = time.monotonic() + PATIENCE_S
        next_keys = 0.0
        while not found(self.out[since:]):
            now = time.monotonic()
            if now > deadline:
                raise AssertionError(f"timed out waiting for {what}")
            if keys is not None and now >= next_keys:
                os.write(self.master, keys)
                next_keys = now + 1.0
            self.pump(0.1)

    def mark(self, kind, since):
        match = None
        for m in MARK.finditer(self.out, since):
            if m.group(1).decode() == kind:
                match = m
                break
        return match

    def wait_mark(self, kind, since):
        self.wait_for(lambda _: self.mark(kind, since) is not None, f"the shell's '{kind}'")
        return self.mark(kind, since)

    def type(self, keys):
        os.write(self.master, keys)

    def resume(self):
        os.write(self.resume_w, b"r")

    def close(self):
        """Ends the session, the program with it should it still run."""
        for pid in os.popen(f"pgrep -P {self.shell_pid}").read().split():
            try:
                os.killpg(int(pid), signal.SIGKILL)
            except OSError:
                pass
        os.write(self.resume_w, b"rr")
        deadline = time.monotonic() + PATIENCE_S
        while time.monotonic() < deadline:
            if not select.select([self.master], [], [], 1)[0]:
                continue
            try:
                data = os.read(self.master, 65536)
            except OSError:
                break
            if not data:
                break
            self.out += data
        os.waitpid(self.shell_pid, 0)
        os.close(self.master)
        os.close(self.resume_w)


# Cells of the countdown screen (block elements or braille) or an image.
PICTURE = re.compile(rb"\xe2[\x96\xa0-\xa3]|\x1b_G|\x1bP")


def counting(session):
    # Backspace: any key leaves the title, and in the empty entry it means nothing.
    session.wait_for(lambda out: b"MINUTES" in out, "the minutes question", keys=b"\x7f")
    since = len(session.out)
    session.type(b"1\r")
    session.wait_for(lambda out: b"flashing" in out, "the flashing question", since)
    since = len(session.out)
    session.type(b"nn")
    session.wait_for(lambda out: b"BEGIN" in out, "the closing line", since)
    since = len(session.out)
    session.type(b" ")
    session.wait_for(lambda out: PICTURE.search(out), "the countdown screen", since)
    # The whole first picture, not its first bytes.
    session.wait_for(lambda out: len(PICTURE.findall(out)) > 20, "the countdown screen", since)


def played(data, expected):
    terminal = Terminal(expected["dec_on"], expected["ansi_on"])
    terminal.feed(MARK.sub(b"", data))
    return terminal


def in_effect(terminal, expected):
    """What of the settings the program asks for is missing while it shows its screen."""
    missing = []
    if expected["alternate"] and not terminal.alternate:
        missing.append("the alternate screen")
    if terminal.dec.get(25, True):
        missing.append("the cursor hidden")
    if expected["modify_other_keys"] and terminal.modifier_keys.get(4) != 2:
        missing.append("modifyOtherKeys 2")
    if expected["kitty"] and terminal.kitty[True] != [1]:
        missing.append(f"kitty flags [1] on the alternate screen, not {terminal.kitty[True]}")
    return missing


# What each terminal has on as it starts: autowrap and the cursor shown; in kitty the cursor's
# blink, and in tmux its mode 34 (the cursor not made more visible), as their terminfo's cnorm
# sets them. The Linux console has no alternate screen.
XTERM = {"dec_on": {7, 25}, "ansi_on": set(), "alternate": True, "modify_other_keys": True,
         "kitty": False}
def settle(session, expected, since):
    """What is still missing of the settings once they have had the time to come; they come
    with the picture, after it (the key reports once ncurses is back on the alternate screen),
    so only a failure waits."""
    try:
        session.wait_for(lambda _: not in_effect(played(session.out, expected), expected),
                         "the settings", since)
    except AssertionError:
        pass
    return in_effect(played(session.out, expected), expected)


TERMINALS = [
    # TERM, answers the kitty keyboard query, what it has and what the program asks of it
    ("xterm-256color", False, XTERM),
    ("xterm-kitty", True, XTERM | {"dec_on": {7, 12, 25}, "kitty": True}),
    ("tmux-256color", False, XTERM | {"ansi_on": {34}}),
    ("linux", False, XTERM | {"alternate": False, "modify_other_keys": False}),
]

# How the run ends: the key or signal, its exit code, and the stop that comes first, if any: the
# suspend key, whose stop must give the terminal back, or a SIGSTOP, which cannot.
ENDINGS = [
    ("ESC", 2, None),
    ("Ctrl-C", 130, None),
    ("SIGTERM", 143, None),
    ("SIGQUIT", 131, None),
    ("ESC", 2, "Ctrl-Z"),
    ("ESC", 2, "SIGSTOP"),
]


def run_name(term, ending, stop):
    return f"{term}, {stop + ', fg, ' if stop else ''}{ending}"


def program_pid(session):
    return int(os.popen(f"pgrep -P {session.shell_pid}").read().split()[0])


def one_run(program, work, term, kitty_keyboard, expected, ending, code, stop):
    name = run_name(term, ending, stop)
    stderr_path = os.path.join(work, re.sub(r"[^a-z0-9]+", "-", name.lower()) + ".stderr")
    session = Session(program, term, kitty_keyboard, stderr_path)
    problems = []
    try:
        counting(session)
        missing = settle(session, expected, 0)
        if missing:
            problems.append(f"while counting, not in effect: {', '.join(missing)}")
        if stop:
            if stop == "Ctrl-Z":
                session.type(b"\x1a")
            else:
                os.kill(program_pid(session), signal.SIGSTOP)
            stopped = session.wait_mark("stopped", 0)
            left = played(session.out[:stopped.start()], expected).left_changed()
            if stop == "Ctrl-Z" and left:
                problems.append(f"suspended: left changed: {', '.join(left)}")
            if stop == "Ctrl-Z" and stopped.group(3) != b"1":
                problems.append("suspended: the line discipline's modes changed")
            since = len(session.out)
            session.resume()
            session.wait_for(lambda out: len(PICTURE.findall(out)) > 20,
                             "the countdown screen again", since)
            missing = settle(session, expected, since)
            if missing:
                problems.append(f"after fg, not in effect: {', '.join(missing)}")
        if ending == "ESC":
            session.type(b"\x1b")
        elif ending == "Ctrl-C":
            session.type(b"\x03")
        else:
            os.kill(program_pid(session), getattr(signal, ending))
        ended = session.wait_mark("ended", 0)
        if int(ended.group(2)) != code:
            problems.append(f"exit code {int(ended.group(2))}, not {code}")
        left = played(session.out[:ended.start()], expected).left_changed()
        if left:
            problems.append(f"at the end: left changed: {', '.join(left)}")
        if ended.group(3) != b"1":
            problems.append("at the end: the line discipline's modes changed")
    except AssertionError as e:
        problems.append(str(e))
    finally:
        session.close()
        with open(stderr_path + ".out", "wb") as f:
            f.write(session.out)
    for p in problems:
        print(f"FAIL: {name}: {p}")
    if not problems:
        print(f"ok: {name}: exit code {code}, everything given back")
    return not problems


def main():
    program, work = os.path.realpath(sys.argv[1]), sys.argv[2]
    only = sys.argv[3] if len(sys.argv) > 3 else ""
    os.makedirs(work, exist_ok=True)
    results = [one_run(program, work, term, kitty, expected, ending, code, stop)
               for term, kitty, expected in TERMINALS
               for ending, code, stop in ENDINGS
               if only in run_name(term, ending, stop)]
    print(f"terminal modes: {len(results)} checks, {results.count(False)} failed")
    return 0 if all(results) else 1


if __name__ == "__main__":
    sys.exit(main())
