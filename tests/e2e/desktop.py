"""Drives the real vesko program through its accessibility tree, as a screen reader would.

The caller runs this inside a virtual display and a private D-Bus session (tools/e2e does); each test
starts the program in its own data directory and finds controls by their accessible name and role.
"""

import ctypes
import os
import signal
import subprocess
import time

import pyatspi

DEFAULT_TIMEOUT = 20.0

# Roles of the nodes a person can act on; each needs a name of its own.
ACTING_ROLES = frozenset({
    "push button", "toggle button", "check box", "radio button", "combo box", "text", "password text",
    "menu item", "link", "slider", "spin button",
})

# X key symbols for keys() and XKeyboard.
TAB, RETURN, ESCAPE, SPACE = 0xFF09, 0xFF0D, 0xFF1B, 0x20
SHIFT, CONTROL = 0xFFE1, 0xFFE3


class XKeyboard:
    """Key presses made by the X server itself (its XTest extension, libxtst6), as a keyboard makes them:
    they reach whichever window has the keyboard, through the toolkit's whole input path."""

    def __init__(self):
        self._x11 = ctypes.CDLL("libX11.so.6")
        self._xtest = ctypes.CDLL("libXtst.so.6")
        self._x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self._x11.XOpenDisplay.restype = ctypes.c_void_p
        self._x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self._x11.XKeysymToKeycode.restype = ctypes.c_ubyte
        self._x11.XFlush.argtypes = [ctypes.c_void_p]
        self._x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self._xtest.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self._display = self._x11.XOpenDisplay(None)
        if not self._display:
            raise RuntimeError("no X display to send keys to")

    def close(self):
        if self._display:
            self._x11.XCloseDisplay(self._display)
            self._display = None

    def press(self, symbol, *modifiers):
        """Presses the key of an X key symbol with the modifier keys held, then lets go of them all."""
        codes = [self._x11.XKeysymToKeycode(self._display, each) for each in (*modifiers, symbol)]
        if 0 in codes:
            raise ValueError(f"no key for the symbol {symbol:#x}")
        for code in codes:
            self._xtest.XTestFakeKeyEvent(self._display, code, 1, 0)
        for code in reversed(codes):
            self._xtest.XTestFakeKeyEvent(self._display, code, 0, 0)
        self._x11.XFlush(self._display)
        time.sleep(0.15)

    def type(self, text):
        """Types lower-case letters, digits and spaces."""
        for character in text:
            self.press(ord(character))


class Timeout(AssertionError):
    pass


def wait_for(condition, what, timeout=DEFAULT_TIMEOUT, explain=None):
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Timeout(f"timed out waiting for {what}" + (f"; showing:\n{explain()}" if explain else ""))
        time.sleep(0.1)


def _children(node):
    for index in range(node.childCount):
        try:
            child = node.getChildAtIndex(index)
        except Exception:  # a node can vanish while it is being read
            continue
        if child is not None:
            yield child


def _is_showing(node):
    try:
        return node.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:
        return False


def _walk(node):
    yield node
    for child in _children(node):
        yield from _walk(child)


class Node:
    """What one showing node says about itself, with the nodes above it (window first)."""

    def __init__(self, node, ancestors):
        self.node = node
        self.role = node.getRoleName()
        self.name = node.name or ""
        self.ancestors = ancestors
        state = node.getState()
        self.focusable = state.contains(pyatspi.STATE_FOCUSABLE)
        self.enabled = state.contains(pyatspi.STATE_ENABLED)
        try:
            box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            self.box = (box.x, box.y, box.width, box.height)
        except Exception:
            self.box = (0, 0, 0, 0)
        try:
            text = node.queryText()
            self.text = text.getText(0, text.characterCount)
        except Exception:
            self.text = ""

    @property
    def acts(self):
        return self.role in ACTING_ROLES

    def __repr__(self):
        return f"{self.role} “{self.name}”"


