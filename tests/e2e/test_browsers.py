"""End-to-end: a browser running without the extension, as the reference agent simulates it."""

import json
import os
import subprocess
import unittest

from desktop import wait_for
from test_app import AppTestCase

HEADLINE = "Google Chrome is running without Vesko"


class BrowserProtectionTest(AppTestCase):
    def browsers(self):
        try:
            with open(os.path.join(self.data_dir, "browsers.json")) as file:
                return {entry["id"]: entry for entry in json.load(file)["browsers"]}
        except (FileNotFoundError, ValueError):
            return {}

    def countdown_text(self):
        return next((text for text in self.app.texts() if "Vesko closes Google Chrome in" in text), None)

    def test_the_prompt_counts_down_and_closes_the_browser(self):
        self.app = self.start()
        self.app.wait_for_node("Sign in with email", "push button")
        self.sign_in(self.app)
        self.app.wait_for_node("Profiles")

        # The command the dev run documents starts Chrome without the extension.
        subprocess.run([os.path.join(os.path.dirname(__file__), "..", "..", "tools", "browser"), "chrome", "running"],
                       check=True, env=dict(os.environ, VESKO_DATA_DIR=self.data_dir), stdout=subprocess.DEVNULL)
        self.app.wait_for_text(HEADLINE)
        first = wait_for(self.countdown_text, "the countdown")
        wait_for(lambda: self.countdown_text() not in (None, first), "the countdown to move on")

        self.app.press("Close Google Chrome now")
        wait_for(lambda: not any(HEADLINE in text for text in self.app.texts()), "the prompt to go away")
        wait_for(lambda: self.browsers().get("chrome", {}).get("running") is False, "the browser to be closed")


if __name__ == "__main__":
    unittest.main()
