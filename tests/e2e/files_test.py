"""The run's files under hostile or unlucky conditions: a channels.ini that a person wrote
badly, and places that cannot be written. Whatever happens, the run must not crash, must say
what went wrong, and must lose nothing that the user wrote or that the run already wrote.

Failures are made as root meets them too: a directory where a file must go, a full file
system and a read-only mount (both in a mount namespace of the test's own, when the machine
allows one)."""

import collections
import os
import random
import re
import shlex
import subprocess
import tempfile
import unittest

import harness
from fault_server import ONLY_3415, FaultSites, Transform, day, schedule_target

BLANKS = b" \t\n\v\f\r"


def user_lines(text):
    """The lines of channels.ini as tvsched splits them: at CR LF, LF and a lone CR."""
    lines = re.split(rb"\r\n|\r|\n", text)
    if lines and lines[-1] == b"":
        lines.pop()
    return lines


def understood(text):
    """What a person reads in the file, line by line as tvsched understands it (a line ends at
    a NUL byte; words and blanks are taken greedily; blank lines say nothing; comments are
    warned of, above the header too; a channel line of one switch leaves its announces on): the
    numbers of the lines that it warns of, the switches of the channel lines, as
    {id: (channel off, announces off)}, and the header as the rewritten file has it."""
    warned, switches, header_seen, days_read, announces = [], {}, False, 7, b"+"
    for number, line in enumerate(user_lines(text), 1):
        line = line.split(b"\0")[0]
        if not line.strip(b" \t\v\f"):
            continue
        if line.lstrip(b" \t\v\f")[:1] in (b"#", b";"):
            warned.append(number)
            continue
        if not header_seen:
            header_seen = True
            header = re.match(rb"days[%s]*+([+-]?[0-9]++)[%s]*+announces[%s]*+(.)"
                              % ((BLANKS,) * 3), line, re.S)
            days = re.match(rb"days[%s]*+([+-]?[0-9]++)" % BLANKS, line)
            if not header:
                warned.append(number)
            if days:
                days_read = int(days.group(1))
                if not 0 <= days_read <= 366:
                    warned.append(number)
                    days_read = min(max(days_read, 0), 366)
            if header and header.group(2) == b"-":
                announces = b"-"
            if header and header.group(2) not in (b"+", b"-"):
                warned.append(number)
            if header or line.startswith(b"days"):
                continue
        match = re.match(rb"[%s]*+([^%s]++)[%s]*+(.)(?:[%s]*+(.))?" % ((BLANKS,) * 4), line,
                         re.S)
        if not match:
            warned.append(number)
            continue
        for switch in (match.group(2), match.group(3) or b"+"):
            if switch not in (b"+", b"-"):
                warned.append(number)
        off, announces_off = switches.get(match.group(1), (False, False))
        switches[match.group(1)] = (off or match.group(2) == b"-",
                                    announces_off or match.group(3) == b"-")
    return warned, switches, b"days %d announces %s" % (days_read, announces)


def warned_lines(stderr):
    """The numbers of the lines that stderr warns of, and how many more it counts."""
    numbers = [int(n) for n in re.findall(rb"(?m)^tvsched: channels\.ini:(\d+): ", stderr)]
    more = re.search(rb"(?m)^tvsched: channels\.ini: (\d+) more lines not understood$", stderr)
    return numbers, int(more.group(1)) if more else 0


def saved_switches(text):
    """The switches of a channels.ini that tvsched wrote."""
    switches = {}
    for line in user_lines(text)[1:]:
        channel, off, announces_off = line.split(b" ")[:3]
        switches[channel] = (off == b"-", announces_off == b"-")
    return switches


def warning(number, line, kept=b" (the old file is kept as channels.ini.bak)"):
    return (b"tvsched: channels.ini:%d: \"%s\" is not a channel line of the form \"ID + +\" "
            b"(the channel id, then + or - for its schedule, then for its announces); it is "
            b"passed over%s\n" % (number, line, kept))


def noise(seed, size, alphabet=None):
    generator = random.Random(seed)
    if alphabet:
        return bytes(generator.choice(alphabet) for _ in range(size))
    return bytes(generator.randrange(256) for _ in range(size))


