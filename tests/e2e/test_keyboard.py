"""End-to-end: the keyboard alone, with key presses the X server makes (XTest), not accessibility
actions. The tree is read only to see where the focus is."""

import json
import os
import subprocess
import time
import unittest

from desktop import CONTROL, RETURN, TAB, XKeyboard, wait_for
from test_app import AppTestCase

HEADLINE = "Google Chrome is running without Vesko"
PROMPT_BUTTONS = ("Not now", "Close Google Chrome now", "Add extension…")


class KeyboardTest(AppTestCase):
    def setUp(self):
        super().setUp()
        self.keyboard = XKeyboard()
        self.addCleanup(self.keyboard.close)

    def signed_in(self):
        app = self.start()
        app.wait_for_node("Sign in with email", "push button")
        app.take_keyboard()
        self.sign_in(app)
        app.wait_for_node("Profiles")
        return app

    def focused_name(self, app):
        node = app.focused()
        return node.name if node is not None else None

    def stored_profile_names(self):
        try:
            with open(os.path.join(self.data_dir, "agent-data", "state.json")) as file:
                return [profile.get("name") for profile in json.load(file).get("profiles", [])]
        except (FileNotFoundError, ValueError):
            return []

    def test_ctrl_q_quits_from_the_sign_in_page(self):
        app = self.start()
        app.wait_for_node("Sign in with email", "push button")
        app.take_keyboard()
        self.keyboard.press(ord("q"), CONTROL)
        wait_for(lambda: app.process.poll() is not None, "the program to end")
        self.assertEqual(app.process.returncode, 0)

    def test_tab_reaches_every_button_of_the_browser_prompt_while_it_counts_down(self):
        app = self.signed_in()
        subprocess.run([os.path.join(os.path.dirname(__file__), "..", "..", "tools", "browser"), "chrome", "running"],
                       check=True, env=dict(os.environ, VESKO_DATA_DIR=self.data_dir), stdout=subprocess.DEVNULL)
        app.wait_for_text(HEADLINE)
        # Slow enough that the countdown ticks between presses, as it does for a person.
        reached = []
        for _ in range(30):
            self.keyboard.press(TAB)
            time.sleep(0.35)
            name = self.focused_name(app)
            if name in PROMPT_BUTTONS and name not in reached:
                reached.append(name)
            if len(reached) == len(PROMPT_BUTTONS):
                break
        self.assertEqual(reached, list(PROMPT_BUTTONS), "the prompt's buttons in the order Tab reached them")

    def test_new_profiles_by_keys_and_a_name_typed_before_quitting_is_kept(self):
        app = self.signed_in()
        for round_ in range(1, 4):
            self.keyboard.press(ord("n"), CONTROL)
            wait_for(lambda: len(self.stored_profile_names()) == round_, f"profile {round_} to be made")
            wait_for(lambda: self.focused_name(app) == "Profile name", "the name field to take the keyboard")
            self.keyboard.type(f"round {round_}")
            if round_ < 3:
                self.keyboard.press(RETURN)
                wait_for(lambda: f"round {round_}" in self.stored_profile_names(), f"“round {round_}” to be stored")
        # The last name is typed, never entered, and the window is quit.
        self.keyboard.press(ord("q"), CONTROL)
        wait_for(lambda: app.process.poll() is not None, "the program to end")
        wait_for(lambda: "round 3" in self.stored_profile_names(), "the last name to be stored", timeout=5)
        self.assertEqual(sorted(self.stored_profile_names()), ["round 1", "round 2", "round 3"])


if __name__ == "__main__":
    unittest.main()
