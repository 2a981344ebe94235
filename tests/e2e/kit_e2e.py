#!/usr/bin/python3
"""End-to-end scenarios of the kit: the real Korvane and test binaries in a real X server (Xvfb, no
window manager), driven by xdotool as a person drives them and read over AT-SPI as a screen reader
reads them.

Usage: kit_e2e.py --bin DIR --output DIR SCENARIO
"""

import argparse
import json
import os
import pty
import re
import shlex
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import time
import traceback
import warnings

warnings.simplefilter("ignore", DeprecationWarning)  # libatspi 2.46 marks the Action calls deprecated

TIMEOUT = 15.0
# A whole scenario ends well within CTest's limit, so its own clean-up always runs.
SCENARIO_LIMIT = 60  # CTest allows 75


class Failure(Exception):
    pass


def wait_for(what, probe, timeout=TIMEOUT, interval=0.02):
    """Polls probe() until it returns something true, and returns that."""
    deadline = time.monotonic() + timeout
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure(f"timed out waiting for {what}")
        time.sleep(interval)


QT_MESSAGE_MARK = "[qt] "


class Desktop:
    """One X server, one session bus with its accessibility bus, and the programs started on them."""

    def __init__(self, bin_dir, home):
        self.bin_dir = bin_dir
        self.home = home
        self.processes = []  # every process started here, each the leader of its own group
        self.terminals = []  # the master ends of pseudo-terminals given to programs started here
        read_fd, write_fd = os.pipe()
        self.xvfb = self._spawn(["Xvfb", "-displayfd", str(write_fd), "-noreset", "-nolisten", "tcp",
                                 "-screen", "0", "1280x1024x24"], pass_fds=(write_fd,),
                                stderr=subprocess.DEVNULL)  # it reports every display it finds taken
        os.close(write_fd)
        with os.fdopen(read_fd) as display_pipe:
            number = display_pipe.readline().strip()
        if not number:
            raise Failure("Xvfb did not start")
        self.display = ":" + number
        for folder in ("config", "runtime", "cache", "data"):
            os.makedirs(os.path.join(home, folder), mode=0o700, exist_ok=True)
        self.env = dict(os.environ,
                        DISPLAY=self.display, LANG="C.UTF-8", LC_ALL="C.UTF-8",
                        XDG_CONFIG_HOME=os.path.join(home, "config"),
                        XDG_RUNTIME_DIR=os.path.join(home, "runtime"),
                        XDG_CACHE_HOME=os.path.join(home, "cache"),
                        XDG_DATA_HOME=os.path.join(home, "data"),
                        HOME=home)
        for variable in ("AT_SPI_BUS_ADDRESS", "QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "SESSION_MANAGER"):
            self.env.pop(variable, None)
        # xdotool types Cyrillic only with a Russian group in the layout.
        subprocess.run(["setxkbmap", "-display", self.display, "-layout", "us,ru"], env=self.env, check=True)
        # The bus and the accessibility services it starts live in this desktop's own runtime folder.
        bus = self._spawn(["dbus-daemon", "--session", "--nofork", "--print-address=1"], env=self.env,
                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().strip()
        # Starts the accessibility bus; programs and this script find it through the session bus.
        subprocess.run(["dbus-send", "--session", "--dest=org.a11y.Bus", "--print-reply", "/org/a11y/bus",
                        "org.a11y.Bus.GetAddress"], env=self.env, check=True, stdout=subprocess.DEVNULL)
        os.environ.update({k: self.env[k] for k in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS")})
        import gi
        gi.require_version("Atspi", "2.0")
        from gi.repository import Atspi
        self.Atspi = Atspi

    def _spawn(self, argv, terminal=False, **kwargs):
        # Without a terminal, as a file manager starts a program; with one, a pseudo-terminal on its
        # input, as a shell does.
        stdin = subprocess.DEVNULL
        if terminal:
            master, stdin = pty.openpty()
            self.terminals.append(master)
        process = subprocess.Popen(argv, start_new_session=True, stdin=stdin, **kwargs)
        if terminal:
            os.close(stdin)
        self.processes.append(process)
        return process

    def start(self, program, folder, *args, env=None, terminal=False):
        """Starts a program of the kit's bin folder, with arguments."""
        return self.run([os.path.join(self.bin_dir, program), *args], folder, env=env, terminal=terminal)

    def run(self, argv, folder, env=None, terminal=False):
        # Qt's own messages (the platform's, the accessibility bridge's) are marked, so that a check
        # of what a program itself printed can tell them apart.
        suppressions = os.path.join(os.path.dirname(os.path.abspath(__file__)), "lsan-suppressions.txt")
        env = dict(self.env, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb",
                   QT_MESSAGE_PATTERN=QT_MESSAGE_MARK + "%{if-category}%{category}: %{endif}%{message}",
                   LSAN_OPTIONS=f"suppressions={suppressions}", **(env or {}))
        return self._spawn(argv, terminal=terminal, cwd=folder, env=env, stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE)

    def screenshot(self, path):
        xwd = subprocess.run(["xwd", "-root", "-silent", "-display", self.display], capture_output=True)
        subprocess.run(["convert", "xwd:-", path], input=xwd.stdout, check=False)

    def close(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                try:
                    os.killpg(process.pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass
        for process in reversed(self.processes):
            try:
                process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait()
            for stream in (process.stdout, process.stderr):
                if stream:
                    stream.close()

    # --- input, as a person gives it -------------------------------------------------------------

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *args], env=self.env, check=True, capture_output=True,
                              text=True).stdout

    def window(self, title):
        def find():
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{title}$"],
                                   env=self.env, capture_output=True, text=True).stdout.split()
            return found[0] if found else None
        return wait_for(f"window {title!r}", find)

    def focus(self, window):
        self.xdotool("windowfocus", "--sync", window)

    def key(self, *keys):
        self.xdotool("key", "--clearmodifiers", *keys)

    def type(self, text):
        self.xdotool("type", "--delay", "8", text)

    def click(self, node):
        # A person clicks a control once it is there and enabled.
        wait_for(f"{node.get_name()!r} to be enabled", lambda: self.showing(node) and self.enabled(node))
        x, y = self.centre(node)
        self.xdotool("mousemove", str(x), str(y), "click", "1")

    # --- output, as a screen reader gets it --------------------------------------------------------

    def application(self, name):
        Atspi = self.Atspi

        def find():
            desktop = Atspi.get_desktop(0)
            for i in range(desktop.get_child_count()):
                app = desktop.get_child_at_index(i)
                if app is not None and app.get_name() == name:
                    app.set_cache_mask(Atspi.Cache.NONE)
                    return app
            return None
        return wait_for(f"application {name!r} on the accessibility bus", find)

    def nodes(self, root):
        stack = [root]
        while stack:
            node = stack.pop()
            if node is None:
                continue
            yield node
            try:
                count = node.get_child_count()
            except Exception:
                continue
            stack.extend(node.get_child_at_index(i) for i in reversed(range(count)))

    def find(self, root, role=None, name=None, showing=True, timeout=TIMEOUT):
        """The first node of the role whose name is `name` (or satisfies it, when callable)."""
        def match(node):
            try:
                if role and node.get_role_name() != role:
                    return False
                node_name = node.get_name()
                if callable(name):
                    if not name(node_name):
                        return False
                elif name is not None and node_name != name:
                    return False
                return not showing or self.showing(node)
            except Exception:
                return False

        def probe():
            root.clear_cache()
            return next((n for n in self.nodes(root) if match(n)), None)
        return wait_for(f"{role or 'node'} named {name!r}", probe, timeout=timeout)

    def enabled(self, node):
        return node.get_state_set().contains(self.Atspi.StateType.ENABLED)

    def showing(self, node):
        return node.get_state_set().contains(self.Atspi.StateType.SHOWING)

    def text(self, node):
        Atspi = self.Atspi
        return Atspi.Text.get_text(node, 0, Atspi.Text.get_character_count(node))

    def centre(self, node):
        box = self.Atspi.Component.get_extents(node, self.Atspi.CoordType.SCREEN)
        return box.x + box.width // 2, box.y + box.height // 2

    def listen(self, *event_types):
        """A list that fills with (event type, source name, detail1) as the accessibility bus sends
        those events; they arrive while pump() runs."""
        from gi.repository import GLib
        self.GLib = GLib
        events = []

        def on_event(event):
            try:
                events.append((event.type, event.source.get_name(), event.detail1))
            except Exception:
                events.append((event.type, None, event.detail1))
        listener = self.Atspi.EventListener.new(on_event)
        for event_type in event_types:
            listener.register(event_type)
        self._listeners = getattr(self, "_listeners", []) + [listener]  # kept alive while listening
        return events

    def pump(self, until, what, timeout=TIMEOUT):
        """Delivers accessibility events until until() holds."""
        def probe():
            while self.GLib.MainContext.default().iteration(False):
                pass
            return until()
        return wait_for(what, probe, timeout=timeout, interval=0.01)

    def press(self, node):
        Atspi = self.Atspi
        names = [Atspi.Action.get_action_name(node, i) for i in range(Atspi.Action.get_n_actions(node))]
        if "Press" not in names:
            raise Failure(f"{node.get_name()!r} has no press action, only {names}")
        Atspi.Action.do_action(node, names.index("Press"))


# --- test files, written from the record layout ----------------------------------------------------

def short_string(text, capacity):
    data = text.encode("cp1251")[:capacity]
    return bytes([len(data)]) + data + bytes(capacity - len(data))


def record(total, ask_count, question, answers, correct):
    import struct
    body = struct.pack("<ii", total, ask_count) + short_string(question, 255)
    body += b"".join(short_string(a, 128) for a in answers)
    return body + bytes([correct, 0, 0, 0])


def right_answer(k):
    return (k - 1) % 4 + 1


def numbered_test(total, ask_count, second_line=None):
    """Question k reads "Вопрос k" (and, with second_line, a line break and second_line(k)), its answers
    "Ответ k.1".."Ответ k.4"; the right one is right_answer(k)."""
    def question(k):
        return f"Вопрос {k}" + (f"\n{second_line(k)}" if second_line else "")
    return b"".join(record(total, ask_count, question(k), [f"Ответ {k}.{n}" for n in range(1, 5)],
                           right_answer(k)) for k in range(1, total + 1))


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def ended(process, timeout=TIMEOUT):
    try:
        return process.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        raise Failure(f"process {process.pid} did not end")


# --- scenarios -------------------------------------------------------------------------------------

def check(condition, message):
    if not condition:
        raise Failure(message)


def editor_set(d, app, field, value):
    d.click(d.find(app, "spin button", field))
    d.key("ctrl+a")
    d.type(str(value))


def file_dialog(d, app, path):
    """Answers the open or save dialog that is showing with `path`."""
    dialog = d.find(app, "dialog")
    d.focus(d.window(dialog.get_name()))
    d.key("ctrl+a")
    d.type(path)
    d.key("Return")
    wait_for("the dialog to close", lambda: not d.showing(dialog))


def open_through_menu(d, app, editor_window, path):
    d.click(d.find(app, "menu item", "File"))
    d.click(d.find(app, "menu item", "Open"))
    file_dialog(d, app, path)
    d.focus(editor_window)


def memo_text(d, app):
    return d.text(d.find(app, "text"))


def question_on_screen(d, app):
    found = wait_for("a question in the memo", lambda: re.match(r"Вопрос (\d+)", memo_text(d, app)))
    return int(found.group(1))


def answer(d, app, k, n):
    return d.find(app, "push button", f"Ответ {k}.{n}")


def scenario_author_and_take(d, folder):
    editor = d.start("Korvane", folder)
    app = d.application("Korvane")
    window = d.window("Korvane")
    d.focus(window)
    editor_set(d, app, "задать вопросов", 2)
    editor_set(d, app, "всего вопросов", 4)
    d.click(d.find(app, "push button", "Пр. Кол-во"))
    for k in range(1, 5):
        editor_set(d, app, "номер вопроса", k)
        d.click(d.find(app, "push button", "Перейти"))
        d.find(app, "label", f"Текущий: {k}")
        d.find(app, "label", "Всего: 2/4")
        d.click(d.find(app, "text", "вопрос"))
        d.key("ctrl+a")
        d.type(f"Вопрос {k}")
        d.key("Return")
        d.type("вторая строка")
        for n in range(1, 5):
            d.click(d.find(app, "text", f"ответ {n}"))
            d.key("ctrl+a")
            d.type(f"Ответ {k}.{n}")
        # Named by the answer it marks, as just typed.
        d.click(d.find(app, "radio button", f"правильный ответ {right_answer(k)}: Ответ {k}.{right_answer(k)}"))
        d.click(d.find(app, "push button", "Принять"))
    d.key("ctrl+s")
    target = os.path.join(folder, "test.tst")
    file_dialog(d, app, target)
    wait_for("the saved test", lambda: os.path.exists(target) and os.path.getsize(target) == 4 * 784)
    expected = b"".join(record(4, 2, f"Вопрос {k}\r\nвторая строка", [f"Ответ {k}.{n}" for n in range(1, 5)],
                               right_answer(k)) for k in range(1, 5))
    check(read(target) == expected, "the saved file is not the authored test")
    check(d.find(app, "status bar").get_name() == "Сохранено в «test.tst»: 4 вопроса",
          "the status bar does not say what was saved")
    d.focus(window)
    d.key("Escape")
    check(ended(editor) == 0, "the editor did not end cleanly on Esc")

    runner = d.start("test", folder)
    app = d.application("test")
    d.focus(d.window("Test"))
    d.click(d.find(app, "push button", "Начать"))
    k = question_on_screen(d, app)
    check(memo_text(d, app) == f"Вопрос {k}\nвторая строка", "the question shows without its second line")
    d.find(app, "label", "Кол-во вопросов: 2/4")
    d.click(answer(d, app, k, right_answer(k)))
    d.find(app, "label", "Правильно!")
    d.find(app, "label", "Ответов:1")
    d.find(app, "label", "Правильных: 1/2")
    second = wait_for("the second question", lambda: question_on_screen(d, app) != k and question_on_screen(d, app))
    d.click(answer(d, app, second, right_answer(second) % 4 + 1))
    wait_for("the grade", lambda: memo_text(d, app) == "END!!!!!!!!!   Оценка: 2")
    d.find(app, "label", "Не правильно!")
    d.find(app, "label", "Ответов:2")
    d.find(app, "label", "Правильных: 1/2")
    answers = [n for n in d.nodes(app) if n.get_role_name() == "push button" and n.get_name().startswith("Ответ")]
    check(len(answers) == 4 and not any(d.showing(n) for n in answers), "the answers still show after the end")
    d.click(d.find(app, "push button", "Закрыть"))
    check(ended(runner) == 0, "the runner did not end cleanly on Закрыть")


def needed_libraries(binary):
    dynamic = subprocess.run(["readelf", "--dynamic", binary], capture_output=True, text=True, check=True).stdout
    return re.findall(r"\(NEEDED\)\s+Shared library: \[([^]]+)\]", dynamic)


def scenario_runner_refuses(d, folder):
    # The last case also has a library under each name the runner needs beside its test: the runner
    # must load none of them.
    for name, data in (("refused", numbered_test(4, 3)), ("missing", None), ("planted", numbered_test(4, 3))):
        case = os.path.join(folder, name)
        os.mkdir(case)
        if data is not None:
            write(os.path.join(case, "test.tst"), data)
        if name == "planted":
            check(PLANTED_LIBRARY, "no --planted-library given")
            for library in needed_libraries(os.path.join(d.bin_dir, "test")):
                shutil.copy(PLANTED_LIBRARY, os.path.join(case, library))
        # It ends at once; stacks unwound in full let the leak check tell Qt's leaks from the kit's.
        runner = d.start("test", case, env={"ASAN_OPTIONS": "fast_unwind_on_malloc=0"})
        check(ended(runner) != 0, f"{name}: the runner ended with status 0")
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Test$"], env=d.env,
                               capture_output=True, text=True).stdout.split()
        check(not found, f"{name}: a window was shown")
        out, err = runner.stdout.read(), runner.stderr.read()
        own = [line for line in err.splitlines() if not line.startswith(QT_MESSAGE_MARK.encode())]
        if err and not own:
            print(f"{name}: Qt said {err!r}")
        check(out == b"" and not own, f"{name}: the runner printed {out!r} on stdout and {err!r} on stderr")
        check(os.path.exists(os.path.join(case, "test.tst")), f"{name}: no test.tst afterwards")
        check(read(os.path.join(case, "test.tst")) == (data or b""), f"{name}: test.tst was changed")
        check(not os.path.exists(os.path.join(case, "planted-library-was-loaded")),
              f"{name}: the runner loaded a library from its working folder")


def scenario_open_missing(d, folder):
    editor = d.start("Korvane", folder)
    app = d.application("Korvane")
    window = d.window("Korvane")
    d.focus(window)
    open_through_menu(d, app, window, os.path.join(folder, "nowhere.tst"))
    d.find(app, "status bar", "ERROR!")
    check(d.enabled(d.find(app, "push button", "Перейти")), "a confirmed open did not enable the buttons")
    d.key("Escape")
    check(ended(editor) == 0, "the editor did not end on Esc")
    check(not os.path.exists(os.path.join(folder, "nowhere.tst")), "the open created the file")


def scenario_save_from_memo(d, folder):
    quiz = os.path.join(folder, "quiz.tst")
    write(quiz, numbered_test(4, 2))
    editor = d.start("Korvane", folder, "quiz.tst")  # opened at start, as File → Open would
    app = d.application("Korvane")
    window = d.window("Korvane")
    d.focus(window)
    d.find(app, "label", "Текущий: 1")
    memo = d.find(app, "text", "вопрос")
    wait_for("question 1 in the memo", lambda: d.text(memo) == "Вопрос 1")
    d.click(memo)
    d.key("ctrl+a")
    d.type("Изменено")
    d.click(d.find(app, "push button", "Принять"))
    d.click(memo)
    d.key("ctrl+s")
    changed = record(4, 2, "Изменено", [f"Ответ 1.{n}" for n in range(1, 5)], 1) + numbered_test(4, 2)[784:]
    wait_for("the save to the opened file", lambda: read(quiz) == changed)
    check(d.find(app, "status bar").get_name() == "Сохранено в «quiz.tst»: 4 вопроса",
          "the status bar does not say what was saved")
    d.key("Escape")
    ended(editor)


def unsaved_work_question(d, app):
    """The question box about unsaved work, once it shows."""
    return d.find(app, "label", lambda name: name.startswith("Сохранить изменения"))


def scenario_unsaved_work_asks(d, folder):
    editor = d.start("Korvane", folder)
    app = d.application("Korvane")
    window = d.window("Korvane")
    d.focus(window)
    d.click(d.find(app, "push button", "Пр. Кол-во"))
    memo = d.find(app, "text", "вопрос")
    d.click(memo)
    d.type("Несохранённый вопрос")
    # Перейти over a typed question asks first; Отмена stays with the text.
    editor_set(d, app, "номер вопроса", 2)
    d.click(d.find(app, "push button", "Перейти"))
    box = d.find(app, "label", lambda name: name.startswith("Принять изменения"))
    check(box.get_name() == "Принять изменения в вопросе 1?", f"go to asked {box.get_name()!r}")
    for button in ("Принять", "Не принимать"):
        d.find(app, "push button", button)
    d.click(d.find(app, "push button", "Отмена"))
    wait_for("the question box to close", lambda: not d.showing(box))
    check(d.text(memo) == "Несохранённый вопрос", "Отмена of go to lost the typed question")
    d.find(app, "label", "Текущий: 1")
    d.focus(window)
    d.key("Escape")
    check(unsaved_work_question(d, app).get_name() == "Сохранить изменения в новом тесте?", "the question's text")
    d.click(d.find(app, "push button", "Отмена"))
    wait_for("the question box to close", lambda: not any(
        n.get_role_name() == "push button" and n.get_name() == "Отмена" and d.showing(n) for n in d.nodes(app)))
    check(editor.poll() is None, "the editor ended on Отмена")
    check(d.text(memo) == "Несохранённый вопрос", "Отмена lost the typed question")
    d.focus(window)
    d.key("Escape")
    unsaved_work_question(d, app)
    d.click(d.find(app, "push button", "Не сохранять"))
    check(ended(editor) == 0, "the editor did not end on Не сохранять")
    check(os.listdir(folder) == [], "Не сохранять wrote a file")

    editor = d.start("Korvane", folder)
    app = d.application("Korvane")
    window = d.window("Korvane")
    d.focus(window)
    d.click(d.find(app, "push button", "Пр. Кол-во"))
    d.click(d.find(app, "text", "вопрос"))
    d.type("Сохранён при выходе")
    d.key("Escape")
    unsaved_work_question(d, app)
    d.click(d.find(app, "push button", "Сохранить"))
    file_dialog(d, app, os.path.join(folder, "new"))  # the dialog adds .tst
    check(ended(editor) == 0, "the editor did not end after Сохранить")
    saved = os.path.join(folder, "new.tst")
    check(os.path.exists(saved), f"Сохранить wrote no new.tst, the folder holds {os.listdir(folder)}")
    expected = record(2, 1, "Сохранён при выходе", [""] * 4, 0) + record(2, 1, "", [""] * 4, 0)
    check(read(saved) == expected, "the saved file does not hold the typed question")


def start_runner_on(d, folder, total, ask_count, second_line=None):
    write(os.path.join(folder, "test.tst"), numbered_test(total, ask_count, second_line))
    runner = d.start("test", folder)
    app = d.application("test")
    return runner, app, d.window("Test")


# A key that answers comes this long after its question at the earliest: sooner, the runner takes it
# for a key held or struck twice.
SETTLE = 0.5


def scenario_keyboard_only(d, folder):
    runner, app, window = start_runner_on(d, folder, 6, 2)
    d.focus(window)
    memo = d.find(app, "text")
    wait_for("the memo's focus at start", lambda: memo.get_state_set().contains(d.Atspi.StateType.FOCUSED))
    d.key("Tab")
    wait_for("the start button's focus",
             lambda: d.find(app, "push button", "Начать").get_state_set().contains(d.Atspi.StateType.FOCUSED))
    d.key("space")
    k = question_on_screen(d, app)
    time.sleep(SETTLE)
    d.key(f"alt+{right_answer(k)}")
    d.find(app, "label", "Правильно!")
    second = wait_for("the second question", lambda: question_on_screen(d, app) != k and question_on_screen(d, app))
    time.sleep(SETTLE)
    d.key(f"alt+{right_answer(second) % 4 + 1}")
    wait_for("the grade", lambda: memo_text(d, app) == "END!!!!!!!!!   Оценка: 2")
    d.find(app, "label", "Правильных: 1/2")
    d.key("alt+1")  # hidden answers take no more answers
    d.find(app, "label", "Ответов:2")
    close = d.find(app, "push button", "Закрыть")
    for _ in range(3):
        if close.get_state_set().contains(d.Atspi.StateType.FOCUSED):
            break
        d.key("Tab")
    d.key("space")
    check(ended(runner) == 0, "the runner did not close from the keyboard")


def scenario_screen_reader_only(d, folder):
    runner, app, _ = start_runner_on(d, folder, 6, 2)
    d.press(d.find(app, "push button", "Начать"))
    k = question_on_screen(d, app)
    d.press(answer(d, app, k, right_answer(k)))
    d.find(app, "label", "Правильно!")
    second = wait_for("the second question", lambda: question_on_screen(d, app) != k and question_on_screen(d, app))
    d.press(answer(d, app, second, right_answer(second) % 4 + 1))
    wait_for("the grade", lambda: memo_text(d, app) == "END!!!!!!!!!   Оценка: 2")
    d.find(app, "label", "Не правильно!")
    d.press(d.find(app, "push button", "Закрыть"))
    check(ended(runner) == 0, "the runner did not close through its press action")


def scenario_runner_report_on_sigterm(d, folder):
    """A runner stopped by SIGTERM in the middle of a run keeps what was answered in its report;
    one whose report cannot be written says so and ends with 3."""
    report = os.path.join(folder, "report.json")
    write(os.path.join(folder, "test.tst"), numbered_test(6, 3))
    runner = d.start("test", folder, "--report", report)
    app = d.application("test")
    d.press(d.find(app, "push button", "Начать"))
    k = question_on_screen(d, app)
    d.press(answer(d, app, k, right_answer(k)))
    d.find(app, "label", "Правильно!")
    runner.send_signal(signal.SIGTERM)
    status = ended(runner)
    check(status == 0, f"the stopped runner ended with {status}: {runner.stderr.read()!r}")
    with open(report, encoding="utf-8") as f:
        kept = json.load(f)
    check(not kept["finished"] and kept["answered"] == 1 and kept["right"] == 1, f"the report: {kept}")

    # A folder that is not there cannot be written to, by root either.
    unwritable = os.path.join(folder, "нет", "report.json")
    runner = d.start("test", folder, "--report", unwritable)
    app = d.application("test")
    d.press(d.find(app, "push button", "Начать"))
    question_on_screen(d, app)
    runner.send_signal(signal.SIGTERM)
    status = ended(runner)
    err = runner.stderr.read().decode()
    check(status == 3 and "cannot write the report" in err, f"the runner: status {status}, {err!r}")


def scenario_answer_fields_focus(d, folder):
    """Each answer field, on its first Tab, gets the focus without a caret move before it: a screen
    reader that sees the caret move first stays silent on the field."""
    events = d.listen("object:text-caret-moved", "object:state-changed:focused")
    editor = d.start("Korvane", folder)
    app = d.application("Korvane")
    d.focus(d.window("Korvane"))
    d.click(d.find(app, "text", "вопрос"))
    d.pump(lambda: ("object:state-changed:focused", "вопрос", 1) in events, "the memo's focus")
    for n in range(1, 5):
        field = f"ответ {n}"
        d.key("Tab")
        focused = ("object:state-changed:focused", field, 1)
        d.pump(lambda: focused in events, f"the focus on {field}")
        early = [e for e in events[:events.index(focused)] if e[0] == "object:text-caret-moved" and e[1] == field]
        check(not early, f"{field}: a caret move came before its focus: {events!r}")
    d.key("Escape")
    check(ended(editor) == 0, "the editor did not end on Esc")


def scenario_take_installed(d, folder):
    """korvane-take from the installed tree on a read-only test named with a space and Cyrillic."""
    sample = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))),
                          "examples", "sample.tst")
    original = os.path.join(folder, "Тест по истории.tst")
    shutil.copy(sample, original)
    os.chmod(original, 0o444)
    before = read(original)
    scratch = os.path.join(folder, "tmp")  # where korvane-take makes its private folder
    os.mkdir(scratch)
    take = d.start("korvane-take", folder, original, env={"TMPDIR": scratch})
    app = d.application("test")
    d.window("Test")
    d.press(d.find(app, "push button", "Начать"))
    for answered in range(1, 6):  # the sample asks 5 questions
        d.press(d.find(app, "push button", lambda name: bool(name) and name not in ("Начать", "Закрыть")))
        d.find(app, "label", f"Ответов:{answered}")
    wait_for("the grade", lambda: memo_text(d, app).startswith("END!!!!!!!!!   Оценка: "))
    d.press(d.find(app, "push button", "Закрыть"))
    check(ended(take) == 0, "korvane-take did not end with the runner's status 0")
    check(read(original) == before, "the test file was changed")
    check(os.stat(original).st_mode & 0o777 == 0o444, "the test file's mode was changed")
    check(os.listdir(scratch) == [], f"korvane-take left {os.listdir(scratch)} behind")

    fifo = os.path.join(folder, "pipe.tst")
    os.mkfifo(fifo)
    for name, path in (("missing", os.path.join(folder, "нет такого.tst")), ("fifo", fifo)):
        refused = d.start("korvane-take", folder, path, env={"TMPDIR": scratch}, terminal=True)
        check(ended(refused) == 2, f"{name}: korvane-take did not refuse with status 2")
        message = refused.stderr.read().decode()
        check(message.startswith("korvane-take: '" + path + "'"), f"{name}: no message naming the file: {message!r}")
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Test$"], env=d.env,
                               capture_output=True, text=True).stdout.split()
        check(not found, f"{name}: a window was shown")
    check(os.listdir(scratch) == [], "a refused file left a folder behind")


