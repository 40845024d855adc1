#!/usr/bin/env python3
"""The configuration dialog of VerdantaTessel.dll as a user meets it under Wine.

The dialog process is started the way the host starts it (rundll32.exe with
the DLL and the entry UpdateVerdantaConfiguration, or tessel2_updateConfiguration
itself) on a private Xvfb display. xdotool types and presses keys as a person
would; tessel-dialog-probe, run in the same Wine prefix, reads what cannot be
seen from Linux: the OK button's enabled state, the fields' lengths and the
saved configuration. rundll32.exe exits with 0 whatever happens, so the
tests check windows and files, never its exit code.

    dialog_test.py --library VerdantaTessel.dll --probe tessel-dialog-probe.exe
                   --wine-run scripts/wine-run --holder tessel-file-holder.exe
                   [unittest options]

The Wine prefix (TESSEL_WINEPREFIX) must be started with scripts/wine-prefix.
"""

import argparse
import glob
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

DIALOG = "Verdanta Configuration"
MESSAGE_BOX = "Verdanta Tessel"
ENTRY = "UpdateVerdantaConfiguration"
SEVENTY = "abcdefghij0123456789ABCDEFGHIJabcdefghij0123456789ABCDEFGHIJklmnopqrst"
WAIT = 30  # seconds for a window or a process; only ever reached on failure
WARM_UP_WAIT = 20  # for the first dialog process of a prefix

options = None