def _context(node, common):
    """The names between `common` (exclusive) and the node (inclusive of its ancestors only)."""
    below = node.ancestors[next(i for i, each in enumerate(node.ancestors) if each is common) + 1:]
    return tuple(each.name for each in below if each.name)


def speech_problems(nodes):
    """What a screen reader user could not tell from this tree: acting nodes without a name, fields named
    by their content instead of their hint, and acting nodes of one name that nothing above them sets
    apart (two "Add extension…" in two unnamed rows)."""
    problems = []
    acting = [node for node in nodes if node.acts]
    for node in acting:
        if not node.name.strip():
            problems.append(f"{node} has no name (inside {node.ancestors[-1]})")
        elif node.role in ("text", "password text") and node.text and node.name == node.text:
            problems.append(f"{node} is named by its content, not its hint")
    by_name = {}
    for node in acting:
        if node.name.strip():
            by_name.setdefault(node.name, []).append(node)
    for name, alike in by_name.items():
        for index, first in enumerate(alike):
            for second in alike[index + 1:]:
                common = next(a for a in reversed(first.ancestors) if any(a is b for b in second.ancestors))
                if _context(first, common) == _context(second, common):
                    problems.append(f"two {first.role}s “{name}” with nothing to tell them apart")
    return problems


def _same(one, other):
    try:
        first, second = Node(one, []), Node(other, [])
    except Exception:
        return False
    return (first.role, first.name, first.box) == (second.role, second.name, second.box)


def out_of_reading_order(steps):
    """The Tab steps (pairs of stops, both measured after the step, so scrolling does not matter) that go
    wholly up in the same column, or left on the same line. A whole cycle goes back to its start once."""
    wrong = []
    for before, after in steps:
        bx, by, bw, bh = before.box
        ax, ay, aw, ah = after.box
        same_column = ax < bx + bw and bx < ax + aw
        same_line = ay < by + bh and by < ay + ah
        if (same_column and ay + ah <= by) or (same_line and not same_column and ax + aw <= bx):
            wrong.append(f"{before} → {after}")
    return wrong if len(wrong) > 1 else []