def scenario_take_as_a_student(d, folder):
    """korvane-take as an ordinary user (nobody, when the tests run as root, since root reads and
    writes through any mode): a test file of someone else's that the student may only read, files
    the runner refuses, and the command line's mistakes, each with its own status and message."""
    ordinary = os.geteuid() == 0
    place = tempfile.mkdtemp(prefix="kit-student-")  # the scenario's own folder is private to root
    try:
        os.chmod(place, 0o755)
        home = os.path.join(place, "home")
        runtime = os.path.join(home, "runtime")
        os.makedirs(runtime)
        scratch = os.path.join(place, "tmp")
        os.mkdir(scratch, 0o1777)
        os.chmod(scratch, 0o1777)
        if ordinary:
            for path in (home, runtime):
                os.chown(path, 65534, 65534)
        os.chmod(runtime, 0o700)

        def take(*args):
            argv = [os.path.join(d.bin_dir, "korvane-take"), *args]
            if ordinary:
                argv = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", *argv]
            env = {k: v for k, v in d.env.items() if k not in ("DBUS_SESSION_BUS_ADDRESS",)}
            suppressions = os.path.join(os.path.dirname(os.path.abspath(__file__)), "lsan-suppressions.txt")
            env.update(HOME=home, XDG_RUNTIME_DIR=runtime, XDG_CONFIG_HOME=os.path.join(home, "config"),
                       XDG_CACHE_HOME=os.path.join(home, "cache"), TMPDIR=scratch, QT_QPA_PLATFORM="xcb",
                       LSAN_OPTIONS=f"suppressions={suppressions}")
            return d._spawn(argv, terminal=True, cwd=place, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)

        def windows():
            return subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Test$"], env=d.env,
                                  capture_output=True, text=True).stdout.split()

        theirs = os.path.join(place, "чужой тест.tst")
        write(theirs, numbered_test(6, 3))
        os.chmod(theirs, 0o444)  # root's, read-only: the student may only read it
        runner = take(theirs)
        window = wait_for("the runner's window", lambda: (windows() or [None])[0])
        geometry = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window], env=d.env, capture_output=True,
                                  text=True, check=True).stdout
        at = dict(line.split("=") for line in geometry.split())
        # "Закрыть" sits at 456, 456 and is 75 × 25.
        d.xdotool("mousemove", str(int(at["X"]) + 456 + 37), str(int(at["Y"]) + 456 + 12), "click", "1")
        status = runner.wait(timeout=TIMEOUT)
        check(status == 0, f"a read-only test of someone else's: status {status}, {runner.stderr.read()!r}")
        check(read(theirs) == numbered_test(6, 3), "the test file was changed")
        check(os.listdir(scratch) == [], f"korvane-take left {os.listdir(scratch)} behind")

        unreadable = os.path.join(place, "закрытый.tst")
        write(unreadable, numbered_test(6, 3))
        os.chmod(unreadable, 0o000)
        refused_by_runner = [("empty", b""), ("cut short", numbered_test(6, 3)[:700]),
                             ("counts out of range", numbered_test(6, 4))]
        for name, data in refused_by_runner:
            path = os.path.join(place, f"{name}.tst")
            write(path, data)
            os.chmod(path, 0o444)
        os.mkfifo(os.path.join(place, "канал.tst"))
        cases = [(f"a file {name}", [os.path.join(place, f"{name}.tst")], 1,
                  "holds no test that can be run") for name, _ in refused_by_runner]
        cases += [("a missing file", [os.path.join(place, "нет.tst")], 2, "does not exist"),
                  ("not a regular file", [os.path.join(place, "канал.tst")], 2, "is not a regular file"),
                  ("two files", [theirs, theirs], 2, "give exactly one test file"),
                  ("an unknown option", ["--bogus"], 2, "Unknown option 'bogus'")]
        if ordinary:
            cases.append(("an unreadable file", [unreadable], 2, "cannot be read; check its permissions"))
        for name, args, expected, said in cases:
            refused = take(*args)
            out, err = refused.communicate(timeout=TIMEOUT)
            check(refused.returncode == expected, f"{name}: status {refused.returncode}, not {expected}: {err!r}")
            check(said in err.decode(), f"{name}: the message {err.decode()!r} does not say {said!r}")
            check(not windows(), f"{name}: a window was shown")
        helped = take("--help")
        out, err = helped.communicate(timeout=TIMEOUT)
        check(helped.returncode == 0 and out.decode().startswith("Usage: korvane-take [options] FILE"), f"--help: {out!r}")
        check(os.listdir(scratch) == [], "a refused file left a folder behind")
    finally:
        subprocess.run(["chmod", "-R", "u+rwx", place])
        shutil.rmtree(place, ignore_errors=True)


