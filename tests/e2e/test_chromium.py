"""End-to-end: the real Chromium, headless in the test's home, seen, closed and connected by the agent's
real browser world, and the test web extension talking to the agent through the native-messaging host."""

import json
import os
import shutil
import signal
import subprocess
import unittest

from desktop import App, wait_for
from test_app import PROGRAM, AppTestCase

SYSTEM_CHROMIUM = "/usr/lib/chromium"
EXTENSION = os.path.join(os.path.dirname(os.path.abspath(__file__)), "extension")
HOST_NAME = "com.vesko.native_host"
REPLY_MARK = "vesko-test reply "


def extension_id():
    with open(os.path.join(EXTENSION, "ID")) as file:
        return file.read().strip()


class Chromium:
    """One headless Chromium that the test started, with its log; only it and its children are ever
    signalled."""

    def __init__(self, program, home, data_dir, log_path, extension=None):
        arguments = [
            program, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
            "--disable-background-networking", "--disable-component-update", "--disable-sync",
            # The user-level native-messaging folder is the profile folder's NativeMessagingHosts: the
            # default profile folder under the temporary home keeps it where the agent writes.
            f"--user-data-dir={home}/.config/chromium",
            # Console lines of the extension's worker go to standard error with the browser's own log.
            "--enable-logging=stderr",
        ]
        if os.geteuid() == 0:
            arguments.append("--no-sandbox")
        if extension:
            arguments.append(f"--load-extension={extension}")
        arguments.append("about:blank")
        self.log_path = log_path
        self._log = open(log_path, "ab")
        # The host finds the agent through VESKO_DATA_DIR, as the browser passes its environment on.
        environment = dict(os.environ, HOME=home, VESKO_DATA_DIR=data_dir)
        self.process = subprocess.Popen(arguments, env=environment, stdin=subprocess.DEVNULL, stdout=self._log,
                                        stderr=subprocess.STDOUT, start_new_session=True)

    def has_ended(self):
        """Whether the main process has exited, without reaping it: until it is reaped its pid and its
        process group cannot name anything else."""
        return os.waitid(os.P_PID, self.process.pid, os.WEXITED | os.WNOHANG | os.WNOWAIT) is not None

    def replies(self):
        """The extension's logged replies, in order."""
        found = []
        with open(self.log_path, errors="replace") as log:
            for line in log:
                start = line.find(REPLY_MARK)
                end = line.rfind('", source:')
                if start >= 0 and end > start:
                    try:
                        found.append(json.loads(line[start + len(REPLY_MARK):end]))
                    except ValueError:
                        pass
        return found

    def stop(self):
        """Ends this browser and every process it started (they share its process group)."""
        try:
            os.killpg(self.process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        self.process.wait()
        self._log.close()


class ChromiumTest(AppTestCase):
    def setUp(self):
        super().setUp()
        self.browsers = []
        # A browser root of the test's own: a linked copy of the system's Chromium, so that the agent's
        # table names only the program this test runs, and no other Chromium on the machine is its concern.
        self.root = os.path.join(self.home, "root")
        copy = os.path.join(self.root, SYSTEM_CHROMIUM.lstrip("/"))
        os.makedirs(os.path.dirname(copy))
        if subprocess.run(["cp", "-al", SYSTEM_CHROMIUM, copy], stderr=subprocess.DEVNULL).returncode != 0:
            # Without the right to link another user's files, a copy does.
            shutil.rmtree(copy, ignore_errors=True)
            subprocess.run(["cp", "-r", "--reflink=auto", SYSTEM_CHROMIUM, copy], check=True)
        self.program = os.path.join(copy, "chromium")
        self.extension = os.path.join(self.home, "extension")
        shutil.copytree(EXTENSION, self.extension)

    def tearDown(self):
        for browser in self.browsers:
            browser.stop()
        super().tearDown()

    def start_chromium(self, extension=None):
        log = os.path.join(self.home, f"chromium-{len(self.browsers) + 1}.log")
        browser = Chromium(self.program, self.home, self.data_dir, log, extension)
        self.browsers.append(browser)
        return browser

    def wait_until_ended(self, browser, what):
        wait_for(browser.has_ended, what, timeout=15)

    def manifest_path(self):
        return os.path.join(self.home, ".config", "chromium", "NativeMessagingHosts", HOST_NAME + ".json")

    def test_the_agent_guards_closes_and_connects_the_real_chromium(self):
        # The agent watches the real browsers, with the system's programs looked for under the test's root.
        app = App(PROGRAM, self.data_dir, self.home,
                  {"VESKO_BROWSER_ROOT": self.root, "VESKO_SIMULATED_BROWSERS": "0"})
        self.apps.append(app)
        app.wait_for_node("Sign in with email", "push button")
        self.sign_in(app)
        app.wait_for_node("Profiles")
        app.press("Browsers")
        app.wait_for_text("Vesko isn't connected to Chromium yet")

        # Without the extension the prompt appears; the page behind it is out of reach until it is put
        # away, and then its row counts down and its "Close now" ends the browser.
        first = self.start_chromium()
        app.wait_for_text("Chromium is running without Vesko")
        app.press("Not now")
        app.wait_for_text("Needs the extension, closes in")
        app.press("Close now")
        self.wait_until_ended(first, "the row's button to end Chromium")

        # Started again: a new prompt, whose button ends the browser.
        second = self.start_chromium()
        app.wait_for_text("Chromium is running without Vesko")
        app.press("Close Chromium now")
        self.wait_until_ended(second, "the prompt's button to end Chromium")
        app.wait_for_text("Closed · Extension needed")

        # "Connect" lets Chromium start the host for the test extension, and for nothing else.
        app.press("Connect")
        wait_for(lambda: os.path.exists(self.manifest_path()), "the host's manifest")
        with open(self.manifest_path()) as file:
            manifest = json.load(file)
        self.assertEqual(manifest["name"], HOST_NAME)
        self.assertEqual(manifest["type"], "stdio")
        self.assertTrue(os.access(manifest["path"], os.X_OK), manifest["path"])
        self.assertEqual(manifest["allowed_origins"], [f"chrome-extension://{extension_id()}/"])

        # With the extension: protected, and the extension's "sync" brought the policy back.
        third = self.start_chromium(self.extension)
        app.wait_for_text("Protected, extension 0.1.0")
        wait_for(lambda: any("policy" in reply for reply in third.replies()), "the policy in a reply",
                 explain=lambda: open(third.log_path, errors="replace").read()[-4000:])
        policy = next(reply for reply in third.replies() if "policy" in reply)
        self.assertIs(policy["ok"], True)
        self.assertIsInstance(policy["policy"]["policyVersion"], int)
        # Once the extension applies that version, a "sync" is answered with nothing more to do.
        wait_for(lambda: {"ok": True} in third.replies(), "the reply to the applied policy")
        self.assertFalse(third.has_ended())


if __name__ == "__main__":
    unittest.main()
