"""Drives the real vesko program through its accessibility tree, as a screen reader would.

The caller runs this inside a virtual display and a private D-Bus session (tools/e2e does); each test
starts the program in its own data directory and finds controls by their accessible name and role.
"""

import os
import signal
import subprocess
import time

import pyatspi

DEFAULT_TIMEOUT = 20.0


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


class App:
    """One running vesko program and its accessibility tree."""

    def __init__(self, program, data_dir, home, environment):
        self.data_dir = data_dir
        env = dict(os.environ)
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
        self.root = wait_for(self._application, "the program to appear on the accessibility bus")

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