def scenario_take_from_the_file_manager(d, folder):
    """korvane-take as a double-click starts it on a Russian desktop, without a terminal: a broken file
    is explained in a message box read over AT-SPI; with results on, a window asks the student's name:
    cancelled, no runner starts and nothing is written; given, the real runner's report lands in the
    class's folder."""
    # Russian as a desktop asks for it; by LANGUAGE, since a locale the system does not have installed
    # (ru_RU.UTF-8 here) would make Qt write the window's title for X in the wrong encoding.
    russian = {"LANGUAGE": "ru"}
    scratch = os.path.join(folder, "tmp")
    os.mkdir(scratch)
    broken = os.path.join(folder, "сломанный.tst")
    write(broken, b"")
    take = d.start("korvane-take", folder, broken, env={"TMPDIR": scratch, **russian})
    app = d.application("korvane-take")
    box = d.find(app, "alert", None)
    said = " ".join(node.get_name() or "" for node in d.nodes(box) if node.get_role_name() == "label")
    check("«сломанный.tst»" in said and "файл пуст" in said, f"the box says {said!r}")
    d.press(d.find(box, "push button", lambda name: name in ("OK", "ОК")))
    check(ended(take) == 1, "korvane-take did not end with 1 on a broken file")
    check("файл пуст" in take.stderr.read().decode(), "stderr does not say what is wrong")

    results = os.path.join(folder, "класс")
    os.mkdir(results)
    test = os.path.join(folder, "тест.tst")
    write(test, numbered_test(6, 3))
    # Cancelled, from a copy of the installed korvane-take and its translations whose runner is the
    # stand-in, marking that it was started.
    tree = os.path.join(folder, "tree")
    os.makedirs(os.path.join(tree, "bin"))
    os.makedirs(os.path.join(tree, "libexec", "korvane"))
    shutil.copy(os.path.join(d.bin_dir, "korvane-take"), os.path.join(tree, "bin"))
    shutil.copytree(os.path.join(d.bin_dir, "..", "share", "korvane"), os.path.join(tree, "share", "korvane"))
    stand_in = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "support",
                            "runner-stand-in.sh")
    started = os.path.join(folder, "runner started")
    runner = os.path.join(tree, "libexec", "korvane", "test")
    write(runner, f'#!/bin/sh\n: > "{started}"\nexec "{stand_in}" "$@"\n'.encode())
    os.chmod(runner, 0o755)
    take = d.run([os.path.join(tree, "bin", "korvane-take"), "--results", results, test], folder,
                 env={"TMPDIR": scratch, **russian})
    d.focus(d.window("Тест «тест.tst»"))
    d.key("Escape")
    check(ended(take) == 0, f"a cancelled name: korvane-take ended with {take.returncode}: {take.stderr.read()!r}")
    check(not os.path.exists(started), "a cancelled name started the runner")
    check(os.listdir(results) == [] and os.listdir(scratch) == [],
          f"a cancelled name left {os.listdir(results)} and {os.listdir(scratch)}")

    take = d.start("korvane-take", folder, "--results", results, test, env={"TMPDIR": scratch, **russian})
    app = d.application("korvane-take")
    field = d.find(app, "text", None)
    start = d.find(app, "push button", "Начать тест")
    check(not start.get_state_set().contains(d.Atspi.StateType.ENABLED), "a test can begin without a name")
    d.focus(d.window("Тест «тест.tst»"))
    d.type("Петрова Мария")
    wait_for("the name", lambda: start.get_state_set().contains(d.Atspi.StateType.ENABLED))
    d.press(start)
    runner = d.application("test")
    d.window("Test")
    d.press(d.find(runner, "push button", "Начать"))
    for answered in range(1, 4):
        d.press(d.find(runner, "push button", lambda name: bool(name) and name not in ("Начать", "Закрыть")))
        d.find(runner, "label", f"Ответов:{answered}")
    d.press(d.find(runner, "push button", "Закрыть"))
    check(ended(take) == 0, f"korvane-take ended with {take.returncode}: {take.stderr.read()!r}")
    reports = os.listdir(results)
    check(len(reports) == 1, f"the class's folder holds {reports}")
    with open(os.path.join(results, reports[0]), encoding="utf-8") as f:
        report = json.load(f)
    check(report["student"] == "Петрова Мария" and report["finished"] and len(report["questions"]) == 3,
          f"the report: {report}")
    check(report["test"]["name"] == "тест.tst", f"the report names {report['test']['name']!r}")
    check(os.listdir(scratch) == [], f"korvane-take left {os.listdir(scratch)} behind")


