"""End-to-end tests of the real program against the reference agent and the identity emulator."""

import json
import os
import shutil
import stat
import subprocess
import tempfile
import unittest
import urllib.request

from desktop import App, wait_for

PROGRAM = os.environ["VESKO_E2E_PROGRAM"]
EMULATOR = os.environ.get("VESKO_E2E_EMULATOR", "http://127.0.0.1:9099")
PROJECT = os.environ.get("VESKO_E2E_PROJECT", "demo-vesko")
EMAIL = "e2e@vesko.test"
PASSWORD = "vesko-e2e"
WRONG_PASSWORD_MESSAGE = "Incorrect email or password. Please check and try again."


def emulator_request(method, path, body=None):
    request = urllib.request.Request(
        EMULATOR + path,
        method=method,
        data=None if body is None else json.dumps(body).encode(),
        headers={"Content-Type": "application/json", "Authorization": "Bearer owner"},
    )
    with urllib.request.urlopen(request, timeout=10) as reply:
        return reply.read()


def read(path):
    try:
        with open(path) as file:
            return file.read()
    except FileNotFoundError:
        return None


def reset_accounts():
    emulator_request("DELETE", f"/emulator/v1/projects/{PROJECT}/accounts")
    emulator_request(
        "POST",
        "/identitytoolkit.googleapis.com/v1/accounts:signUp?key=e2e-key",
        {"email": EMAIL, "password": PASSWORD, "returnSecureToken": True},
    )


class AppTest(unittest.TestCase):
    def setUp(self):
        reset_accounts()
        self.home = tempfile.mkdtemp(prefix="vesko-e2e-")
        self.data_dir = os.path.join(self.home, "data")
        self.apps = []

    def tearDown(self):
        for app in self.apps:
            app.quit()
        subprocess.run(["pkill", "-f", os.path.join(self.data_dir, "bin", "vesko-agent")], check=False)
        if os.environ.get("VESKO_E2E_KEEP"):
            print(f"kept {self.home} for a look")
        else:
            shutil.rmtree(self.home, ignore_errors=True)

    def start(self):
        app = App(PROGRAM, self.data_dir, self.home, {})
        self.apps.append(app)
        return app

    def sign_in(self, app, password=PASSWORD):
        if app.find("Email address", "text") is None:
            app.press("Sign in with email")
        app.type_into("Email address", EMAIL)
        app.type_into("Password", password)
        app.press("Sign in")

    def session_file(self):
        return os.path.join(self.data_dir, "auth_session.json")

    def test_wrong_password_is_refused_with_the_services_message(self):
        app = self.start()
        app.wait_for_node("Sign in with email", "push button")
        self.sign_in(app, password="not-the-password")
        app.wait_for_text(WRONG_PASSWORD_MESSAGE)
        self.assertFalse(os.path.exists(self.session_file()))

    def test_a_whole_run_from_first_start_to_sign_out(self):
        app = self.start()
        # First start: the sign-in page.
        app.wait_for_node("Sign in with email", "push button")
        self.sign_in(app)

        # The shell with its sidebar; a new profile joins the list.
        app.wait_for_node("Profiles")
        new_profile_rows = lambda: sum(1 for text in app.texts() if text == "New profile")
        before = wait_for(lambda: app.find("New profile", "push button") and new_profile_rows() + 1, "the shell") - 1
        app.press("New profile", "push button")
        wait_for(lambda: new_profile_rows() > before, "the new profile in the sidebar")

        # The settings page's "Dark" is written to the appearance file.
        app.press("Settings", None)
        app.press("Dark", None)
        appearance = os.path.join(self.data_dir, "appearance")
        wait_for(lambda: read(appearance) == "dark", "the appearance file")

        # The session survives a restart, in a file only the user can read.
        self.assertEqual(stat.S_IMODE(os.stat(self.session_file()).st_mode), 0o600)
        app.quit()
        self.apps.remove(app)
        app = self.start()
        app.wait_for_node("Profiles")
        self.assertIsNone(app.find("Sign in with email", "push button"))

        # Signing out, confirmed, returns to the sign-in page and forgets the session.
        app.press("Settings", None)
        app.press("Sign out")
        app.wait_for_text("Sign out of Vesko?")
        # The dialog's own "Sign out" comes after the page's in the tree.
        wait_for(lambda: len(app.matching("Sign out", "push button")) > 1, "the dialog's button")
        app.matching("Sign out", "push button")[-1].queryAction().doAction(0)
        app.wait_for_node("Sign in with email", "push button")
        wait_for(lambda: not os.path.exists(self.session_file()), "the session file to be deleted")


if __name__ == "__main__":
    unittest.main()
