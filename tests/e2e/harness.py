"""Shared pieces of the end-to-end tests: the sample sites on 127.0.0.1, the real tvsched binary
run in a fresh directory with a fixed "today", and expected files compared byte for byte.

Set TVSCHED_UPDATE_EXPECTED=1 to write the expected files from the current output, or
TVSCHED_UPDATE_EXPECTED=two_days,switches to write only those cases' files (a case is a directory
of expected/). Each file whose content changes is shown on stderr as a unified diff of the old
and the new content (read as CP1251); a file that was not there is named as new. Read every
change before committing it."""

import difflib
import glob
import itertools
import http.server
import os
import re
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(REPO, "samples"))
import server as sample_server  # noqa: E402

TVSCHED = os.environ.get(
    "TVSCHED_BIN", os.path.join(REPO, os.environ.get("TVSCHED_BUILD_DIR", "build"), "tvsched"))
EXPECTED = os.path.join(REPO, "tests", "e2e", "expected")


def update_setting(value):
    """What TVSCHED_UPDATE_EXPECTED asks for: True for every case, else the set of case names
    to rewrite (empty when unset, empty or 0)."""
    value = (value or "").strip()
    if value == "1":
        return True
    if value in ("", "0"):
        return frozenset()
    return frozenset(name.strip() for name in value.split(",") if name.strip())


UPDATE = update_setting(os.environ.get("TVSCHED_UPDATE_EXPECTED"))


def updating(expected_name):
    """Whether expected/<expected_name> is to be written rather than compared."""
    return UPDATE is True or expected_name.split("/", 1)[0] in UPDATE

SITE_VARIABLES = dict(sample_server.SITES)

# 21 May 2010, a Friday, half past nine in the morning in Moscow.
TODAY = "2010-05-21 09:30:00"
ZONE = "Europe/Moscow"


def faketime_library():
    found = glob.glob("/usr/lib/*/faketime/libfaketime.so.1")
    if not found:
        raise RuntimeError("libfaketime is not installed (Debian package faketime)")
    return found[0]


def split_lines(text):
    """(content, end) pairs; a line ends at LF, CR LF or a lone CR (the console's progress line is
    rewritten after a CR), the last one possibly at nothing."""
    return [(m.group(1), m.group(2)) for m in re.finditer(r"([^\r\n]*)(\r\n|\r|\n|\Z)", text)
            if m.group(0)]


def text_diff(old, new, old_name, new_name):
    """A unified diff of two CP1251 texts. Line ends are only shown when the lines of the two do
    not all end alike: then a line ending in CR LF is marked \\r\\n and one ending in a lone
    CR \\r."""
    old_lines = split_lines(old.decode("cp1251", "replace"))
    new_lines = split_lines(new.decode("cp1251", "replace"))
    show_ends = len({end for _, end in old_lines + new_lines if end}) > 1
    marks = {"\n": "", "\r\n": "\\r\\n", "\r": "\\r", "": "\n\\ No newline at end of file"}

    def shown(lines):
        return [content + (marks[end] if show_ends or not end else "") for content, end in lines]

    return "".join(line + "\n" for line in difflib.unified_diff(
        shown(old_lines), shown(new_lines), old_name, new_name, lineterm=""))


def update_expected(path, actual):
    """Writes `actual` to the expected file `path` when it differs from it, and says on stderr
    what changed."""
    name = os.path.relpath(path, REPO)
    try:
        with open(path, "rb") as f:
            old = f.read()
    except FileNotFoundError:
        old = None
    if old == actual:
        return
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(actual)
    if old is None:
        sys.stderr.write("\nnew expected file %s (%d bytes)\n" % (name, len(actual)))
    else:
        sys.stderr.write("\nrewrote %s:\n%s" % (
            name, text_diff(old, actual, "a/" + name, "b/" + name)))
    sys.stderr.flush()