def scenario_take_when_the_display_dies(d, folder):
    """A display that goes away in the middle of a test (the X server dies: Qt ends the runner at
    once) keeps what was answered: the report of the unfinished run reaches the class's folder."""
    read_fd, write_fd = os.pipe()
    xvfb = d._spawn(["Xvfb", "-displayfd", str(write_fd), "-noreset", "-nolisten", "tcp", "-screen", "0",
                     "800x600x24"], pass_fds=(write_fd,), stderr=subprocess.DEVNULL)
    os.close(write_fd)
    with os.fdopen(read_fd) as display_pipe:
        display = ":" + display_pipe.readline().strip()
    env = dict(d.env, DISPLAY=display)
    results = os.path.join(folder, "класс")
    os.mkdir(results)
    test = os.path.join(folder, "тест.tst")
    write(test, numbered_test(6, 3))
    take = d.start("korvane-take", folder, "--results", results, "--student", "Обрыв Связи", test,
                   env={"DISPLAY": display, "TMPDIR": folder}, terminal=True)

    def window():
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Test$"], env=env,
                               capture_output=True, text=True).stdout.split()
        return found[0] if found else None
    runner = wait_for("the runner's window", window)
    geometry = subprocess.run(["xdotool", "getwindowgeometry", "--shell", runner], env=env, capture_output=True,
                              text=True, check=True).stdout
    at = dict(line.split("=") for line in geometry.split())
    # "Начать" sits at 232, 264 and is 75 × 25.
    subprocess.run(["xdotool", "mousemove", str(int(at["X"]) + 269), str(int(at["Y"]) + 276), "click", "1"],
                   env=env, check=True)
    subprocess.run(["xdotool", "windowfocus", "--sync", runner], env=env, check=True)
    time.sleep(SETTLE)
    subprocess.run(["xdotool", "key", "alt+1"], env=env, check=True)
    time.sleep(0.5)  # the answer reaches the runner before its display goes
    xvfb.kill()
    status = ended(take)
    err = take.stderr.read().decode()
    check(status == 1 and "display went away" in err, f"korvane-take: status {status}, {err!r}")
    reports = os.listdir(results)
    check(len(reports) == 1, f"the class's folder holds {reports}: {err!r}")
    with open(os.path.join(results, reports[0]), encoding="utf-8") as f:
        report = json.load(f)
    check(not report["finished"] and report["answered"] == 1 and report["student"] == "Обрыв Связи",
          f"the report: {report}")
    check(not [n for n in os.listdir(folder) if n.startswith("korvane-take.")], "a private folder was left")


