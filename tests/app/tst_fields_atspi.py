"""The parameter fields through the desktop's accessibility bus.

Run with the program as the argument. It starts a private session bus
(dbus-run-session) with a runtime folder of its own, where AT-SPI's bus
puts its socket, so that runs at once do not share one; on it an Xvfb of
its own and the program with Qt's AT-SPI bridge on. Then it asks each
field, as a screen reader would, for its attribute runs and for every text
item at every offset. Each query must answer, and the program must still
answer afterwards: a query that spins the program shows as a call without
a reply. Exit code 77 where a tool is missing.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time
import warnings

SKIP = 77
# GetTextAtOffset is deprecated in AT-SPI, but it is what screen readers
# still ask and what Qt 6.4's bridge answers.
warnings.filterwarnings("ignore", category=DeprecationWarning)

try:
    import gi

    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi
except (ImportError, ValueError) as missing:
    print("skipped: needs pyatspi's Atspi bindings (python3-pyatspi):", missing)
    sys.exit(SKIP)
if not shutil.which("Xvfb") or not shutil.which("dbus-run-session"):
    print("skipped: needs Xvfb and dbus-run-session")
    sys.exit(SKIP)

# No reply within 10 s is a hang, not a slow answer.
Atspi.set_timeout(10000, 30000)

BOUNDARIES = ["CHAR", "WORD_START", "WORD_END", "SENTENCE_START", "SENTENCE_END",
              "LINE_START", "LINE_END"]
QUERIES = {
    "before": Atspi.Text.get_text_before_offset,
    "at": Atspi.Text.get_text_at_offset,
    "after": Atspi.Text.get_text_after_offset,
}
FIELDS = {"Parameter a": "0.02", "Parameter b": "0.2", "Parameter c": "-65", "Parameter d": "8"}


def start_xvfb():
    read, write = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1024x768x24",
                               "-nolisten", "tcp"], pass_fds=[write], stderr=subprocess.DEVNULL)
    os.close(write)
    # The server writes its display number once it accepts connections.
    with os.fdopen(read) as numbers:
        display = numbers.readline().strip()
    if not display:
        sys.exit("Xvfb did not start")
    return server, ":" + display


def find_window(name):
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            if app is not None and app.get_name() == name and app.get_child_count() > 0:
                return app.get_child_at_index(0)
        time.sleep(0.1)
    sys.exit("the program did not appear on the accessibility bus")


def check_field(field, failures):
    name = field.get_name()
    text = Atspi.Text.get_text(field, 0, -1)
    length = Atspi.Text.get_character_count(field)
    if text != FIELDS[name]:
        failures.append(f"{name} holds {text!r}")
    for offset in range(length + 1):
        run = Atspi.Text.get_attribute_run(field, offset, False)
        if (run.start_offset, run.end_offset) != (0, length):
            failures.append(f"{name}: attribute run at {offset} is "
                            f"({run.start_offset}, {run.end_offset}), not (0, {length})")
        for boundary in BOUNDARIES:
            for side, query in QUERIES.items():
                asked = f"{name}: {boundary} {side} offset {offset}"
                try:
                    got = query(field, offset, getattr(Atspi.TextBoundaryType, boundary))
                except gi.repository.GLib.Error as error:
                    failures.append(f"{asked}: {error.message}")
                    return
                if not 0 <= got.start_offset <= got.end_offset <= length or \
                        got.content != text[got.start_offset:got.end_offset]:
                    failures.append(f"{asked}: ({got.content!r}, {got.start_offset}, "
                                    f"{got.end_offset})")
    # The word and the line at the end of the text are the last ones.
    last_word = Atspi.Text.get_text_at_offset(field, length, Atspi.TextBoundaryType.WORD_START)
    expected = "65" if text == "-65" else text
    if last_word.content != expected:
        failures.append(f"{name}: the word at the end is {last_word.content!r}")


def on_private_bus(program):
    with tempfile.TemporaryDirectory() as runtime:
        env = dict(os.environ, XDG_RUNTIME_DIR=runtime)
        inside = [sys.executable, os.path.abspath(__file__), "--inside", program]
        return subprocess.run(["dbus-run-session", "--"] + inside, env=env).returncode


def main():
    if sys.argv[1] != "--inside":
        return on_private_bus(sys.argv[1])
    program = sys.argv[2]
    server, display = start_xvfb()
    env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb",
               QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    child = subprocess.Popen([program], env=env)
    failures = []
    try:
        window = find_window(os.path.basename(program))
        fields = [window.get_child_at_index(i) for i in range(window.get_child_count())]
        fields = [f for f in fields if f.get_role() == Atspi.Role.TEXT]
        if sorted(f.get_name() for f in fields) != sorted(FIELDS):
            failures.append(f"fields: {[f.get_name() for f in fields]}")
        lengths = [Atspi.Text.get_character_count(field) for field in fields]
        for field in fields:
            check_field(field, failures)
        # Qt 6.4's bridge has no GetStringAtOffset: it answers with an error
        # at once. What matters is that it answers.
        for field in fields:
            try:
                length = Atspi.Text.get_character_count(field)
                Atspi.Text.get_string_at_offset(field, length, Atspi.TextGranularity.WORD)
            except gi.repository.GLib.Error as error:
                if "reply" in error.message:
                    failures.append(f"{field.get_name()}: GetStringAtOffset: {error.message}")
        # The names are cached on this side of the bus, the text is asked
        # for; a call without a reply counts nothing.
        if [Atspi.Text.get_character_count(field) for field in fields] != lengths:
            failures.append("the program no longer answers")
    finally:
        child.kill()
        child.wait()
        server.terminate()
        server.wait()
    for failure in failures:
        print("FAIL:", failure)
    print("fields checked:", "failed" if failures else "passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
