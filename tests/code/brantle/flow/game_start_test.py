#!/usr/bin/env python3
"""The built game starts under an X server: its log shows the permanent services in their order
(normal, and the level editor's with "/STARTUP:EDIT"), the start-up writes no error, and an
interrupt ends the program cleanly. With Mesa's shader cache folder one that cannot be written
(as on a full disk), the game starts with the cache off and says so once.

Usage: game_start_test.py PROGRAM   (run in the build folder that holds the built Data)
Needs Xvfb; without it the test is skipped, except under CI (CI=true), where it fails.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

from game_under_x import Game

NORMAL = [
    "NetworkDebugService", "ZNOnlinePlugInService", "MessageRegistrationService", "TransitionService",
    "InputTranslationService", "AppDataService::LoadSaveGameAndSettings", "AudioService", "MissionService",
    "ZNFE_DataSetupService", "FlowControlService", "RumbleService", "ActiveObjectRegistrationService",
    "ZNFE_LandscapeWrapperEntity", "ReplayMessageStoreService", "XMessageRelayService", "StatsCollectorService",
    "GameBrowserService", "ZNSceneManagerService",
]
EDITOR = [
    "NetworkDebugService", "ZNOnlinePlugInService", "MessageRegistrationService", "TransitionService",
    "InputTranslationService", "AppDataService::LoadSaveGameAndSettings", "AudioService", "FlowControlService",
    "RumbleService", "ActiveObjectRegistrationService", "ZNFE_LandscapeWrapperEntity", "ReplayMessageStoreService",
    "XMessageRelayService", "MissionService", "ZNFE_DataSetupService", "GameBrowserService", "ZNSceneManagerService",
]
PREFIX = "MainServiceStartup: "


class XServer:
    """An Xvfb of the test's own, on the first free display."""

    def __enter__(self):
        read, write = os.pipe()
        self.server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "800x600x24", "-nolisten",
                                        "tcp"], pass_fds=(write,), stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as numbers:
            self.display = ":" + numbers.readline().strip()
        return self

    def __exit__(self, *_):
        self.server.terminate()
        self.server.wait(timeout=30)


def run_game(program, arguments, environment=None):
    """Starts the game on an X server of its own, waits for the end of its start-up, interrupts
    it (as closing its window does); returns the exit status and the log."""
    # The user's folders and the single-instance lock are the test's own: another game running on
    # the machine neither blocks nor sees this one.
    with tempfile.TemporaryDirectory() as user, XServer() as x:
        game = Game(program, arguments, user, display=x.display, environment=environment)
        game.wait_for("AppDataService::InitScene done", 120)
        return game.stop()


def started_order(text):
    names = []
    for line in text.splitlines():
        at = line.find(PREFIX)
        if at < 0:
            continue
        step = line[at + len(PREFIX):]
        for ending in (" is not part of this program; not started", " could not be started", " started"):
            if step.endswith(ending):
                step = step[: -len(ending)]
                break
        if "message names registered" not in step:
            names.append(step)
    return names


class GameStartTest(unittest.TestCase):
    program = None

    def setUp(self):
        if shutil.which("Xvfb") is None:
            if os.environ.get("CI") == "true":
                self.fail("Xvfb is needed under CI")
            self.skipTest("Xvfb is not installed")

    def check(self, arguments, order):
        status, text = run_game(self.program, arguments)
        self.assertIn("AppDataService::InitScene done", text, text[-4000:])
        self.assertEqual(started_order(text), order)
        self.assertIn("1054 message names registered", text)
        start = text[: text.find("AppDataService::InitScene done")]
        self.assertNotIn("***Error", start, start[-4000:])
        self.assertIn("BrantleApp::ShowMouse", text)
        self.assertEqual(status, 0, text[-4000:])

    def test_normal_order(self):
        self.check([], NORMAL)

    def test_level_editor_order(self):
        self.check(["/STARTUP:EDIT"], EDITOR)

    def test_a_shader_cache_folder_that_cannot_be_written_turns_the_cache_off_with_one_line(self):
        with tempfile.TemporaryDirectory() as folder:
            # A folder under a plain file can never be made, as one on a full disk takes no writes.
            blocker = os.path.join(folder, "a-file")
            open(blocker, "w").close()
            cache = os.path.join(blocker, "mesa_shader_cache")
            status, text = run_game(self.program, [], {"MESA_SHADER_CACHE_DIR": cache,
                                                       "MESA_SHADER_CACHE_DISABLE": None,
                                                       "MESA_GLSL_CACHE_DISABLE": None})
        self.assertIn("AppDataService::InitScene done", text, text[-4000:])
        notices = [line for line in text.splitlines() if "OpenGL runs without a shader cache" in line]
        self.assertEqual(len(notices), 1, text[-4000:])
        self.assertIn(cache, notices[0])
        self.assertEqual(status, 0, text[-4000:])


if __name__ == "__main__":
    GameStartTest.program = os.path.abspath(sys.argv[1])
    unittest.main(argv=sys.argv[:1])