class SampleSites:
    """The sample sites, served in this process; `log` lists "site target" per request."""

    def __init__(self, delay_ms=0, channels=None, jitter_ms=0, change_percent=0, seed=0):
        self._log_file = tempfile.NamedTemporaryFile(prefix="tvsched-log-", delete=False)
        self._log_file.close()
        self._servers = sample_server.SampleServers(
            delay_ms=delay_ms, log_path=self._log_file.name, channels=channels,
            jitter_ms=jitter_ms, change_percent=change_percent, seed=seed)
        self.urls = {}

    def change(self, among=None):
        """The share of pages that change_percent names answers with other content from now (of
        those for which among(site, target) is true)."""
        self._servers.change(among)

    def __enter__(self):
        urls = self._servers.start()
        self.urls = {SITE_VARIABLES[site]: url for site, url in urls.items()}
        return self

    def __exit__(self, *exc):
        self._servers.stop()
        os.unlink(self._log_file.name)

    def log(self):
        with open(self._log_file.name, encoding="utf-8") as f:
            return [line.rstrip("\n") for line in f]


class StaticSite:
    """Serves the files of one directory on 127.0.0.1."""

    def __init__(self, directory):
        handler = lambda *args: QuietFileHandler(*args, directory=directory)  # noqa: E731
        self._server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.url = "http://127.0.0.1:%d" % self._server.server_address[1]

    def __enter__(self):
        threading.Thread(target=self._server.serve_forever, daemon=True).start()
        return self

    def __exit__(self, *exc):
        self._server.shutdown()
        self._server.server_close()


class QuietFileHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, format, *args):
        pass


_CACHES = tempfile.TemporaryDirectory(prefix="tvsched-caches-")
_cache_count = itertools.count()


def environment(urls=None, today=TODAY, zone=ZONE, **settings):
    """The environment of a tvsched run: the given site addresses and settings, a fixed clock,
    and a page cache of its own that starts empty (a test of the cache names its own)."""
    env = {
        "TVSCHED_CACHE_DIR": os.path.join(_CACHES.name, str(next(_cache_count))),
        "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
        "LC_ALL": "C.UTF-8",
        "TZ": zone,
        "LD_PRELOAD": faketime_library(),
        "FAKETIME": "@" + today,
        "FAKETIME_DONT_FAKE_MONOTONIC": "1",
        "TVSCHED_CONNECT_TIMEOUT": "2",
        "TVSCHED_STALL_TIMEOUT": "2",
        "TVSCHED_TRANSFER_TIMEOUT": "10",
        "TVSCHED_RETRY_PAUSE": "0",
        # One page at a time, so that a test can tell the order of the requests; the tests of
        # concurrent runs ask for more.
        "TVSCHED_JOBS": "1",
    }
    for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS"):
        if name in os.environ:
            env[name] = os.environ[name]
    env.update(urls or {})
    env.update({k: str(v) for k, v in settings.items()})
    return env


def with_site_names(data, urls):
    """`data` with each site's base address written as {OPERATOR}, {AXNSCIFI}, ..."""
    for variable, url in sorted(urls.items(), key=lambda item: -len(item[1])):
        name = variable[len("TVSCHED_"):-len("_URL")] if variable.endswith("_URL") else variable
        data = data.replace(url.encode(), b"{" + name.encode() + b"}")
    return data


# The pages that the sample sites link but do not have.
MISSING = ("{OPERATOR}/tv/announce/1099.xl", "{FIRSTCH}/owa/win/one_wap.prog?id=9")


def losses(stderr, urls):
    """The addresses of the lost pages that stderr names ({SITE} for a site's address), and
    the count its last line gives (0 when it has none)."""
    text = with_site_names(stderr, urls).decode("utf-8", "replace")
    lost = re.findall(r"(?m)^tvsched: cannot load (\S+): ", text)
    total = re.search(r"(?m)^tvsched: (\d+) of \d+ pages could not be loaded\n\Z", text)
    return lost, int(total.group(1)) if total else 0


# The header of a one-day channels.ini.
ONE_DAY = b"days 1 announces +\r\n"


def namespaces_allowed():
    """Whether this machine lets the test make a mount namespace of its own (unshare -m)."""
    try:
        return subprocess.run(["unshare", "-m", "--propagation", "private", "true"],
                              stderr=subprocess.DEVNULL, timeout=30).returncode == 0
    except (OSError, subprocess.TimeoutExpired):
        return False


def closed():
    """A step before a run (preexec_fn) that closes its standard output."""
    os.close(1)


def gone_reader():
    """The writing end of a pipe whose reader is gone."""
    reader, writer = os.pipe()
    os.close(reader)
    return writer