class App:
    """One running vesko program and its accessibility tree."""

    def __init__(self, program, data_dir, home, environment):
        self.data_dir = data_dir
        env = dict(os.environ)
        # The agent the app starts simulates its browsers (tools/browser), unless a test asks for real ones.
        env["VESKO_SIMULATED_BROWSERS"] = "1"
        env.update(environment)
        env.update({
            "VESKO_DATA_DIR": data_dir,
            "HOME": home,
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
            "QT_ACCESSIBILITY": "1",
        })
        env.pop("QT_QPA_PLATFORM", None)
        self.log_path = os.path.join(data_dir, "app-e2e.log")
        os.makedirs(data_dir, exist_ok=True)
        self._log = open(self.log_path, "ab")
        self.process = subprocess.Popen([program], env=env, stdout=self._log, stderr=subprocess.STDOUT)
        try:
            self.root = wait_for(self._application, "the program to appear on the accessibility bus")
        except BaseException:
            # The caller never gets the program to quit: it ends here.
            self.process.kill()
            self.process.wait()
            self._log.close()
            raise

    def _application(self):
        desktop = pyatspi.Registry.getDesktop(0)
        for application in _children(desktop):
            try:
                if application.get_process_id() == self.process.pid:
                    return application
            except Exception:
                continue
        return None

    def matching(self, name, role=None):
        """Every showing node with this accessible name (and role name, such as "push button"), in tree
        order: a dialog's controls come after the page's."""
        found = []
        for node in _walk(self.root):
            try:
                if node.name == name and (role is None or node.getRoleName() == role) and _is_showing(node):
                    found.append(node)
            except Exception:
                continue
        return found

    def dump(self):
        """The showing tree, one node a line, for a look when a test cannot find something."""
        lines = []

        def visit(node, depth):
            if _is_showing(node):
                lines.append("  " * depth + f"{node.getRoleName()} “{node.name}”")
            for child in _children(node):
                visit(child, depth + 1)

        visit(self.root, 0)
        return "\n".join(lines)

    def showing(self):
        """Every showing node, in tree order, as a Node."""
        found = []

        def visit(node, ancestors):
            try:
                if not _is_showing(node):
                    return
                entry = Node(node, ancestors)
            except Exception:  # gone while being read
                return
            found.append(entry)
            for child in _children(node):
                visit(child, ancestors + [entry])

        visit(self.root, [])
        return found

    def focused(self):
        for node in _walk(self.root):
            try:
                if node.getState().contains(pyatspi.STATE_FOCUSED) and _is_showing(node):
                    return node
            except Exception:
                continue
        return None

    def tab_cycle(self, limit=80):
        """Presses Tab until focus comes back to where it began: every step of the cycle as a pair of
        stops, both read after the step."""
        self.keys(TAB)
        start = wait_for(self.focused, "a focused control")
        steps = []
        before = start
        for _ in range(limit):
            self.keys(TAB)
            after = wait_for(self.focused, "a focused control")
            steps.append((Node(before, []), Node(after, [])))
            if after == start or _same(after, start):
                return steps
            before = after
        raise AssertionError("Tab never came back: " + ", ".join(repr(step[1]) for step in steps))

    def take_keyboard(self):
        """Gives the window the keyboard (there is no window manager to do it) with a click on an
        empty spot near its bottom-right corner."""
        frame = wait_for(lambda: self.find("Vesko", "frame"), "the window")
        box = frame.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        pyatspi.Registry.generateMouseEvent(box.x + box.width - 20, box.y + box.height - 3, "b1c")
        time.sleep(0.3)

    def keys(self, *symbols):
        """Types keys (X key symbols) into the window that has the keyboard."""
        for symbol in symbols:
            pyatspi.Registry.generateKeyboardEvent(symbol, None, pyatspi.KEY_SYM)
            time.sleep(0.15)

    def find(self, name, role=None):
        found = self.matching(name, role)
        return found[0] if found else None

    def texts(self):
        """Every showing name and text in the window, for assertions on what a person reads."""
        seen = []
        for node in _walk(self.root):
            if not _is_showing(node):
                continue
            if node.name:
                seen.append(node.name)
            try:
                text = node.queryText()
                seen.append(text.getText(0, text.characterCount))
            except NotImplementedError:
                pass
            except Exception:
                pass
        return seen

    def wait_for_node(self, name, role=None, timeout=DEFAULT_TIMEOUT):
        return wait_for(lambda: self.find(name, role), f"“{name}” ({role or 'any role'})", timeout, self.dump)

    def wait_for_text(self, text, timeout=DEFAULT_TIMEOUT):
        return wait_for(lambda: any(text in seen for seen in self.texts()), f"the text “{text}”", timeout,
                        self.dump)

    def press(self, name, role="push button", timeout=DEFAULT_TIMEOUT):
        node = self.wait_for_node(name, role, timeout)
        wait_for(lambda: node.getState().contains(pyatspi.STATE_ENABLED), f"“{name}” to be enabled", timeout)
        action = node.queryAction()
        for index in range(action.nActions):
            if action.getName(index) in ("Press", "press", "click", "Toggle", "toggle", "SetFocus"):
                action.doAction(index)
                return node
        action.doAction(0)
        return node

    def type_into(self, name, text, timeout=DEFAULT_TIMEOUT):
        """Replaces the text of the field named `name` (its hint, for a field without a label)."""
        node = wait_for(lambda: self.find(name, "text") or self.find(name, "password text"),
                        f"the field “{name}”", timeout)
        editable = node.queryEditableText()
        editable.setTextContents(text)
        return node

    def quit(self, timeout=10.0):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(timeout)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self._log.close()
        return self.process.returncode
