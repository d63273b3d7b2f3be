"""The built game on a test's X server, driven with xdotool; shared by the tests that press keys in it.

A test script's main calls run_under_x: outside the X server it starts itself again under
xvfb-run -a; inside it runs the script's test case. Without xvfb-run or xdotool the test passes
with a note, except under CI (CI=true), where it fails.

Every key is pressed once the game has logged the state the key needs (the menu that takes input,
the item in focus, the pop-up that closed), never after a fixed wait: a busy machine may take
seconds for a frame.
"""
import codecs
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest


# The match's first frame of play. The first turn is chosen while the match still loads, and the
# game drops every key it gets before play (as it drops a key pressed on the loading screen): a
# key for the match waits for this line, not for the first "takes its turn".
PLAY_IN_VIEW = "LandscapeGraphicEntity: play is in view"


def takes_input(menu):
    """The line the game logs once the menu (its item name) takes the player's keys."""
    return "Menu %s takes input\n" % menu


def focus(menu, item):
    """The line the game logs when the menu's focus moves to the item."""
    return "Menu %s focuses %s\n" % (menu, item)


def row(item, number):
    """The line the game logs when the list item's selection moves to the row (0 is the first)."""
    return "List %s selects row %d\n" % (item, number)


def closes(pop_up):
    """The line the game logs when the pop-up (its menu's data name) closes."""
    return "Pop-up %s closes\n" % pop_up


def patience():
    """The factor BRANTLE_DRIVE_PATIENCE (1 to 100, 5 when unset) stretches every wait's bound by. The
    bounds are a quiet machine's; the sanitized test build on a busy core draws a frame a second or
    slower and answers a key ten to twenty seconds after it was pressed, so a bound of a minute was
    met only narrowly. The bounds only decide when a test gives up; a passing test waits for the
    game's state, never for them (CTest's time limit stops a hung one)."""
    text = os.environ.get("BRANTLE_DRIVE_PATIENCE", "5")
    try:
        factor = float(text)
    except ValueError:
        factor = 0.0
    if not 1.0 <= factor <= 100.0:
        raise SystemExit("BRANTLE_DRIVE_PATIENCE must be a number from 1 to 100, not %r" % text[:40])
    return factor


def until(condition, seconds, every=0.05):
    """Whether the condition holds within the time (stretched by the patience), asked again every so often."""
    deadline = time.monotonic() + seconds * patience()
    while True:
        if condition():
            return True
        if time.monotonic() >= deadline:
            return False
        time.sleep(every)  # how often the state is asked again, not a wait for the game


# A drive test needs the game's states, not smooth pictures: at most 12 frames a second take under
# half a core, so that four drive tests share two cores (the match's clock does not depend on the
# frame rate). It stays above the rate of a menu at rest, which the rest tests wait for.
DRIVE_FRAME_RATE = "/MAXFPS:12"

# A test that follows the game's log and state rather than its pictures asks for a small window:
# software GL's time goes with the pixels drawn, and a match frame at 800x600 takes most of a core.
SMALL_WINDOW = ["/W:400", "/H:300"]