def run_to(where, program, workdir, env, before=None, timeout=120):
    """Runs `program` (a list) in `workdir` to its end with its standard output at `where`: a
    path opened for writing (as "/dev/full"), a function that gives a descriptor (as
    gone_reader), or None for the test's own, which a step `before` (as closed) may close in the
    child. With such a step, the library that fixes the clock is left out of `env`, as it would
    take the number of a closed output first. Gives the finished process with stderr as
    bytes."""
    out = where() if callable(where) else os.open(where, os.O_WRONLY) if where else None
    if before is not None:
        env = {name: value for name, value in env.items()
               if name not in ("LD_PRELOAD", "FAKETIME")}
    try:
        return subprocess.run(program, cwd=workdir, env=env, stdout=out, stderr=subprocess.PIPE,
                              preexec_fn=before, timeout=timeout)
    finally:
        if out is not None:
            os.close(out)


def run(workdir, env, args=(), timeout=120):
    """Runs tvsched to its end; gives the finished process with stdout and stderr as bytes."""
    return subprocess.run([TVSCHED, *args], cwd=workdir, env=env, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, timeout=timeout)


class Running:
    """tvsched started in the background, its stdout read as it comes."""

    def __init__(self, workdir, env, args=()):
        self.process = subprocess.Popen([TVSCHED, *args], cwd=workdir, env=env,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.output = b""
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def _read(self):
        while True:
            chunk = self.process.stdout.read1(65536)
            if not chunk:
                return
            self.output += chunk

    def wait_for(self, predicate, timeout=60):
        deadline = time.monotonic() + timeout
        while not predicate(self.output):
            if time.monotonic() > deadline or self.process.poll() is not None:
                raise AssertionError("tvsched did not get there; output so far: %r" % self.output)
            time.sleep(0.01)

    def interrupt(self):
        self.process.send_signal(signal.SIGINT)

    def finish(self, timeout=120):
        self.process.wait(timeout=timeout)
        self._reader.join()
        stderr = self.process.stderr.read()
        self.process.stdout.close()
        self.process.stderr.close()
        return self.process.returncode, self.output, stderr


class Case(unittest.TestCase):
    """A test with a fresh working directory and expected files under expected/<name>/."""

    maxDiff = None

    def setUp(self):
        self._dir = tempfile.TemporaryDirectory(prefix="tvsched-e2e-")
        self.workdir = self._dir.name

    def tearDown(self):
        self._dir.cleanup()

    def path(self, name):
        return os.path.join(self.workdir, name)

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data if isinstance(data, bytes) else data.encode("cp1251"))

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def grabber(self, where="bin"):
        """The grabber's name, tv_grab_ru_tvsched, as a link to the binary under test in the
        folder `where` of the working directory (made, open to every user, when it is not
        there)."""
        folder = os.path.normpath(self.path(where))
        link = os.path.join(folder, "tv_grab_ru_tvsched")
        if not os.path.exists(link):
            if not os.path.isdir(folder):
                os.makedirs(folder)
                os.chmod(folder, 0o755)
            os.symlink(TVSCHED, link)
        return link

    def listing(self):
        """The names in the working directory but the grabber's folder bin, sorted."""
        return sorted(name for name in os.listdir(self.workdir) if name != "bin")

    def folder(self, files=None):
        """A fresh folder in the working directory that holds `files` ({name: bytes})."""
        folder = tempfile.mkdtemp(dir=self.workdir)
        for name, data in (files or {}).items():
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)
        return folder

    @staticmethod
    def read_files(folder, names=None):
        """{name: bytes} of each file of `folder`, or of the files `names` only."""
        files = {}
        for name in sorted(os.listdir(folder)) if names is None else names:
            with open(os.path.join(folder, name), "rb") as f:
                files[name] = f.read()
        return files

    def assertExpected(self, expected_name, actual, urls=None):
        """Compares bytes with the file expected/<expected_name>, byte for byte; with `urls`
        (variable -> base address), each address in `actual` is first written as {SITE}."""
        if urls:
            actual = with_site_names(actual, urls)
        path = os.path.join(EXPECTED, expected_name)
        if updating(expected_name):
            update_expected(path, actual)
            return
        with open(path, "rb") as f:
            expected = f.read()
        if actual != expected:
            self.assertEqual(actual.decode("cp1251", "replace"),
                             expected.decode("cp1251", "replace"), expected_name)
            self.assertEqual(actual, expected, expected_name)
