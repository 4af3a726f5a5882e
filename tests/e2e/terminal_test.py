"""How the program meets a person at a terminal and a script: options that mean one thing under
each name, a quiet run, --help that fits the terminal, messages that stand on their own line
beside the progress line, and the grabber's home folder."""

import os
import pty
import pwd
import re
import select
import subprocess
import time
import unittest

import harness
from fault_server import FaultSites

GRABBER_OPTIONS = [
    (["--days", "3"], "--days is an option of tv_grab_ru_tvsched; a run reads its days from "
     "channels.ini"),
    (["--offset", "1"], "--offset is an option of tv_grab_ru_tvsched; a run starts with today"),
    (["--config-file", "my.conf"], "--config-file is an option of tv_grab_ru_tvsched; a run "
     "reads channels.ini in the working directory"),
    (["--configure"], "--configure is an option of tv_grab_ru_tvsched; a run writes "
     "channels.ini itself, on every run"),
    (["--output", "guide.xml"], "--output is an option of tv_grab_ru_tvsched; a run writes "
     "schedule.new, and the guide with --xmltv FILE"),
    (["--list-channels"], "--list-channels is an option of tv_grab_ru_tvsched; a run lists them "
     "in channels.ini"),
    (["--capabilities"], "--capabilities is an option of tv_grab_ru_tvsched (run the program "
     "under that name)"),
    (["--description"], "--description is an option of tv_grab_ru_tvsched (run the program "
     "under that name)"),
]