def windows_path(path):
    """An absolute Linux path as Wine's drive Z: shows it."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class VirtualDisplay:
    """An Xvfb server of its own, on a display number it picks itself."""

    def __init__(self):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset"],
            pass_fds=[write_end], stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as reader:
            number = reader.readline().strip()
        if not number:
            self.stop()
            raise RuntimeError("Xvfb did not report its display")
        self.name = ":" + number

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait()


class Session:
    """Wine programs and xdotool on one display, with a clean environment."""

    def __init__(self, display, program_data):
        # TESSEL_PROGRAMDATA: the common application-data folder of a prefix
        # made by scripts/wine-prefix, here a folder of this run's own.
        self.environment = dict(os.environ, DISPLAY=display, TESSEL_PROGRAMDATA=windows_path(program_data))
        # The tests use the built-in credentials key.
        self.environment.pop("VERDANTA_CREDENTIALS_KEY", None)
        self.environment.pop("WAYLAND_DISPLAY", None)

    def wine(self, *arguments, **popen):
        return subprocess.Popen([options.wine_run, *arguments], env=self.environment,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, **popen)

    def probe(self, *arguments):
        """Runs the probe and returns its output; a probe failure fails the test."""
        process = self.wine(options.probe, *arguments)
        output, errors = process.communicate(timeout=WAIT)
        if process.returncode != 0:
            raise AssertionError("tessel-dialog-probe %s failed (%d): %s" % (arguments[0], process.returncode, errors))
        return output

    def xdotool(self, *arguments):
        return subprocess.run(["xdotool", *arguments], env=self.environment, stdout=subprocess.PIPE, text=True,
                              timeout=WAIT + 5).stdout

    def wait_for_window(self, caption_pattern, timeout=WAIT):
        """The id of a visible window whose caption matches, or None after the time-out."""
        try:
            output = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", caption_pattern],
                                    env=self.environment, stdout=subprocess.PIPE, text=True,
                                    timeout=timeout).stdout
        except subprocess.TimeoutExpired:
            return None
        lines = output.split()
        return lines[0] if lines else None

    def window_shown(self, caption):
        return self.xdotool("search", "--onlyvisible", "--name", "^%s$" % caption).strip() != ""

    def focus(self, window):
        self.xdotool("windowfocus", "--sync", window)

    def keys(self, *keys):
        self.xdotool("key", "--delay", "40", *keys)

    def type(self, text):
        self.xdotool("type", "--delay", "20", "--", text)

    def dialog_state(self):
        """The open dialog: OK enabled, and the lengths of the three fields."""
        fields = dict(part.split("=") for part in self.probe("state").split())
        return {key: int(value) for key, value in fields.items()}

    def wait_for_dialog_state(self, expected):
        """The dialog's state once it is `expected`, or the last one seen.

        Key presses reach Wine asynchronously; the state is read until it
        settles on what the test expects or the time-out passes."""
        deadline = time.monotonic() + 10
        state = self.dialog_state()
        while state != expected and time.monotonic() < deadline:
            time.sleep(0.2)
            state = self.dialog_state()
        return state


class DialogTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.program_data = tempfile.mkdtemp(prefix="tessel-wine-dialog-")
        cls.display = VirtualDisplay()
        cls.session = Session(cls.display.name, cls.program_data)
        # The adapter's data folder as Linux sees it, whichever folder the
        # prefix gives the adapter.
        folder = cls.session.probe("data-folder").strip()
        process = cls.session.wine("winepath", "-u", folder)
        output, _ = process.communicate(timeout=WAIT)
        cls.data_folder = output.strip()
        cls.library = windows_path(options.library)
        cls.tag = "WineDialog%d" % os.getpid()
        cls.warm_up()

    @classmethod
    def warm_up(cls):
        """Starts one dialog process before the tests and ends it. In a fresh
        prefix the first one does not show its window (Wine is still setting
        up its desktop); the ones after it do, and the tests' waits are for
        the adapter only."""
        process = cls.session.wine("rundll32.exe", "%s,%s" % (cls.library, ENTRY), cls.tag + "WarmUp")
        window = cls.session.wait_for_window("^%s$" % DIALOG, timeout=WARM_UP_WAIT)
        if window is not None:
            cls.session.focus(window)
            cls.session.keys("Escape")
        try:
            process.communicate(timeout=WAIT)
        except subprocess.TimeoutExpired:
            process.kill()
            process.communicate()

    @classmethod
    def tearDownClass(cls):
        for path in glob.glob(os.path.join(cls.data_folder, "Verdanta_%s*" % cls.tag)):
            os.remove(path)
        shutil.rmtree(cls.program_data)
        cls.display.stop()

    def setUp(self):
        self.processes = []
        self.name = "%s%s" % (self.tag, self._testMethodName.replace("_", ""))

    def tearDown(self):
        self.end_processes()

    def end_processes(self):
        """Ends what a failed test left running, so that its window goes."""
        for process in self.processes:
            if process.poll() is None:
                process.send_signal(signal.SIGKILL)
            process.communicate()
        self.processes = []

    # --- helpers ------------------------------------------------------------

    def config_path(self, name=None):
        return os.path.join(self.data_folder, "Verdanta_%sConfiguration.xml" % (name or self.name))

    def read_file(self, name=None):
        with open(self.config_path(name), "rb") as file:
            return file.read()

    def store(self, dsn, user, password):
        """Saves a configuration for this test's name and returns the file's bytes."""
        self.session.probe("store", self.name, dsn, user, password)
        return self.read_file()

    def saved(self, name=None):
        """DSN, user name and password as a new Configuration reads them."""
        return tuple(self.session.probe("read", name or self.name).split("\n")[:3])

    def start_rundll32(self, name=None):
        """The dialog process as the host starts it, and its dialog window."""
        process = self.session.wine("rundll32.exe", "%s,%s" % (self.library, ENTRY), name or self.name)
        self.processes.append(process)
        return process, self.open_dialog()

    def start_host_call(self, name):
        """tessel2_updateConfiguration called by a host process (the probe)."""
        process = self.session.wine(options.probe, "update", self.library, name)
        self.processes.append(process)
        return process

    def open_dialog(self):
        window = self.session.wait_for_window("^%s$" % DIALOG)
        self.assertIsNotNone(window, "the dialog did not appear")
        self.session.focus(window)
        return window

    def wait_until_ended(self, process):
        """Waits for the dialog process; a time-out fails the test."""
        process.communicate(timeout=WAIT)

    def confirm_message_box(self):
        """Confirms the message box; fails the test when none came."""
        box = self.session.wait_for_window("^%s$" % MESSAGE_BOX)
        self.assertIsNotNone(box, "no message box appeared")
        self.session.focus(box)
        self.session.keys("Return")

    def retype(self, text):
        """Replaces the text of the focused field."""
        self.session.keys("ctrl+a", "BackSpace")
        if text:
            self.session.type(text)

    # --- tests --------------------------------------------------------------

    def test_ok_button_follows_the_data_source_field(self):
        before = self.store("", "", "")
        process, _ = self.start_rundll32()
        empty = {"ok": 0, "dsn": 0, "user": 0, "password": 0}
        self.assertEqual(self.session.dialog_state(), empty)

        # With OK disabled neither Enter nor the button's command, sent
        # straight to the dialog, takes anything: the dialog stays.
        self.session.keys("Return")
        self.session.probe("ok")
        time.sleep(1)
        self.assertTrue(self.session.window_shown(DIALOG))
        self.assertFalse(self.session.window_shown(MESSAGE_BOX))

        self.session.type("Z")
        typed = dict(empty, ok=1, dsn=1)
        self.assertEqual(self.session.wait_for_dialog_state(typed), typed)
        self.session.keys("BackSpace")
        self.assertEqual(self.session.wait_for_dialog_state(empty), empty)

        self.session.keys("Escape")
        self.wait_until_ended(process)
        self.assertEqual(self.read_file(), before)

    def test_fields_open_with_the_stored_values(self):
        # Only a stored user name brings the password along; "a configuration
        # whose UserName is empty" opens with both credential fields empty.
        cases = [
            (("PlantDSN", "operator", "s3cret"), {"ok": 1, "dsn": 8, "user": 8, "password": 6}),
            (("PlantDSN", "", ""), {"ok": 1, "dsn": 8, "user": 0, "password": 0}),
            (("PlantDSN", "", "orphan"), {"ok": 1, "dsn": 8, "user": 0, "password": 0}),
        ]
        for stored, expected in cases:
            with self.subTest(stored=stored[1:]):
                try:
                    self.store(*stored)
                    process, _ = self.start_rundll32()
                    self.assertEqual(self.session.dialog_state(), expected)
                    self.session.keys("Escape")
                    self.wait_until_ended(process)
                finally:
                    self.end_processes()

    def test_user_name_and_password_take_64_characters(self):
        self.store("PlantDSN", "", "")
        process, _ = self.start_rundll32()
        self.session.keys("Tab")
        self.session.type(SEVENTY)
        self.session.keys("Tab")
        self.session.type(SEVENTY)
        expected = {"ok": 1, "dsn": 8, "user": 64, "password": 64}
        self.assertEqual(self.session.wait_for_dialog_state(expected), expected)
        self.session.keys("Return")
        self.confirm_message_box()
        self.wait_until_ended(process)
        self.assertEqual(self.saved(), ("PlantDSN", SEVENTY[:64], SEVENTY[:64]))

    def test_long_stored_credentials_stay_whole_until_edited(self):
        # Longer than anyone can type in the dialog, as another tool may
        # store them; the password field is masked, so a cut would go unseen.
        user = "plant\\" + "u" * 74
        password = "p" * 69 + "!"
        self.store("PlantDSN", user, password)
        process, _ = self.start_rundll32()
        self.assertEqual(self.session.dialog_state(), {"ok": 1, "dsn": 8, "user": 80, "password": 70})
        self.retype("OtherDSN")
        self.session.keys("Return")
        self.confirm_message_box()
        self.wait_until_ended(process)
        self.assertEqual(self.saved(), ("OtherDSN", user, password))

        # An edit makes the user name typed text, held to 64 characters.
        process, _ = self.start_rundll32()
        self.session.keys("Tab", "End", "BackSpace")
        expected = {"ok": 1, "dsn": 8, "user": 64, "password": 70}
        self.assertEqual(self.session.wait_for_dialog_state(expected), expected)
        self.session.keys("Return")
        self.confirm_message_box()
        self.wait_until_ended(process)
        self.assertEqual(self.saved(), ("OtherDSN", user[:64], password))

    def test_a_save_that_fails_is_shown_and_the_dialog_keeps_what_was_typed(self):
        # Another program holds the file open without delete sharing for
        # longer than the save waits.
        self.store("PlantDSN", "", "")
        signals = tempfile.mkdtemp(prefix="tessel-wine-holder-")
        ready = os.path.join(signals, "ready")
        holder = self.session.wine(options.holder, windows_path(self.config_path()), "exclusive", "0",
                                   windows_path(ready))
        self.processes.append(holder)
        try:
            deadline = time.monotonic() + WAIT
            while not os.path.exists(ready) and time.monotonic() < deadline and holder.poll() is None:
                time.sleep(0.1)
            self.assertTrue(os.path.exists(ready), "the holder did not open the file")
            before = self.read_file()

            process, _ = self.start_rundll32()
            self.retype("OtherDSN")
            self.session.keys("Tab")
            self.retype("operator")
            self.session.keys("Tab")
            self.retype("s3cret")
            self.session.keys("Return")
            self.confirm_message_box()
            self.open_dialog()
            expected = {"ok": 1, "dsn": 8, "user": 8, "password": 6}
            self.assertEqual(self.session.wait_for_dialog_state(expected), expected)
            self.assertEqual(self.read_file(), before)

            # The holder lets go; OK again saves what was typed.
            holder.send_signal(signal.SIGKILL)
            holder.communicate()
            self.session.keys("Return")
            self.confirm_message_box()
            self.wait_until_ended(process)
            self.assertEqual(self.saved(), ("OtherDSN", "operator", "s3cret"))
        finally:
            shutil.rmtree(signals, ignore_errors=True)

    def test_cancel_and_closing_leave_the_file_byte_for_byte(self):
        before = self.store("PlantDSN", "operator", "s3cret")
        # Tab order: data source, user name, password, OK, Cancel.
        ways = {
            "Cancel button": lambda: self.session.keys("Tab", "Tab", "Tab", "space"),
            "Escape": lambda: self.session.keys("Escape"),
            "close box": lambda: self.session.probe("close"),
        }
        for way, close in ways.items():
            with self.subTest(way=way):
                try:
                    process, _ = self.start_rundll32()
                    self.retype("Other")
                    self.session.keys("Tab")
                    self.retype("someone")
                    close()
                    self.wait_until_ended(process)
                    self.assertEqual(self.read_file(), before)
                    self.assertFalse(self.session.window_shown(MESSAGE_BOX))
                finally:
                    self.end_processes()

    def test_ok_saves_the_data_source_in_plain_text_and_the_credentials_enciphered(self):
        self.store("VerdantaTessel", "", "")
        process, _ = self.start_rundll32()
        self.retype("PlantDSN")
        self.session.keys("Tab")
        self.retype("operator")
        self.session.keys("Tab")
        self.retype("s3cret pw")
        self.session.keys("Return")

        # The information box comes once the dialog is gone and the file written.
        box = self.session.wait_for_window("^%s$" % MESSAGE_BOX)
        self.assertIsNotNone(box, "no information box")
        self.assertFalse(self.session.window_shown(DIALOG))
        written = self.read_file()
        self.session.focus(box)
        self.session.keys("Return")
        self.wait_until_ended(process)

        self.assertEqual(self.read_file(), written)
        self.assertIn(b'<setting key="DSN" value="PlantDSN" />', written)
        self.assertIn(b'<setting key="Credentials" value="', written)
        self.assertNotIn(b"operator", written)
        self.assertNotIn(b"s3cret", written)
        self.assertEqual(self.saved(), ("PlantDSN", "operator", "s3cret pw"))

    def test_a_file_that_cannot_be_read_is_shown_in_the_error_box(self):
        os.makedirs(self.data_folder, exist_ok=True)
        with open(self.config_path(), "w") as file:
            file.write("<settings>")
        process = self.session.wine("rundll32.exe", "%s,%s" % (self.library, ENTRY), self.name)
        self.processes.append(process)
        self.confirm_message_box()
        self.wait_until_ended(process)
        self.assertFalse(self.session.window_shown(DIALOG))
        with open(self.config_path(), "rb") as file:
            self.assertEqual(file.read(), b"<settings>")

    def test_the_host_call_runs_the_dialog_process_and_waits_for_it(self):
        # A blank stays inside the one connection name the process gets.
        name = self.name + " Line 4"
        host = self.start_host_call(name)
        self.open_dialog()
        self.assertIsNone(host.poll(), "the call returned while the dialog was open")
        self.retype("HostDSN")
        self.session.keys("Return")
        self.confirm_message_box()
        output, errors = host.communicate(timeout=WAIT)
        self.assertEqual(output.splitlines(), ["status=0", "text=" + name], errors)
        self.assertEqual(self.saved(name)[0], "HostDSN")

    def test_a_rundll32_beside_the_host_does_not_run_instead(self):
        # A host in a folder that also holds a program named rundll32.exe
        # (here the probe again, which would only print its usage), started
        # with that folder as its current folder.
        with tempfile.TemporaryDirectory() as folder:
            host = os.path.join(folder, "host.exe")
            shutil.copyfile(options.probe, host)
            shutil.copyfile(options.probe, os.path.join(folder, "rundll32.exe"))
            process = self.session.wine(host, "update", self.library, self.name, cwd=folder)
            self.processes.append(process)
            self.open_dialog()
            self.session.keys("Escape")
            output, errors = process.communicate(timeout=WAIT)
            self.assertEqual(output.splitlines(), ["status=0", "text=" + self.name], errors)

    def test_the_host_call_refuses_names_that_cannot_be_passed_on(self):
        short_path = self.session.probe("short-path", self.library).strip()
        # "rundll32.exe <short path>,UpdateVerdantaConfiguration <name>" must
        # fit a buffer of 1,024 characters.
        longest = 1023 - len("rundll32.exe %s,%s " % (short_path, ENTRY))
        self.assertGreater(longest, 0)
        # Names that are no portable file names, and names whose files would
        # pass the path limit: the longest one that fits the command line is
        # far too long for that.
        refused = [self.name + "/up", self.name + "\\up", self.name + "\t", "x" * (longest + 1), "x" * longest,
                   self.name + ":stream", self.name + ".", "CON", "lpt1.txt"]
        for name in refused:
            with self.subTest(name=name[:40]):
                host = self.start_host_call(name)
                output, errors = host.communicate(timeout=WAIT)
                self.assertEqual(output.splitlines(), ["status=2"], errors)
        self.assertFalse(self.session.window_shown(DIALOG))
        self.assertFalse(self.session.window_shown(MESSAGE_BOX))

        # A long name whose files fit starts the process and gets its dialog.
        name = self.tag + "x" * 80
        host = self.start_host_call(name)
        self.open_dialog()
        self.session.keys("Escape")
        output, errors = host.communicate(timeout=WAIT)
        self.assertEqual(output.splitlines(), ["status=0", "text=" + name], errors)


def main():
    global options
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--library", required=True, help="VerdantaTessel.dll")
    parser.add_argument("--probe", required=True, help="tessel-dialog-probe.exe")
    parser.add_argument("--wine-run", required=True, help="scripts/wine-run")
    parser.add_argument("--holder", required=True, help="tessel-file-holder.exe")
    options, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