def readme_share_commands(results):
    """The README's commands that set up the class's folder, for `results` in place of its example."""
    readme = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))), "README.md")
    with open(readme, encoding="utf-8") as f:
        lines = [line.strip() for line in f]
    start = next(i for i, line in enumerate(lines) if line.startswith("mkdir /mnt/class/results"))
    commands = lines[start:start + 3]
    check([c.split()[0] for c in commands] == ["mkdir", "chgrp", "chmod"], f"the README's commands: {commands}")
    return [c.replace("/mnt/class/results", shlex.quote(results)) for c in commands]


def scenario_take_into_a_class_share(d, folder):
    """The class's folder set up as the README says, by the teacher, and two students, each an
    unprivileged user of their own, taking the test into it: neither can read, list or delete the
    other's report, the teacher reads both, and korvane-results has nothing to say of the folder."""
    if os.geteuid() != 0:
        print("take_into_a_class_share: three users need root to be made; not run")
        return
    teacher, students = 60001, {"Первая Ученица": 65534, "Второй Ученик": 60002}
    place = tempfile.mkdtemp(prefix="kit-share-")  # the scenario's own folder is private to root
    try:
        os.chmod(place, 0o755)
        share = os.path.join(place, "class")  # the share's root, the teacher's
        os.mkdir(share)
        os.chown(share, teacher, teacher)
        results = os.path.join(share, "results")
        test = os.path.join(place, "тест.tst")
        write(test, numbered_test(6, 3))
        os.chmod(test, 0o644)
        suppressions = os.path.join(os.path.dirname(os.path.abspath(__file__)), "lsan-suppressions.txt")

        def as_user(uid, argv):
            return ["setpriv", f"--reuid={uid}", f"--regid={uid}", "--clear-groups", *argv]

        def environment(uid):
            home = os.path.join(place, f"home-{uid}")
            runtime = os.path.join(home, "runtime")
            os.makedirs(runtime, exist_ok=True)
            for path in (home, runtime):
                os.chown(path, uid, uid)
            os.chmod(runtime, 0o700)
            scratch = os.path.join(home, "tmp")
            os.makedirs(scratch, exist_ok=True)
            os.chown(scratch, uid, uid)
            env = {k: v for k, v in d.env.items() if k not in ("DBUS_SESSION_BUS_ADDRESS",)}
            env.update(HOME=home, XDG_RUNTIME_DIR=runtime, XDG_CONFIG_HOME=os.path.join(home, "config"),
                       XDG_DATA_HOME=os.path.join(home, "data"), XDG_CACHE_HOME=os.path.join(home, "cache"),
                       TMPDIR=scratch, QT_QPA_PLATFORM="xcb", LSAN_OPTIONS=f"suppressions={suppressions}")
            return env

        for command in readme_share_commands(results):
            subprocess.run(as_user(teacher, ["sh", "-c", command]), env=environment(teacher), check=True)
        mode = os.stat(results).st_mode
        check(stat.S_IMODE(mode) == 0o3733 and os.stat(results).st_gid == teacher, f"the folder's mode {oct(mode)}")

        def windows():
            return subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Test$"], env=d.env,
                                  capture_output=True, text=True).stdout.split()

        def click(window, x, y):
            geometry = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window], env=d.env,
                                      capture_output=True, text=True, check=True).stdout
            at = dict(line.split("=") for line in geometry.split())
            d.xdotool("mousemove", str(int(at["X"]) + x), str(int(at["Y"]) + y), "click", "1")

        reports = {}
        for name, uid in students.items():
            before = set(os.listdir(results))
            taking = d._spawn(as_user(uid, [os.path.join(d.bin_dir, "korvane-take"), "--results", results,
                                            "--student", name, test]),
                              terminal=True, cwd=place, env=environment(uid), stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE)
            window = wait_for("the runner's window", lambda: (windows() or [None])[0])
            click(window, 232 + 37, 264 + 12)  # "Начать"
            time.sleep(0.5)
            click(window, 456 + 37, 456 + 12)  # "Закрыть"
            out, err = taking.communicate(timeout=TIMEOUT)
            check(taking.returncode == 0, f"{name}: korvane-take ended with {taking.returncode}: {err!r}")
            new = set(os.listdir(results)) - before
            check(len(new) == 1, f"{name}: the folder gained {new}: {err!r}")
            reports[name] = os.path.join(results, new.pop())
            info = os.stat(reports[name])
            check(stat.S_IMODE(info.st_mode) == 0o640 and info.st_uid == uid and info.st_gid == teacher,
                  f"{name}'s report: mode {oct(info.st_mode)}, owner {info.st_uid}, group {info.st_gid}")

        # The second student tries the first's report, and the folder.
        first, second = list(students)
        probe = ("import os, sys\n"
                 "def tried(what, f):\n"
                 "    try:\n"
                 "        f(); print(what, 'allowed')\n"
                 "    except PermissionError:\n"
                 "        print(what, 'refused')\n"
                 "tried('read', lambda: open(sys.argv[1], 'rb').read())\n"
                 "tried('list', lambda: os.listdir(os.path.dirname(sys.argv[1])))\n"
                 "tried('delete', lambda: os.unlink(sys.argv[1]))\n")
        tried = subprocess.run(as_user(students[second], ["/usr/bin/python3", "-c", probe, reports[first]]),
                               capture_output=True, text=True, env=environment(students[second]))
        check(tried.stdout.split("\n")[:3] == ["read refused", "list refused", "delete refused"],
              f"{second} on {first}'s report: {tried.stdout!r} {tried.stderr!r}")
        check(os.path.exists(reports[first]), "the first report is gone")

        # The teacher reads both, and is told nothing of the folder.
        read = subprocess.run(as_user(teacher, [os.path.join(d.bin_dir, "korvane-results"), results]),
                              capture_output=True, text=True, env=environment(teacher))
        check(read.returncode == 0 and read.stderr == "", f"korvane-results: {read.returncode}, {read.stderr!r}")
        for name in students:
            check(f"\n{name}\t" in "\n" + read.stdout, f"korvane-results does not show {name}: {read.stdout!r}")
    finally:
        subprocess.run(["chmod", "-R", "u+rwx", place])
        shutil.rmtree(place, ignore_errors=True)