class TerminalTest(harness.Case):
    def grabber(self):
        """The grabber's link, in the working directory itself."""
        return super().grabber(where=".")

    def test_a_grabbers_option_under_the_name_tvsched_is_an_error(self):
        with harness.SampleSites() as sites:
            for args, message in GRABBER_OPTIONS:
                with self.subTest(args[0]):
                    result = harness.run(self.workdir, harness.environment(sites.urls), args)
                    self.assertEqual((result.returncode, result.stdout, result.stderr),
                                     (2, b"", ("tvsched: " + message + "\n").encode()))
            self.assertEqual(sites.log(), [])
        self.assertEqual(os.listdir(self.workdir), [])

    def test_a_number_out_of_range_names_the_range(self):
        cases = [  # program, option, value, the range the message names
            ("grab", "--offset", "10000", "0 to 9999"),
            ("grab", "--offset", "-1", "0 to 9999"),
            ("grab", "--days", "367", "1 to 366"),
            ("run", "--jobs", "0", "1 to 16"),
        ]
        with harness.SampleSites() as sites:
            for program, option, value, span in cases:
                with self.subTest(option, value=value):
                    result = subprocess.run(
                        [self.grabber() if program == "grab" else harness.TVSCHED, option, value],
                        cwd=self.workdir, env=harness.environment(sites.urls, HOME=self.workdir),
                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
                    name = "tv_grab_ru_tvsched" if program == "grab" else "tvsched"
                    self.assertEqual((result.returncode, result.stdout, result.stderr.decode()),
                                     (2, b"", '%s: the option "%s" needs a whole number from %s, '
                                      'not "%s"\n' % (name, option, span, value)))
            # 9999, the last day it takes, is taken.
            result = subprocess.run([self.grabber(), "--quiet", "--offset", "9999", "--days", "1",
                                     "--config-file", "/dev/null"], cwd=self.workdir,
                                    env=harness.environment(sites.urls, HOME=self.workdir),
                                    stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertIn(b"<tv ", result.stdout)
        self.assertEqual(sorted(os.listdir(self.workdir)), ["tv_grab_ru_tvsched"])

    def test_a_quiet_run_says_only_what_went_wrong(self):
        self.write("channels.ini", "days 2 announces +\r\n")
        with harness.SampleSites() as sites:
            for option in ("--quiet", "-q"):
                with self.subTest(option):
                    result = harness.run(self.workdir, harness.environment(sites.urls), [option])
                    self.assertEqual((result.returncode, result.stdout), (3, b""))
                    self.assertEqual(harness.losses(result.stderr, sites.urls),
                                     (list(harness.MISSING), 2))
                    self.assertExpected("two_days/schedule.new", self.read("schedule.new"))
                    self.assertExpected("two_days/channels.ini", self.read("channels.ini"))
                    self.write("channels.ini", "days 2 announces +\r\n")

    def test_help_fits_eighty_columns(self):
        for program in (harness.TVSCHED, self.grabber()):
            with self.subTest(os.path.basename(program)):
                result = subprocess.run([program, "--help"], stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, timeout=30)
                self.assertEqual((result.returncode, result.stderr), (0, b""))
                lines = result.stdout.decode().splitlines()
                self.assertGreater(len(lines), 20)
                self.assertEqual([line for line in lines if len(line) > 80], [])

    def test_a_message_on_a_terminal_clears_the_progress_line(self):
        # stdout and stderr on one terminal: the line that says a page is lost stands alone
        # from column 1, and the progress line is drawn again under it.
        self.write("channels.ini", "days 1 announces +\r\n")
        with harness.SampleSites() as sites:
            leader, follower = pty.openpty()
            process = subprocess.Popen([harness.TVSCHED], cwd=self.workdir,
                                       env=harness.environment(sites.urls), stdout=follower,
                                       stderr=follower)
            os.close(follower)
            screen = b""
            deadline = time.monotonic() + 120
            while time.monotonic() < deadline:
                ready, _, _ = select.select([leader], [], [], 0.5)
                if ready:
                    try:
                        chunk = os.read(leader, 65536)
                    except OSError:
                        break
                    if not chunk:
                        break
                    screen += chunk
                elif process.poll() is not None:
                    break
            process.wait(timeout=60)
            os.close(leader)
        self.assertEqual(process.returncode, 3)
        url = sites.urls["TVSCHED_OPERATOR_URL"].encode()
        lost = b"tvsched: cannot load " + url + b"/tv/announce/1099.xl: HTTP status 404\r\n"
        at = screen.index(lost)
        # Before it: the progress line, then blanks over it and a return to column 1.
        self.assertTrue(screen[:at].endswith(b"\r" + b" " * 78 + b"\r"), screen[at - 200:at])
        self.assertRegex(screen[:at], rb"\rNTV\+ 21 May 2010: \d+ of 7 \(\d+ pages\) *\r {78}\r$")
        # After it: the same progress line again.
        before = re.findall(rb"\r(NTV\+ [^\r]*)", screen[:at])[-1]
        self.assertTrue(screen[at + len(lost):].startswith(b"\r" + before), screen[at:at + 200])

    @unittest.skipUnless(os.geteuid() == 0, "changing to another user needs root")
    def test_without_home_the_grabber_asks_the_password_database(self):
        nobody = pwd.getpwnam("nobody")
        os.chmod(self.workdir, 0o755)  # where the grabber's link is
        env = {name: value for name, value in harness.environment().items() if name != "HOME"}
        for uid, expected in [
                (nobody.pw_uid, "tv_grab_ru_tvsched: cannot write %s/.xmltv/tv_grab_ru_tvsched.conf"
                 % nobody.pw_dir),
                (54321, "tv_grab_ru_tvsched: no home folder for the configuration (HOME is not "
                 "set, and "
                 "the password database has none for this user); name the file with "
                 "--config-file FILE\n")]:
            with self.subTest(uid=uid):
                result = subprocess.run(
                    [self.grabber(), "--configure", "--quiet"], cwd="/", env=env, stdout=subprocess.PIPE,
                    stderr=subprocess.PIPE, timeout=60, preexec_fn=lambda: os.setuid(uid))
                self.assertEqual((result.returncode, result.stdout), (2, b""))
                self.assertTrue(result.stderr.decode().startswith(expected), result.stderr)
                self.assertEqual(result.stderr.count(b"\n"), 1)

    def test_a_configuration_that_cannot_be_read_is_one_message(self):
        os.mkdir(self.path("folder.conf"))
        with FaultSites() as sites:
            env = harness.environment(sites.urls, HOME=self.workdir)
            for args in (["--days", "1"], ["--configure"]):
                with self.subTest(args[0]):
                    result = subprocess.run([self.grabber(), "--config-file", "folder.conf"]
                                            + args, cwd=self.workdir, env=env,
                                            stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                            timeout=60)
                    self.assertEqual((result.returncode, result.stdout), (2, b""))
                    # The banner, then the one message.
                    self.assertTrue(result.stderr.endswith(
                        b"]\n\ntv_grab_ru_tvsched: cannot read folder.conf: Is a directory\n"),
                        result.stderr)
                    self.assertEqual(result.stderr.count(b"tvsched: cannot"), 1)
            self.assertEqual(sites.requests(), [])


if __name__ == "__main__":
    unittest.main()
