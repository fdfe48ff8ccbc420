"""End-to-end tests of the real program against the reference agent and the identity emulator."""

import json
import os
import shutil
import stat
import subprocess
import tempfile
import unittest
import urllib.request

from desktop import ESCAPE, RETURN, SPACE, TAB, App, out_of_reading_order, speech_problems, wait_for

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


class AppTestCase(unittest.TestCase):
    """A fresh home and data directory per test, the programs it started quit and its agent ended after
    it; no tests of its own."""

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


class AppTest(AppTestCase):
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
        # Behind the dialog the page is out of reach, so the one "Sign out" left is the dialog's.
        wait_for(lambda: "Sign out of Vesko?" in app.texts() and len(app.matching("Sign out", "push button")) == 1,
                 "the page's button to leave the tree")
        app.press("Sign out")
        app.wait_for_node("Sign in with email", "push button")
        wait_for(lambda: not os.path.exists(self.session_file()), "the session file to be deleted")

    def test_every_screen_speaks_to_a_screen_reader_and_the_keyboard(self):
        os.makedirs(self.data_dir, exist_ok=True)
        browsers = [
            {"id": "chrome", "name": "Google Chrome", "running": True, "extension": True},
            {"id": "firefox", "name": "Firefox", "running": True, "guarded": False},
            {"id": "brave", "name": "Brave"},
        ]

        def write_browsers():
            path = os.path.join(self.data_dir, "browsers.json")
            with open(path + ".new", "w") as file:
                json.dump({"browsers": browsers}, file)
            os.replace(path + ".new", path)

        write_browsers()
        app = self.start()
        app.wait_for_node("Sign in with email", "push button")
        app.take_keyboard()
        problems = []

        def look(screen, headings=(), tab=True):
            """Records what a screen reader and a keyboard user would stumble on here."""
            nodes = app.showing()
            problems.extend(f"{screen}: {problem}" for problem in speech_problems(nodes))
            shown = {node.name for node in nodes if node.role == "heading"}
            problems.extend(f"{screen}: “{name}” is not a heading" for name in headings if name not in shown)
            if tab:
                steps = app.tab_cycle()
                problems.extend(f"{screen}: Tab goes {step}" for step in out_of_reading_order(steps))
                reached = {(after.role, after.name) for _, after in steps}
                # Behind a dialog nothing is to be reached.
                dialogs = [node for node in nodes if node.role == "dialog"]
                problems.extend(f"{screen}: Tab never reaches {node}" for node in nodes
                                if node.acts and node.focusable and node.enabled
                                and (not dialogs or any(a is dialogs[-1] for a in node.ancestors))
                                and (node.role, node.name) not in reached)
            return nodes

        def expect(condition, problem):
            if not condition:
                problems.append(problem)

        def tab_to(name):
            for _ in range(40):
                if (app.focused() or app.root).name == name:
                    return
                app.keys(TAB)
            self.fail(f"Tab never reaches “{name}”")

        def gone_on_escape(name, role):
            app.keys(ESCAPE)
            wait_for(lambda: app.find(name, role) is None, f"Escape to close the dialog with “{name}”")

        look("sign-in page", ["VESKO"])
        # Space on the focused button opens the e-mail area.
        tab_to("Sign in with email")
        app.keys(SPACE)
        app.wait_for_node("Email address", "text")
        look("e-mail sign-in", ["VESKO"])
        for name, role in (("Email address", "text"), ("Password", "password text")):
            expect(app.find(name, role), f"no {role} named by its hint “{name}”")
        self.sign_in(app, password="not-the-password")
        app.wait_for_text(WRONG_PASSWORD_MESSAGE)
        expect(app.find(WRONG_PASSWORD_MESSAGE, "alert"), "the sign-in message is not an alert")

        app.press("Terms of Service", "link")
        app.wait_for_node("Close (Esc)")
        look("policy viewer", ["Terms of Service"])
        expect(app.find("Terms of Service", "dialog"), "the policy viewer is not a dialog")
        gone_on_escape("Close (Esc)", "push button")

        self.sign_in(app)
        app.wait_for_node("Profiles")
        app.press("New profile", "push button")
        app.wait_for_node("Profile name", "text")
        app.press("Show YouTube filters")
        app.wait_for_node("Hide YouTube filters")
        for site in ("example.com", "example.org"):
            app.type_into("Add a website", site)
            app.press("Add")
            app.wait_for_node(f"Remove {site}")
        look("profile page", ["Social networks", "Global filters", "Blocked websites", "Schedule"])

        app.press("On a schedule")
        app.wait_for_node("Save")
        look("schedule editor")
        expect(app.find("Schedule editor", "dialog"), "the schedule editor is not a dialog")
        gone_on_escape("Save", "push button")

        app.press("Lock this profile")
        app.wait_for_node("30 minutes", "menu item")
        look("lock menu", tab=False)
        app.press("30 minutes", "menu item")
        app.wait_for_node("Lock", "push button")
        look("confirm dialog")
        expect(app.find("Lock “New profile”?", "dialog"), "the confirmation is not a dialog")
        gone_on_escape("Lock", "push button")
        app.press("Lock this profile")
        app.press("30 minutes", "menu item")
        app.wait_for_node("Lock", "push button")
        tab_to("Lock")
        app.keys(RETURN)
        # The locked body is out of reach and out of the tree; the header still speaks.
        app.wait_for_node("Extend the lock")
        wait_for(lambda: app.find("YouTube: Blocked") is None, "the locked body to leave the tree", 5, app.dump)
        self.assertIsNone(app.find("Add a website"))
        self.assertIsNotNone(app.find("More actions"))

        for section, headings in (
            ("Browsers", ["Browsers", "When a browser runs without Vesko", "Add the extension"]),
            ("Activity", ["Activity", "Today", "By network, today", "All time"]),
            ("Settings", ["Settings", "Appearance", "Account"]),
        ):
            app.press(section)
            wait_for(lambda: app.find(headings[1]), f"the {section} page")
            look(f"{section} page", headings)
        expect(app.find(os.path.realpath(self.data_dir)) or app.find(self.data_dir),
               "the data folder's path is not read out")

        # A guarded browser starts without the extension: the prompt over the page.
        browsers[2]["running"] = True
        write_browsers()
        app.wait_for_node("Close Brave now")
        look("browser prompt", tab=False)

        self.assertEqual(problems, [], "\n" + "\n".join(problems))


if __name__ == "__main__":
    unittest.main()