def switch_lines(seed, count):
    """Channel lines with random ids, blanks, switches and rests, in random line ends."""
    generator = random.Random(seed)

    def pick(choices, low, high):
        return bytes(generator.choice(choices) for _ in range(generator.randint(low, high)))
    lines = []
    for _ in range(count):
        lines.append(pick(b" \t\v\f", 0, 2) + pick(b"0123456789abc\xd0\xff", 1, 8)
                     + pick(b" \t", 1, 3) + pick(b"+-x", 1, 1) + pick(b" \t\v", 0, 2)
                     + pick(b"+-", 1, 1) + pick(b" +-xyz\t", 0, 12)
                     + generator.choice([b"\r\n", b"\n", b"\r"]))
    return b"".join(lines)


Written = collections.namedtuple("Written", "name text")

# channels.ini as a person may leave it.
FILES = [
    Written("random bytes", noise(1, 3000)),
    Written("random bytes after a header", b"days 1 announces +\r\n" + noise(2, 3000)),
    Written("random words and switches", b"days 1 announces +\n" + switch_lines(3, 300)),
    Written("random words and switches, then random bytes", b"days 1 announces +\n"
            + switch_lines(4, 100) + noise(4, 100) + switch_lines(5, 10)),
    Written("a blank line", b"days 1 announces +\r\n3460 - -\r\n\r\n3385 - -\r\n"),
    Written("blank lines, a comment and a typo among switched off channels",
            b"\r\n# my channels\r\ndays 1 announces +\r\n\r\n; off:\r\n3460 - -\r\n3452\r\n"
            b"3385 - -\r\n3451 x -\r\n"),
    Written("a 1 MB line that reads", b"days 1 announces +\r\n3460 - - " + b"x" * (1 << 20)
            + b"\r\n3385 + -\r\n"),
    Written("a 1 MB line that does not", b"days 1 announces +\r\n3460 - -\r\n"
            + b" " * (1 << 20) + b"z\r\n3385 - -\r\n"),
    Written("a NUL byte", b"days 1 announces +\r\n3460 - -\0 rest\r\n34\x0085 - -\r\n"
            b"3415 - -\r\n"),
    Written("a NUL byte in the header", b"days 1 annou\0nces +\r\n3460 - -\r\n"),
    Written("comments above the header", b"# my channels\r\n\r\n;\r\ndays 1 announces -\r\n"
            b"3460 - -\r\n"),
    Written("a header whose announce switch is not + or -", b"days 1 announces x\r\n3460 - +\r\n"),
    Written("channel lines of one switch", b"days 1 announces -\r\n3460 -\r\n3385 +\r\n"
            b"3415 -\r\n3452 x\r\n"),
    Written("a header only", b"days 1 announces -"),
    Written("an empty file", b""),
    Written("duplicate ids", b"days 1 announces +\r\n3460 - +\r\n3385 + +\r\n3460 + -\r\n"
            b"3385 + -\r\n"),
    Written("CR-only line ends", b"days 1 announces +\r3460 - -\r3385 + -\r3415 - +\r"),
    Written("an id of 200 characters", b"days 1 announces +\r\n" + b"7" * 200 + b" - -\r\n"
            + b"9" * 200 + b" + -  -  a name\r\n"),
    Written("a header with a negative number", b"days -99999999999999 announces +\r\n"
            b"3460 - -\r\ndays -1 announces -\r\n"),
]


