"""The memory benchmark that scripts/bench-hostile starts once it has built tvsched: a run over a
hostile operator site, under /usr/bin/time -v, at the jobs asked for. Options are described in
scripts/bench-hostile."""

import argparse
import html
import http.server
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TVSCHED = os.path.join(REPO, os.environ.get("TVSCHED_BUILD_DIR", "build"), "tvsched")
SCHEDULE = os.path.join(REPO, "samples", "operator", "bench", "schedule.html")
MB = 1 << 20


def programme(number, title="Передача", text="Описание выпуска"):
    minutes = number % (24 * 60)
    return ('<div class="program"><div class="time">%02d:%02d</div><div class="content">'
            '<a href="/tv/announce/h%d.xl">%s %d</a><p>%s</p></div></div>'
            % (minutes // 60, minutes % 60, number, title, number, text))


def rows(count, first=0):
    """`count` programmes in blocks of two, as the operator's day pages have them."""
    blocks = []
    for start in range(first, first + count, 2):
        blocks.append('<div class="row2">\n%s\n%s\n</div>' % (programme(start),
                                                               programme(start + 1)))
    return "\n".join(blocks)


def page(programs):
    with open(SCHEDULE, encoding="utf-8") as f:
        template = f.read()
    values = {"CHANNEL_NAME": "Канал", "DATE": "21.05.2010", "WEEKDAY_RU": "пт",
              "PROGRAMS": programs}
    return re.sub(r"\{\{([A-Z_]+)\}\}", lambda m: values.get(m.group(1), ""), template)


def hostile_pages(size_mb):
    """The three day pages the channels get in turn: rows up to `size_mb`, rows below five
    million nested elements, and one programme whose title is 30 MB."""
    per_row = len(rows(2).encode()) / 2
    many = page(rows(int(size_mb * MB / per_row) // 2 * 2))
    nested = page("<div>" * 5000000 + rows(2000) + "</div>" * 5000000)
    huge = page(rows(10) + '<div class="row2">%s</div>' % programme(
        10, title="Ж" * (15 * MB), text="Я" * (5 * MB)) + rows(1000, 12))
    return [p.encode() for p in (many, nested, huge)]


class Site:
    """The operator's site: a channel list of `channels` channels and a hostile day page for
    each channel and day; anything else is a 404."""

    def __init__(self, channels, size_mb):
        self.pages = hostile_pages(size_mb)
        options = "".join('<option value="%d">Канал %d</option>' % (9000 + n, n)
                          for n in range(channels))
        self.selector = ('<html><body><select name="channel">%s</select></body></html>'
                         % options).encode()
        site = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def do_GET(self):
                found = re.search(r"channel=(\d+)", self.path)
                if self.path == "/tv/lite.xl":
                    body, status = site.selector, 200
                elif found and self.path.startswith("/tv/lite.xl?"):
                    body, status = site.pages[int(found.group(1)) % len(site.pages)], 200
                else:
                    body, status = b"<p>no</p>", 404
                self.send_response(status)
                self.send_header("Content-Type", "text/html; charset=utf-8")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                try:
                    self.wfile.write(body)
                except OSError:
                    pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.server.daemon_threads = True
        self.url = "http://127.0.0.1:%d" % self.server.server_address[1]

    def __enter__(self):
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        return self

    def __exit__(self, *exc):
        self.server.shutdown()
        self.server.server_close()


def closed_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return "http://127.0.0.1:%d" % s.getsockname()[1]


def one_run(site, jobs, days, keep):
    workdir = tempfile.mkdtemp(prefix="tvsched-hostile-")
    with open(os.path.join(workdir, "channels.ini"), "wb") as f:
        f.write(b"days %d announces -\r\n" % days)
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LC_ALL": "C.UTF-8",
           "TVSCHED_OPERATOR_URL": site.url, "TVSCHED_CACHE_DIR": os.path.join(workdir, "cache"),
           "TVSCHED_RETRY_PAUSE": "0"}
    for name in ("AXNSCIFI", "SET", "SYFY", "UNIVERSAL", "HALLMARK", "FIRSTCH"):
        env["TVSCHED_%s_URL" % name] = closed_port()
    time_path = os.path.join(workdir, "time.txt")
    started = time.monotonic()
    result = subprocess.run(["/usr/bin/time", "-v", "-o", time_path, TVSCHED, "--jobs",
                             str(jobs), "--no-cache"], cwd=workdir, env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    seconds = time.monotonic() - started
    with open(time_path, encoding="utf-8") as f:
        peak_kb = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", f.read()).group(1))
    warnings = result.stderr.decode("utf-8", "replace").count("\n")
    size = os.path.getsize(os.path.join(workdir, "schedule.new"))
    if keep:
        print("kept", workdir)
    else:
        shutil.rmtree(workdir)
    return result.returncode, seconds, peak_kb / 1024.0, size, warnings


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--jobs", default="1,16", help="comma-separated job counts (1,16)")
    parser.add_argument("--channels", type=int, default=48)
    parser.add_argument("--days", type=int, default=1)
    parser.add_argument("--size-mb", type=float, default=45, help="the rows page's size (45)")
    parser.add_argument("--limit-mb", type=float, default=1024,
                        help="the peak a run must stay under (1024)")
    parser.add_argument("--keep", action="store_true")
    args = parser.parse_args()
    failed = False
    with Site(args.channels, args.size_mb) as site:
        sizes = ", ".join("%.1f MB" % (len(p) / MB) for p in site.pages)
        print("hostile day pages: %s; %d channels x %d days, announces off"
              % (sizes, args.channels, args.days))
        print("%5s  %8s  %9s  %12s  %8s  %s" % ("jobs", "seconds", "peak MB", "schedule KB",
                                              "stderr", "status"))
        for jobs in [int(j) for j in args.jobs.split(",")]:
            status, seconds, peak, size, lines = one_run(site, jobs, args.days, args.keep)
            print("%5d  %8.1f  %9.0f  %12.0f  %8d  %d" % (jobs, seconds, peak, size / 1024.0,
                                                         lines, status))
            failed |= peak >= args.limit_mb
    if failed:
        print("a run went over %.0f MB" % args.limit_mb)
        sys.exit(1)


if __name__ == "__main__":
    main()