class Game:
    """The game with its own user folders; its log in a file. It runs in the folder cwd (the
    test's own when None), where it finds its Data. The environment's names are set for the game
    (a None value takes the name away). The game draws at most DRIVE_FRAME_RATE frames unless the
    arguments set their own."""

    def __init__(self, program, arguments, user, cwd=None, display=None, environment=None):
        if not any(argument.startswith("/MAXFPS") for argument in arguments):
            arguments = list(arguments) + [DRIVE_FRAME_RATE]
        env = dict(os.environ, ZEF_USER_DIR=user, XDG_RUNTIME_DIR=user, ASAN_OPTIONS="detect_leaks=0")
        env.pop("SDL_VIDEODRIVER", None)
        for name, value in (environment or {}).items():
            if value is None:
                env.pop(name, None)
            else:
                env[name] = value
        if display is not None:
            env["DISPLAY"] = display
        self.log = tempfile.TemporaryFile(mode="w+b")
        # The game writes through an open file of its own, in append mode: sharing the reader's
        # offset, a line written while the log is read again lands where the reader's seek left it.
        with open(os.open("/proc/self/fd/%d" % self.log.fileno(), os.O_WRONLY | os.O_APPEND), "w") as writer:
            self.process = subprocess.Popen([program] + arguments, stdout=writer, stderr=subprocess.STDOUT,
                                            env=env, cwd=cwd)
        self.window_id = None
        self._text = ""
        self._decoder = codecs.getincrementaldecoder("utf-8")(errors="replace")

    def text(self):
        """The log so far. Only what the game appended since the last call is read: the tests ask
        many times a second, and the whole log read each time grew to a tenth of a run's time."""
        self._text += self._decoder.decode(self.log.read())
        return self._text

    def mark(self):
        """Where the log stands now, for wait_for's since: what comes later."""
        return len(self.text())

    def until(self, condition, seconds, every=0.05):
        """Whether the condition holds within the time; False as soon as the game ended without it.
        The condition is asked once a round: a condition that looks (a picture taken) answers for
        what it saw, not for a second look."""
        held = [False]

        def asked():
            held[0] = bool(condition())
            return held[0] or self.process.poll() is not None

        until(asked, seconds, every)
        return held[0]

    def _wait_until(self, condition, seconds):
        """Whether the condition on the log text holds within the time, the log read again as it
        grows."""
        return self.until(lambda: condition(self.text()), seconds)

    def wait_for(self, line, seconds=120, since=0):
        """Whether the log shows the line within the time, after the mark since."""
        return self._wait_until(lambda text: line in text[since:], seconds)

    def wait_for_count(self, line, count, seconds=120):
        """Whether the log shows the line count times within the time."""
        return self._wait_until(lambda text: text.count(line) >= count, seconds)

    def wait_for_count_matching(self, pattern, count, seconds=120):
        """Whether the log holds count matches of the compiled pattern within the time."""
        return self._wait_until(lambda text: len(pattern.findall(text)) >= count, seconds)

    def window(self):
        """The game's visible window; None when xdotool finds none.

        Found again when the one found before is gone: a change of display size can make a new window.
        """
        if self.window_id is not None and window_size(self.window_id) is None:
            self.window_id = None
        if self.window_id is None:
            found = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid", str(self.process.pid)],
                                   capture_output=True, text=True, timeout=60)
            if found.returncode == 0 and found.stdout.split():
                self.window_id = found.stdout.split()[0]
        return self.window_id

    def keys(self, *keys, delay_ms=300):
        """Presses the keys in the game's window, one after another, delay_ms apart. Each is let go
        as soon as it is pressed: the game's menus repeat a held key, and on a busy machine a key
        held for a moment could be seen held over a slow frame (one Down moved the focus two rows)."""
        subprocess.run(["xdotool", "windowfocus", "--sync", self.window()], check=True, timeout=30)
        command = ["xdotool"]
        for number, key in enumerate(keys):
            if number > 0:
                command += ["sleep", "%.3f" % (delay_ms / 1000.0)]
            command += ["keydown", key, "keyup", key]
        subprocess.run(command, check=True, timeout=60)

    def mouse_moves(self, places):
        """Moves the pointer to each (x, y) of the game's window in turn."""
        subprocess.run(["xdotool", "windowfocus", "--sync", self.window()], check=True, timeout=30)
        command = ["xdotool"]
        for x, y in places:
            command += ["mousemove", "--window", self.window(), str(x), str(y), "sleep", "0.1"]
        subprocess.run(command, check=True, timeout=60)

    def press(self, key, then, seconds=60):
        """Presses one key and waits for the line the game logs in answer to it."""
        since = self.mark()
        self.keys(key)
        return self.wait_for(then, seconds, since)

    def wait_exit(self, seconds):
        """The game's exit status once it ends by itself within the time; None while it runs."""
        try:
            return self.process.wait(timeout=seconds * patience())
        except subprocess.TimeoutExpired:
            return None

    def stop(self):
        """Ends the game (an interrupt, as closing its window does) unless it has ended: (status, log)."""
        status = self.process.poll()
        if status is None:
            self.process.send_signal(signal.SIGINT)
            status = self.wait_exit(60)
            if status is None:
                self.process.kill()
                status = self.process.wait()
        text = self.text()
        self.log.close()
        return status, text


class DriveTest(unittest.TestCase):
    """A test case that drives the game; run_under_x sets the program."""

    program = None

    def press(self, game, key, then, seconds=60):
        """Presses the key; fails unless the game logs the line in answer."""
        self.assertTrue(game.press(key, then, seconds), "no %r after %s:\n%s" % (then, key, game.text()[-4000:]))

    def walk(self, game, *steps):
        """Presses the steps' keys in turn, each once the one before was answered: (key, line)."""
        for key, then in steps:
            self.press(game, key, then)


def window_size(window_id):
    """The window's (width, height) as xdotool reports it; None when it cannot say."""
    found = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window_id], capture_output=True, text=True,
                           timeout=30)
    if found.returncode != 0:
        return None
    fields = dict(line.split("=", 1) for line in found.stdout.split() if "=" in line)
    try:
        return int(fields["WIDTH"]), int(fields["HEIGHT"])
    except (KeyError, ValueError):
        return None


def run_under_x(test_case, marker, screen="800x600x24"):
    """The script's main: the program under test is the first argument, the names of the tests to
    run (all when none) the rest; screen is the X server's."""
    program = os.path.abspath(sys.argv[1])
    if os.environ.get(marker) is None:
        if None in (shutil.which("xvfb-run"), shutil.which("xdotool")):
            if os.environ.get("CI") == "true":
                print("xvfb-run and xdotool are needed under CI")
                return 1
            print("not run: xvfb-run or xdotool is not installed")
            return 0
        env = dict(os.environ, **{marker: "1"})
        script = os.path.abspath(sys.modules["__main__"].__file__)
        # -noreset: a game that changes its display lets go of its X connection for a moment; were
        # it the last client, the server would reset under the window it opens next.
        return subprocess.call(["xvfb-run", "-a", "-s", "-screen 0 " + screen + " -nolisten tcp -noreset",
                                sys.executable, script, program] + sys.argv[2:], env=env)
    test_case.program = program
    result = unittest.main(argv=sys.argv[:1] + sys.argv[2:], exit=False).result
    return 0 if result.wasSuccessful() else 1
