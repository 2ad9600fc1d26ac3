"""The parameter fields through the desktop's accessibility bus.

Run with the program as the argument. It starts a private session bus
(dbus-run-session) with a runtime folder of its own, where AT-SPI's bus
puts its socket, so that runs at once do not share one; on it an Xvfb of
its own and the program with Qt's AT-SPI bridge on. Then it asks each
field, as a screen reader would, for its attribute runs and for every text
item at every offset. Each query must answer, and the program must still
answer afterwards: a query that spins the program shows as a call without
a reply. It asks for each character and the extents of each range, which
must agree with the characters' own. Then it calls every method of the
text interfaces as a hostile client would, with offsets of -1, INT_MIN,
INT_MAX and beyond the end, reversed ranges and insertions with lengths
far beyond their text: each must be refused, the fields must hold what
they should, the program must answer and its memory must not have grown.
The slowest of these calls is printed. Last, every method a field or the
window lists is called without its arguments, on a connection of its own:
each must be refused, and the program must still answer. Exit code 77 where a tool is
missing.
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
INT_MIN, INT_MAX = -2**31, 2**31 - 1
# "𝟖.𝟓": three characters, five UTF-16 units in the program.
PAIRS = "\U0001D7D6.\U0001D7D3"
# Resident memory may move by what the bus and the caches take; not by a
# padded text.
GROWTH_KB = 20 * 1024
PEAK_GROWTH_KB = 512 * 1024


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


def memory_kb(pid, field="VmRSS"):
    """The resident memory, or another field of /proc/pid/status."""
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return 0


def hostile_calls(length):
    """(name, call) for each hostile call on a field of `length` characters;
    each call takes the field and changes nothing."""
    T, E = Atspi.Text, Atspi.EditableText
    offsets = [-1, INT_MIN, INT_MAX, length + 10, length + 1]
    ranges = [(-1, 0), (-1, 2), (INT_MIN, INT_MAX), (0, INT_MAX), (INT_MAX, -1),
              (0, length + 10), (2, 1), (length, 0), (INT_MIN, -1), (0, -2)]
    screen = Atspi.CoordType.SCREEN
    calls = []
    for o in offsets:
        for boundary in ("CHAR", "WORD_START", "SENTENCE_END", "LINE_START"):
            kind = getattr(Atspi.TextBoundaryType, boundary)
            calls += [(f"get_text_before_offset({o}, {boundary})",
                       lambda f, o=o, k=kind: T.get_text_before_offset(f, o, k)),
                      (f"get_text_at_offset({o}, {boundary})",
                       lambda f, o=o, k=kind: T.get_text_at_offset(f, o, k)),
                      (f"get_text_after_offset({o}, {boundary})",
                       lambda f, o=o, k=kind: T.get_text_after_offset(f, o, k))]
        calls += [(f"get_character_at_offset({o})", lambda f, o=o: T.get_character_at_offset(f, o)),
                  (f"get_character_extents({o})",
                   lambda f, o=o: T.get_character_extents(f, o, screen)),
                  (f"get_attribute_run({o})", lambda f, o=o: T.get_attribute_run(f, o, False)),
                  (f"set_caret_offset({o})", lambda f, o=o: T.set_caret_offset(f, o)),
                  (f"get_selection({o})", lambda f, o=o: T.get_selection(f, o)),
                  (f"remove_selection({o})", lambda f, o=o: T.remove_selection(f, o)),
                  (f"insert_text({o}, 'x', 1)", lambda f, o=o: E.insert_text(f, o, "x", 1)),
                  (f"insert_text({o}, 'x', {INT_MAX})",
                   lambda f, o=o: E.insert_text(f, o, "x", INT_MAX)),
                  (f"paste_text({o})", lambda f, o=o: E.paste_text(f, o))]
        for p in (INT_MIN, INT_MAX, -1):
            calls.append((f"get_offset_at_point({o}, {p})",
                          lambda f, o=o, p=p: T.get_offset_at_point(f, o, p, screen)))
    for a, b in ranges:
        calls += [(f"get_text({a}, {b})", lambda f, a=a, b=b: T.get_text(f, a, b)),
                  (f"set_selection(0, {a}, {b})", lambda f, a=a, b=b: T.set_selection(f, 0, a, b)),
                  (f"add_selection({a}, {b})", lambda f, a=a, b=b: T.add_selection(f, a, b)),
                  (f"scroll_substring_to({a}, {b})",
                   lambda f, a=a, b=b: T.scroll_substring_to(f, a, b, Atspi.ScrollType.ANYWHERE)),
                  (f"delete_text({a}, {b})", lambda f, a=a, b=b: E.delete_text(f, a, b)),
                  (f"cut_text({a}, {b})", lambda f, a=a, b=b: E.cut_text(f, a, b)),
                  (f"copy_text({a}, {b})", lambda f, a=a, b=b: E.copy_text(f, a, b))]
    # Qt's own bridge answers a range's extents by asking for each offset
    # from the start to the end: with an end of INT_MAX it never stops, and
    # from INT_MIN it asks 2^31 times.
    for a, b in ranges + [(INT_MAX, INT_MIN), (INT_MIN, INT_MIN + 5), (INT_MAX - 5, INT_MAX - 1)]:
        for coords in ("SCREEN", "WINDOW", "PARENT"):
            kind = getattr(Atspi.CoordType, coords)
            calls.append((f"get_range_extents({a}, {b}, {coords})",
                          lambda f, a=a, b=b, k=kind: T.get_range_extents(f, a, b, k)))
    return calls


def check_answers(field, text, failures):
    """The character at each offset is its code point, and a range's
    extents are the union of its characters' extents: its end is not one of
    them, and -1 is the end of the text."""
    T = Atspi.Text
    Atspi.EditableText.set_text_contents(field, text)
    for offset, character in enumerate(text):
        got = T.get_character_at_offset(field, offset)
        if got != ord(character):
            failures.append(f"{text!r}: get_character_at_offset({offset}) answered {got}")
    for coords in ("SCREEN", "WINDOW"):
        kind = getattr(Atspi.CoordType, coords)
        boxes = [T.get_character_extents(field, i, kind) for i in range(len(text))]
        for a in range(len(text)):
            for b in range(a + 1, len(text) + 1):
                inside = boxes[a:b]
                left, top = min(r.x for r in inside), min(r.y for r in inside)
                union = (left, top, max(r.x + r.width for r in inside) - left,
                         max(r.y + r.height for r in inside) - top)
                for end in (b, -1) if b == len(text) else (b,):
                    got = T.get_range_extents(field, a, end, kind)
                    if (got.x, got.y, got.width, got.height) != union:
                        failures.append(f"{text!r}: get_range_extents({a}, {end}, {coords}) "
                                        f"answered {(got.x, got.y, got.width, got.height)}, "
                                        f"not {union}")


def check_hostile(field, text, pid, failures):
    """Sets the field's text, calls every hostile call on it and checks that
    each was refused and left the text as it was; then insertions whose
    length goes beyond their text."""
    E, T = Atspi.EditableText, Atspi.Text
    E.set_text_contents(field, text)
    # The clipboard holds a text, so that a paste would insert it.
    E.copy_text(field, 0, 1)
    before = memory_kb(pid)
    peak_before = memory_kb(pid, "VmPeak")
    answers = {}
    slowest = (0.0, "")
    for name, call in hostile_calls(len(text)):
        start = time.monotonic()
        try:
            answers[name] = call(field)
        except gi.repository.GLib.Error as error:
            if "reply" in error.message:
                failures.append(f"{text!r}: {name}: {error.message}")
                return
        slowest = max(slowest, (time.monotonic() - start, name))
        now = T.get_text(field, 0, -1)
        if now != text:
            failures.append(f"{text!r}: {name} left {now!r}")
            E.set_text_contents(field, text)
    for name, got in answers.items():
        if name.startswith("get_text_") and not name.startswith(f"get_text_at_offset({len(text)},"):
            if (got.content, got.start_offset, got.end_offset) != ("", -1, -1):
                failures.append(f"{text!r}: {name} answered {got.content!r} "
                                f"{got.start_offset} {got.end_offset}")
        if name.startswith("get_text(") and got != "":
            failures.append(f"{text!r}: {name} answered {got!r}")
        if name.startswith(("get_character_extents", "get_range_extents")) and \
                (got.width, got.height) != (0, 0):
            failures.append(f"{text!r}: {name} answered a rectangle {got.width} x {got.height}")
        if name.startswith("get_character_at_offset") and got != 0:
            failures.append(f"{text!r}: {name} answered {got}")
        if name.startswith("get_attribute_run") and (got.start_offset, got.end_offset) != (-1, -1):
            failures.append(f"{text!r}: {name} answered ({got.start_offset}, {got.end_offset})")
    # An insertion takes at most the characters it is given, in characters,
    # however far beyond them its length goes; -1 is all of them, and any
    # other negative length none.
    for position, inserted, length, expected in [
            (1, "x", 11, text[:1] + "x" + text[1:]),
            (len(text), "x", 4096, text + "x"),
            (0, "x", INT_MAX, "x" + text),
            (0, PAIRS, INT_MAX, PAIRS + text),
            (len(text), PAIRS, 1, text + PAIRS[0]),
            (1, "xyz", 2, text[:1] + "xy" + text[1:]),
            (1, "xyz", -1, text[:1] + "xyz" + text[1:]),
            (1, "xyz", INT_MIN, text)]:
        E.set_text_contents(field, text)
        start = time.monotonic()
        E.insert_text(field, position, inserted, length)
        name = f"insert_text({position}, {inserted!r}, {length})"
        slowest = max(slowest, (time.monotonic() - start, name))
        now = T.get_text(field, 0, -1)
        if now != expected or T.get_character_count(field) != len(expected):
            failures.append(f"{text!r}: {name} left {now!r}, not {expected!r}")
    E.set_text_contents(field, text)
    grown = memory_kb(pid) - before
    if grown > GROWTH_KB:
        failures.append(f"{text!r}: the program grew by {grown} kB")
    # What the program asks for and hands back at once counts too: a text
    # padded to INT_MAX units is 4 GB of address space, untouched.
    reached = memory_kb(pid, "VmPeak") - peak_before
    if reached > PEAK_GROWTH_KB:
        failures.append(f"{text!r}: the program's address space reached {reached} kB more")
    print(f"{text!r}: slowest call {slowest[0] * 1000:.1f} ms, {slowest[1]}")


def a11y_bus():
    """A connection of this process's own to the accessibility bus, for
    calls that pyatspi would not make."""
    from gi.repository import Gio
    session = Gio.bus_get_sync(Gio.BusType.SESSION)
    address = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress",
                                None, None, Gio.DBusCallFlags.NONE, 10000, None).unpack()[0]
    flags = Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | \
        Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION
    return Gio.DBusConnection.new_for_address_sync(address, flags, None, None)


def check_missing_arguments(objects, failures):
    """Every method each object lists, called without its arguments, and
    each property call short of its interface, name or value: each is
    refused, and the program goes on answering."""
    from gi.repository import Gio, GLib
    bus = a11y_bus()
    for obj in objects:
        name, path, label = obj.app.bus_name, obj.path, obj.get_name()
        xml = bus.call_sync(name, path, "org.freedesktop.DBus.Introspectable", "Introspect", None,
                            None, Gio.DBusCallFlags.NONE, 10000, None).unpack()[0]
        calls = [(i.name, m.name, None) for i in Gio.DBusNodeInfo.new_for_xml(xml).interfaces
                 for m in i.methods if m.in_args]
        calls += [("org.freedesktop.DBus.Properties", member, GLib.Variant(signature, values))
                  for member, signature, values in [
                      ("Get", "(s)", ("org.a11y.atspi.Text",)),
                      ("Set", "(ss)", ("org.a11y.atspi.Text", "CaretOffset"))]]
        for interface, member, arguments in calls:
            try:
                bus.call_sync(name, path, interface, member, arguments, None,
                              Gio.DBusCallFlags.NONE, 10000, None)
                failures.append(f"{label}: {interface}.{member} without its arguments was taken")
            except GLib.Error as error:
                if "InvalidArgs" not in error.message:
                    failures.append(f"{label}: {interface}.{member} without its arguments: "
                                    f"{error.message}")
                    return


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
        c = next(field for field in fields if field.get_name() == "Parameter c")
        for text in (FIELDS["Parameter c"], PAIRS):
            try:
                check_answers(c, text, failures)
                check_hostile(c, text, child.pid, failures)
            except gi.repository.GLib.Error as error:
                failures.append(f"{text!r}: {error.message}")
                break
        Atspi.EditableText.set_text_contents(c, FIELDS["Parameter c"])
        check_missing_arguments([c, window], failures)
        # The names are cached on this side of the bus, the text is asked
        # for; a call without a reply counts nothing.
        try:
            if Atspi.Text.get_text(c, 0, -1) != FIELDS["Parameter c"]:
                failures.append(f"field c holds {Atspi.Text.get_text(c, 0, -1)!r}")
            if [Atspi.Text.get_character_count(field) for field in fields] != lengths:
                failures.append("the program no longer answers")
        except gi.repository.GLib.Error as error:
            failures.append(f"the program no longer answers: {error.message}")
        if child.poll() is not None:
            failures.append(f"the program ended with {child.returncode}")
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