class Orca:
    """Orca, the screen reader, in the desktop's own session: speech goes through speech-dispatcher to
    libao's null driver (the default audio output is missing here and once made Orca hang for good),
    and what Orca speaks is read back from its own debug log, line by line, in order."""

    def __init__(self, desktop):
        config = desktop.env["XDG_CONFIG_HOME"]
        os.makedirs(os.path.join(config, "speech-dispatcher"), exist_ok=True)
        with open(os.path.join(config, "speech-dispatcher", "speechd.conf"), "w") as f:
            f.write('AudioOutputMethod "libao"\nDefaultModule espeak-ng\nDefaultLanguage "ru"\n')
        with open(os.path.join(desktop.home, ".libao"), "w") as f:
            f.write("default_driver=null\n")
        self.log = os.path.join(desktop.home, "orca-debug.log")
        self.desktop = desktop
        env = dict(desktop.env, GSETTINGS_BACKEND="memory")
        launcher = os.path.join(os.path.dirname(os.path.abspath(__file__)), "orca_line_buffered.py")
        self.process = desktop._spawn(["/usr/bin/python3", launcher, "--debug", "--debug-file", self.log],
                                      env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.read = 0  # SPEECH OUTPUT lines already matched
        self.spoken = []

    def speech(self):
        try:
            with open(self.log, encoding="utf-8", errors="replace") as f:
                lines = [l.strip() for l in f if "SPEECH OUTPUT:" in l]
        except FileNotFoundError:
            return []
        return [l.split("SPEECH OUTPUT:", 1)[1].strip() for l in lines]

    def heard(self, what, pattern, timeout=TIMEOUT):
        """Waits until Orca speaks a phrase matching `pattern` after the last one heard; its match."""
        regex = re.compile(pattern)

        def probe():
            spoken = self.speech()
            for i in range(self.read, len(spoken)):
                found = regex.search(spoken[i])
                if found:
                    self.spoken.extend(spoken[self.read:i + 1])
                    self.read = i + 1
                    return found
            return None
        try:
            return wait_for(f"Orca to speak {what}", probe, timeout=timeout)
        except Failure:
            raise Failure(f"Orca did not speak {what}; it said: {self.speech()[self.read:]!r}")

    def heard_focus(self, what, pattern):
        """The phrase for the control that just took the focus. Orca 43 now and then drops a focus
        event when events come fast (its log says 'deluge'); a student then asks where they are,
        with the keypad's Enter, and so does this."""
        try:
            return self.heard(what, pattern, timeout=4)
        except Failure:
            self.desktop.key("KP_Enter")
            return self.heard(what + " (asked where the focus is)", pattern)

    def stop(self):
        # speech-dispatcher was started by Orca's speech client and left its own process group.
        pid_file = os.path.join(self.desktop.env["XDG_RUNTIME_DIR"], "speech-dispatcher", "pid",
                                "speech-dispatcher.pid")
        try:
            with open(pid_file) as f:
                os.kill(int(f.read().strip()), signal.SIGTERM)
        except (OSError, ValueError):
            pass

    def settle(self, seconds=0.8):
        """Waits until Orca has said nothing new for a moment, and takes all it said as heard."""
        def quiet():
            before = len(self.speech())
            time.sleep(seconds)
            return len(self.speech()) == before
        wait_for("Orca to fall silent", quiet)
        spoken = self.speech()
        self.spoken.extend(spoken[self.read:])
        self.read = len(spoken)

    def mark(self):
        """A place in what Orca said, for said_since()."""
        return len(self.spoken)

    def said_since(self, mark):
        """What Orca said since `mark`, without the echo of the keys pressed."""
        return [line for line in self.spoken[mark:] if not KEY_ECHO.match(line)]


# Orca speaks each key's name as it is pressed ('tab ', 'left shift ', 'я '): not something a control said.
KEY_ECHO = re.compile(r"^'[^']{1,12} ' ")


def utterance(line):
    """The text of a SPEECH OUTPUT line, without its quotes and voice settings."""
    found = re.match(r"^'(.*)'\s*(\{.*\})?$", line)
    return found.group(1) if found else line


def check_said_once(spoken, what):
    """Fails on an utterance said twice in a row (the echo of keys aside), as a control read twice for one
    move is."""
    said = [utterance(line) for line in spoken if not KEY_ECHO.match(line)]
    for before, after in zip(said, said[1:]):
        check(before.rstrip(". ") != after.rstrip(". "), f"{what}: Orca said {before!r} twice in a row")


def words(lines):
    return sum(len(utterance(line).split()) for line in lines)


def scenario_orca_takes_a_test(d, folder):
    """A student takes a whole test of three two-line questions by keyboard alone while Orca speaks:
    the window's name and hint once at the start, each question once and whole, with its answers; a
    held key and a key struck twice answer one question each."""
    orca = Orca(d)
    try:
        orca.heard("that it is on", r"Screen reader on", timeout=30)
        runner, app, window = start_runner_on(d, folder, 6, 3, second_line=lambda k: f"и строка {k}")
        d.focus(window)
        orca.heard("the window", r"^'Test frame")
        orca.heard("what to do first", r"Нажмите Начать, чтобы начать тест")
        d.key("Tab")
        orca.heard("the start button", r"Начать push button")
        opened = orca.mark()
        d.key("space")
        numbered = (r"Вопрос (\d) из 3: Вопрос (\d) и строка \2\. "
                    r"1: Ответ \2\.1, 2: Ответ \2\.2, 3: Ответ \2\.3, 4: Ответ \2\.4")
        k = int(orca.heard("the first question, both its lines, with its answers", numbered).group(2))
        # The keyboard is at the first answer, ready.
        orca.heard_focus("answer 1 under the focus", rf"Ответ {k}\.1 push button")
        orca.heard("its number and key", r"ответ 1 из 4, Alt\+1")
        orca.settle()
        per_question = [words(orca.said_since(opened))]
        asked = [k]

        def answers_given():
            return d.find(app, "label", lambda name: name.startswith("Ответов:")).get_name()

        # Question 1, right, by a held Alt+number: its repeats answer nothing more.
        time.sleep(SETTLE)
        mark = orca.mark()
        d.xdotool("keydown", "alt+" + str(right_answer(k)))
        time.sleep(1.5)
        d.xdotool("keyup", "alt+" + str(right_answer(k)))
        found = orca.heard("the verdict and question 2", r"^'notification Правильно! " + numbered)
        orca.settle()
        check(answers_given() == "Ответов:1", f"a held key answered more than one question: {answers_given()}")
        check(int(found.group(1)) == 2, f"question {found.group(1)} spoken as question 2")
        k = int(found.group(2))
        asked.append(k)
        per_question.append(words(orca.said_since(mark)))

        # Question 2, wrong, by Down to the answer and Space struck twice, 100 ms apart: one answer.
        # The keyboard stayed on answer 1.
        choice = right_answer(k) % 4 + 1
        for n in range(2, choice + 1):
            d.key("Down")
            orca.heard_focus(f"answer {n} under the focus", rf"Ответ {k}\.{n} push button")
        time.sleep(SETTLE)
        orca.settle(0.3)
        mark = orca.mark()
        d.xdotool("key", "--delay", "100", "space", "space")
        found = orca.heard("the verdict and question 3", r"^'notification Не правильно! " + numbered)
        orca.settle()
        check(answers_given() == "Ответов:2", f"two presses 100 ms apart answered {answers_given()}")
        k = int(found.group(2))
        asked.append(k)
        per_question.append(words(orca.said_since(mark)))

        # Question 3, right: from where the keyboard is, Up or Down to the right answer.
        at, target = choice, right_answer(k)
        while at != target:
            step = 1 if target > at else -1
            d.key("Down" if step > 0 else "Up")
            at += step
            orca.heard_focus(f"answer {at} under the focus", rf"Ответ {k}\.{at} push button")
        time.sleep(SETTLE)
        orca.settle(0.3)
        mark = orca.mark()
        d.key("space")
        orca.heard("the last verdict and the grade", r"Правильно! Правильных: 2/3\. END!+ +Оценка: 3")
        orca.settle()
        check(answers_given() == "Ответов:3", f"the last answer counted as {answers_given()}")
        per_question.append(words(orca.said_since(mark)))
        d.key("shift+Tab")  # the answers hid and the focus with them: back to "Закрыть"
        orca.heard("the close button", r"Закрыть push button")
        d.key("space")
        status = ended(runner)
        check(status == 0, f"the runner did not close from the keyboard (status {status}): "
                           f"{runner.stderr.read()[-2000:]!r}")

        said = [utterance(line) for line in orca.spoken]
        check_said_once(orca.spoken, "the student's run")
        for line in said:
            check(not re.search(r"\bdialog\b|Кол-во вопросов|Korvane — тесты", line),
                  f"Orca spoke the window around an announcement: {line!r}")
        check(sum("Нажмите Начать" in line for line in said) == 1, "the hint was not spoken exactly once")
        check(sum(bool(re.match(r"Test frame", line)) for line in said) == 1, "the window was not named exactly once")
        for k in asked:
            holding = [line for line in said if re.search(rf"Вопрос {k}\b(?! из)", line)]  # not "Вопрос 2 из 3"
            check(len(holding) == 1, f"question {k} was spoken {len(holding)} times: {holding}")
            check(f"и строка {k}" in holding[0], f"question {k} was spoken without its second line: {holding[0]!r}")
        print("Orca said:")
        for line in orca.spoken:
            print("  " + line)
        print("words Orca spoke for each question, from the key that brought it:", per_question)
    finally:
        orca.stop()


def scenario_orca_writes_a_test(d, folder):
    """A teacher writes and saves a test by keyboard alone while Orca speaks: counts, a question with
    its answers and right answer, the menu by F10 and the save dialog, then a save that fails. Each field
    and value is spoken once on focus, nothing of a selection nobody made, and the right-answer radios
    say which answer they mark."""
    orca = Orca(d)

    def once_on_focus(what, key, pattern, text):
        """Presses `key`, hears the control, and checks that `text` was spoken once for it."""
        mark = orca.mark()
        d.key(key)
        orca.heard(what, pattern)
        orca.settle()
        holding = [line for line in orca.said_since(mark) if text in utterance(line)]
        check(len(holding) == 1, f"{what}: {text!r} spoken {len(holding)} times: {orca.said_since(mark)}")

    try:
        orca.heard("that it is on", r"Screen reader on", timeout=30)
        editor = d.start("Korvane", folder)
        window = d.window("Korvane")
        d.focus(window)
        orca.heard("the question number field", r"номер вопроса")
        once_on_focus("the total", "Tab", r"всего вопросов 2 spin button", "2")
        d.key("BackSpace")  # the caret waits after the number
        d.type("4")
        once_on_focus("the ask count", "Tab", r"задать вопросов 1 spin button", "1")
        d.key("BackSpace")  # the caret waits after the number
        d.type("2")
        d.key("Tab")
        orca.heard("the apply button", r"Пр\. Кол-во")
        d.key("space")
        orca.heard("the counts applied and the question shown", r"Вопросов 4, задать 2, показан вопрос 1")
        d.key(*["shift+Tab"] * 5)
        orca.heard("the go to button", r"Перейти push button")
        d.key("space")
        orca.heard("question 1 shown", r"Вопрос 1 из 4, правильный ответ не выбран")
        d.key(*["Tab"] * 6)
        orca.heard("the question field", r"вопрос")
        d.type("Столица")
        d.key("Return")
        d.type("Франции?")
        for n, text in enumerate(("Лион", "Париж", "Ницца", "22"), start=1):
            d.key("Tab")
            orca.heard(f"answer field {n}", rf"ответ {n}")
            d.type(text)
        # Back to a filled field: its text once, whole, and nothing of a selection.
        once_on_focus("a filled answer field", "shift+Tab", r"^'Ницца", "Ницца")
        mark = orca.mark()
        d.key("Tab", "Tab")
        orca.heard("the first radio button, with its answer", r"правильный ответ 1: Лион")
        d.key("Down")
        orca.heard("the second radio button, with its answer", r"правильный ответ 2: Париж")
        d.key("space")
        orca.heard("the right answer chosen", r"^.selected.")
        # Out of the group and back: Tab lands on the right answer, not on another radio.
        d.key("shift+Tab")
        orca.heard("the last answer field", r"ответ 4")
        d.key("Tab")
        orca.heard("the checked radio button", r"правильный ответ 2: Париж")
        orca.heard("it is the checked one", r"^'selected radio button")
        d.key("Return")
        orca.heard("the question accepted", r"Вопрос 1 принят")
        d.key("F10")
        orca.heard("the menu", r"File")
        d.key("Down")
        d.key("Down")
        orca.heard("Save in the menu", r"Save")
        d.key("Return")
        target = os.path.join(folder, "география")
        orca.heard("the save dialog", r"(?i)file name")
        d.type("география")  # the dialog opens in the folder the editor was started in
        orca.heard("the last letter typed", r"^'я '")  # Orca drops events when it falls behind
        d.key("Return")
        wait_for("the dialog to close", lambda: len(subprocess.run(
            ["xdotool", "search", "--onlyvisible", "--name", "Korvane|Save|Сохран"], env=d.env, capture_output=True,
            text=True).stdout.split()) == 1)
        d.focus(window)  # no window manager gives it back
        orca.heard("the save", r"Сохранено в «география\.tst»: 4 вопроса")
        saved = target + ".tst"
        wait_for("the saved file", lambda: os.path.exists(saved))
        # The file is taken away and a FIFO put in its place: the next save must fail, and say why.
        os.remove(saved)
        os.mkfifo(saved)
        d.focus(window)
        d.key("ctrl+s")
        orca.heard("the failed save and its reason", r"ERROR! Не удалось сохранить «география\.tst»: под этим именем не файл")
        d.key("Escape")  # nothing unsaved since the last good save: it closes at once
        check(ended(editor) == 0, "the editor did not end on Esc")
        orca.settle(0.3)
        check_said_once(orca.spoken, "the teacher's run")
        for line in orca.spoken:
            check(not re.search(r"(?i)\bunselected\b", utterance(line)), f"Orca spoke of a selection nobody made: {line!r}")
        print("Orca said:")
        for line in orca.spoken:
            print("  " + line)
    finally:
        orca.stop()


PLANTED_LIBRARY = None  # set from the command line

def sheet_pages(pdf, names):
    """The page of each student's answer sheet in a printed set, by the name on it."""
    count = int(re.search(r"Pages:\s+(\d+)", subprocess.run(["pdfinfo", pdf], capture_output=True, text=True,
                                                              check=True).stdout).group(1))
    pages = {}
    for page in range(1, count + 1):
        text = subprocess.run(["pdftotext", "-f", str(page), "-l", str(page), pdf, "-"], capture_output=True,
                              text=True, check=True).stdout
        if "Бланк ответов" in text:
            pages[next(n for n in names if n in text)] = page
    return pages


def scenario_paper_test(d, folder):
    """Sheets printed for a class of three, marked, scanned, one row reviewed in the window, and the
    class's grades read back."""
    total = 8
    write(os.path.join(folder, "test.tst"), numbered_test(total, 4))
    names = ["Иванов Иван", "Петрова Мария", "Сидоров Пётр"]
    write(os.path.join(folder, "class.txt"), "\n".join(names).encode())
    convert = d.start("korvane-convert", folder, "test.tst", "sheets.pdf", "--answer-sheet", "--ask", str(total),
                      "--roster", "class.txt")
    check(ended(convert) == 0, f"the sheets were not printed: {convert.stderr.read()!r}")
    pages = sheet_pages(os.path.join(folder, "sheets.pdf"), names)
    check(sorted(pages) == sorted(names), f"not every student has a sheet: {pages}")
    # One variant of every question, in the file's order: row k's right bubble is right_answer(k) - 1.
    right = [right_answer(k) - 1 for k in range(1, total + 1)]
    marks = {
        names[0]: [f"{s}:{right[s]}:full" for s in range(total)],                        # all right
        names[1]: [f"{s}:{right[s] if s < 4 else (right[s] + 1) % 4}:full" for s in range(total)],  # half
        # all right, but the last row has a second bubble filled: the teacher decides
        names[2]: [f"{s}:{right[s]}:full" for s in range(total)] + [f"{total - 1}:{(right[-1] + 2) % 4}:full"],
    }
    scans = []
    for n, name in enumerate(names):
        scan = os.path.join(folder, f"scan{n + 1}.png")
        marked = subprocess.run([MARK_SHEET, os.path.join(folder, "sheets.pdf"), str(pages[name]), "200", scan,
                                 *marks[name]], capture_output=True, text=True)
        check(marked.returncode == 0, f"the sheet was not marked: {marked.stderr}")
        scans.append(scan)
    results = os.path.join(folder, "results")
    os.mkdir(results)
    scan = d.start("korvane-scan", folder, "--test", "test.tst", "--results", results, *scans)
    check(ended(scan, timeout=60) == 1, "korvane-scan did not say a sheet waits for review")
    summary = scan.stderr.read().decode()
    check("pages: 3; sheets written: 2, held for review: 1 (rows: 1" in summary, f"the summary is not right: {summary!r}")
    waiting = [json.loads(line) for line in read(os.path.join(results, "review.jsonl")).splitlines()]
    check(len(waiting) == 1 and waiting[0]["student"] == names[2] and waiting[0]["number"] == total,
          f"review.jsonl does not list the row: {waiting}")

    review = d.start("korvane-scan", folder, "--review", results)
    app = d.application("korvane-scan")
    window = d.window("Проверка бланков")
    d.focus(window)
    crop = d.find(app, None, "Строка бланка")
    letters = "АБВГ"
    both = sorted([right[-1], (right[-1] + 2) % 4])
    described = f"кружки {letters[both[0]]} и {letters[both[1]]} закрашены"
    check(crop.get_description() == described, f"the crop is described as {crop.get_description()!r}")
    time.sleep(0.3)
    d.screenshot(os.path.join(OUTPUT, "paper_test_review.png"))
    # The teacher takes the other bubble, the wrong answer: 7 of 8 right.
    d.key(str((right[-1] + 2) % 4 + 1))
    d.key("Return")
    d.find(app, "label", "Все строки проверены, отчёты записаны.")
    d.key("Escape")
    check(ended(review) == 0, "the review window did not end cleanly with every row decided")

    listed = d.start("korvane-results", folder, results)
    check(ended(listed) == 0, f"korvane-results refused the folder: {listed.stderr.read()!r}")
    lines = listed.stdout.read().decode().splitlines()
    grades = {line.split("\t")[0]: (line.split("\t")[2], line.split("\t")[3]) for line in lines if "\t" in line}
    check(grades == {names[0]: ("8/8", "5"), names[1]: ("4/8", "2"), names[2]: ("7/8", "4")},
          f"korvane-results shows {grades}")


SCENARIOS = {name[len("scenario_"):]: f for name, f in globals().items() if name.startswith("scenario_")}


def give_up(signum, frame):
    raise Failure(f"stopped by signal {signum}")


def main():
    signal.signal(signal.SIGTERM, give_up)
    signal.signal(signal.SIGALRM, give_up)
    signal.alarm(SCENARIO_LIMIT)
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True)
    parser.add_argument("--output", required=True)
    parser.add_argument("--planted-library", help="a library that marks its working folder when loaded")
    parser.add_argument("--mark-sheet", help="tests/support/mark_sheet, which marks a printed answer sheet")
    parser.add_argument("scenario", choices=sorted(SCENARIOS))
    args = parser.parse_args()
    global PLANTED_LIBRARY, MARK_SHEET, OUTPUT
    PLANTED_LIBRARY = args.planted_library
    MARK_SHEET = args.mark_sheet
    OUTPUT = args.output
    os.makedirs(args.output, exist_ok=True)
    scratch = tempfile.mkdtemp(prefix="kit-e2e-")
    folder = os.path.join(scratch, "work")
    os.mkdir(folder)
    desktop = None
    started = time.monotonic()
    try:
        desktop = Desktop(os.path.abspath(args.bin), os.path.join(scratch, "home"))
        SCENARIOS[args.scenario](desktop, folder)
        print(f"{args.scenario}: passed in {time.monotonic() - started:.1f} s")
        return 0
    except Exception:
        traceback.print_exc()
        if desktop:
            shot = os.path.join(args.output, f"{args.scenario}.png")
            desktop.screenshot(shot)
            print(f"{args.scenario}: FAILED; screenshot {shot}")
        return 1
    finally:
        signal.alarm(0)
        signal.signal(signal.SIGTERM, signal.SIG_IGN)  # let the clean-up finish
        if desktop:
            desktop.close()
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