class FilesTest(harness.Case):
    def run_with(self, faults=(), setup=None, after="true", **settings):
        """Runs tvsched in the working directory against the fault sites; with `setup`, in a
        mount namespace of its own, between the shell commands `setup` and `after`."""
        with FaultSites() as sites:
            sites.fault("operator", "/tv/lite.xl", ONLY_3415)
            for site, target, fault, times in faults:
                sites.fault(site, target, fault, times)
            env = harness.environment(sites.urls, **settings)
            if setup is None:
                return harness.run(self.workdir, env, timeout=300)
            script = "%s && { %s; status=$?; %s; exit $status; }" % (
                setup, shlex.quote(harness.TVSCHED), after)
            return subprocess.run(["unshare", "-m", "--propagation", "private", "sh", "-c",
                                   script], cwd=self.workdir, env=env, stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE, timeout=300)

    def files(self):
        return sorted(os.listdir(self.workdir))

    def need_namespaces(self):
        if not harness.namespaces_allowed():
            self.skipTest("this machine allows no mount namespace (unshare -m), so no "
                          "file system can be filled or made read-only for the test alone")

    def test_channels_ini_as_a_person_may_leave_it(self):
        for written in FILES:
            with self.subTest(written.name):
                for name in os.listdir(self.workdir):
                    os.unlink(self.path(name))
                self.write("channels.ini", written.text)
                warned, switches, header = understood(written.text)
                result = self.run_with()
                self.assertEqual(result.returncode, 0)
                self.assertEqual(warned_lines(result.stderr),
                                 (warned[:10], max(0, len(warned) - 10)), result.stderr)
                stopped = bool(warned)
                if stopped:
                    self.assertEqual(self.read("channels.ini.bak"), written.text)
                else:
                    self.assertNotIn("channels.ini.bak", self.files())
                first = self.read("channels.ini")
                self.assertEqual(first.split(b"\r\n")[0], header)
                # A line with no switch off is dropped but for the one channel the site offers.
                expected = {channel: both for channel, both in switches.items() if any(both)}
                expected.setdefault(b"3415", (False, False))
                self.assertEqual(saved_switches(first), expected)
                # A later run understands the whole file and keeps every switch.
                result = self.run_with()
                self.assertEqual((result.returncode, result.stderr), (0, b""))
                self.assertEqual(saved_switches(self.read("channels.ini")), saved_switches(first))
                if stopped:
                    self.assertEqual(self.read("channels.ini.bak"), written.text)
                self.assertEqual(set(self.files()) - {"channels.ini.bak"},
                                 {"channels.ini", "schedule.new"})

    def test_a_backup_that_cannot_be_made_leaves_channels_ini_alone(self):
        text = b"days 1 announces +\r\n3460 - -\r\nnot-a-channel-line\r\n3385 - -\r\n"
        self.write("channels.ini", text)
        os.mkdir(self.path("channels.ini.bak"))
        result = self.run_with()
        self.assertEqual(result.returncode, 0)
        message = (b"tvsched: cannot write channels.ini: cannot keep the old file as "
                   b"channels.ini.bak: Is a directory\n")
        self.assertEqual(result.stderr, warning(3, b"not-a-channel-line", b"") + message * 2)
        self.assertEqual(self.read("channels.ini"), text)
        self.assertIn(b"\n21 May 2010. ", self.read("schedule.new"))
        self.assertEqual(self.files(), ["channels.ini", "channels.ini.bak", "schedule.new"])

    def test_links_in_place_of_the_files_it_saves(self):
        # The saves replace the links; the files they point to are never written.
        elsewhere = tempfile.mkdtemp(dir=self.workdir)
        targets = {"own.ini": b"days 1 announces +\r\n3460 - -\r\nx\r\n",
                   "other": b"not to be touched\n"}
        for name, text in targets.items():
            with open(os.path.join(elsewhere, name), "wb") as f:
                f.write(text)
        os.symlink(os.path.join(elsewhere, "own.ini"), self.path("channels.ini"))
        os.symlink(os.path.join(elsewhere, "other"), self.path("channels.ini.bak"))
        result = self.run_with()
        self.assertEqual((result.returncode, result.stderr), (0, warning(3, b"x")))
        for name, text in targets.items():
            with open(os.path.join(elsewhere, name), "rb") as f:
                self.assertEqual(f.read(), text)
        for name in ("channels.ini", "channels.ini.bak"):
            self.assertFalse(os.path.islink(self.path(name)), name)
        self.assertEqual(self.read("channels.ini.bak"), targets["own.ini"])
        self.assertEqual(saved_switches(self.read("channels.ini")),
                         {b"3460": (True, True), b"3415": (False, False)})

    def test_a_channels_ini_that_cannot_be_saved(self):
        self.need_namespaces()
        text = b"days 1 announces +\r\n3460 - -\r\n"
        self.write("channels.ini", text)
        self.run_with()
        complete = self.read("schedule.new")
        self.write("channels.ini", text)
        result = self.run_with(setup="mount --bind -o ro channels.ini channels.ini")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr,
                         b"tvsched: cannot write channels.ini: Device or resource busy\n" * 2)
        self.assertEqual(self.read("schedule.new"), complete)
        self.assertEqual(self.read("channels.ini"), text)
        self.assertEqual(self.files(), ["channels.ini", "schedule.new"])

    def test_console_output_that_nobody_reads(self):
        self.write("channels.ini", b"days 2 announces +\r\n")
        self.assertEqual((self.run_with().returncode), 0)
        complete = {name: self.read(name) for name in ("schedule.new", "channels.ini")}
        self.write("channels.ini", b"days 2 announces +\r\n")
        os.unlink(self.path("schedule.new"))
        with FaultSites() as sites:
            sites.fault("operator", "/tv/lite.xl", ONLY_3415)
            reader, writer = os.pipe()
            os.close(reader)
            try:
                result = subprocess.run([harness.TVSCHED], cwd=self.workdir, stdout=writer,
                                        stderr=subprocess.PIPE,
                                        env=harness.environment(sites.urls), timeout=300)
            finally:
                os.close(writer)
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        self.assertEqual({name: self.read(name) for name in complete}, complete)

    def test_a_run_started_without_a_console(self):
        # Standard input, output and error closed: the program's own connections and files
        # take those numbers, and nothing meant for the console may reach them. The warning of
        # a line not understood goes to the error output. The clock is not fixed here, as the
        # library that fixes it would take those numbers first.
        self.write("channels.ini", b"days 7 announces +\r\nnot a line\r\n")

        def close_console():
            for fd in (0, 1, 2):
                os.close(fd)
        with FaultSites() as sites:
            sites.fault("operator", "/tv/lite.xl", ONLY_3415)
            env = {name: value for name, value in harness.environment(sites.urls).items()
                   if name not in ("LD_PRELOAD", "FAKETIME")}
            result = subprocess.run([harness.TVSCHED], cwd=self.workdir, env=env,
                                    preexec_fn=close_console, timeout=300)
            self.assertEqual(result.returncode, 0)
            self.assertEqual(sites.garbage(), [])
            self.assertEqual(len(sites.requests()), 1 + 7 * 4)  # 7 days of one channel
        schedule = self.read("schedule.new")
        self.assertEqual(schedule.count(". ".encode() + "Наше кино".encode("cp1251")), 7)
        self.assertNotIn(b"pages)", schedule)
        self.assertNotIn(b"tvsched:", schedule)
        self.assertEqual(self.files(), ["channels.ini", "channels.ini.bak", "schedule.new"])

    def test_a_full_disk_in_the_middle_of_the_run(self):
        self.need_namespaces()
        # Programme descriptions of 30 KB (60 KB of UTF-8, within what a description keeps)
        # make schedule.new outgrow a small file system early.
        big = "Ж".encode() * 30000
        faults = [("operator", schedule_target("3415", day(harness.TODAY, i)),
                   Transform(lambda page: page.replace(b"<p>", b"<p>" + big)), None)
                  for i in range(3)]
        self.write("channels.ini", b"days 3 announces +\r\n")
        result = self.run_with(faults)
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        complete = self.read("schedule.new")
        self.assertGreater(len(complete), 200000)

        # The same run in a file system of 128 KB; what it leaves is copied out at the end.
        os.mkdir(self.path("full"))
        os.mkdir(self.path("left"))
        self.write("start.ini", b"days 3 announces +\r\n")
        result = self.run_with(faults, setup=(
            "mount -t tmpfs -o size=128k tmpfs full && cp start.ini full/channels.ini && "
            "cd full"), after="cp -p * ../left/")
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertEqual(result.stderr,
                         b"\ntvsched: cannot write schedule.new: No space left on device\n")
        self.assertEqual(os.listdir(self.path("full")), [])  # the mount was the test's own
        # No whole schedule came, so there is no schedule.new; what was written is kept aside.
        self.assertEqual(sorted(os.listdir(self.path("left"))),
                         ["channels.ini", "schedule.new.partial"])
        left = self.read("left/schedule.new.partial")
        self.assertGreater(len(left), 0)
        self.assertLess(len(left), len(complete))
        self.assertTrue(complete.startswith(left))
        self.assertEqual(self.read("left/channels.ini"), b"days 3 announces +\r\n3415 + +  +  "
                         + "Наше кино".encode("cp1251") + b"\r\n")


if __name__ == "__main__":
    unittest.main()
