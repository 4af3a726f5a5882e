"""The whole-run benchmark that scripts/bench-run starts once it has built tvsched; the options
are described there and in bench/README.md."""

import argparse
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.environ.get("TVSCHED_BUILD_DIR", "build")
TVSCHED = os.path.join(REPO, BUILD, "tvsched")
# Preloaded into tvsched, it counts the pages parsed (bench/parse_count.cc).
PARSE_COUNT = os.path.join(REPO, BUILD, "bench", "libtvsched_parse_count.so")
PAGE_FLOOR = os.path.join(REPO, BUILD, "bench", "tvsched_page_dump_floor")
SERVER = os.path.join(REPO, "samples", "server.py")

# The sizes of the memory comparison: one channel count, days varied, so that the larger run
# does the same work as the smaller one, only twenty times over.
MEMORY_CHANNELS = 28
MEMORY_SMALL_DAYS = 1
MEMORY_LARGE_DAYS = 20
MEMORY_TARGET_MB = 10.0


def parse_time_file(path):
    """The fields of /usr/bin/time -v that the report uses."""
    fields = {}
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            key, _, value = line.strip().rpartition(": ")
            fields[key] = value
    return {
        "user": float(fields["User time (seconds)"]),
        "sys": float(fields["System time (seconds)"]),
        "maxrss_kb": int(fields["Maximum resident set size (kbytes)"]),
        "exit": int(fields.get("Exit status", "0")),
    }


def start_server(channels, delay_ms, log_path, change=0, seed=0):
    env = dict(os.environ, PYTHONDONTWRITEBYTECODE="1")
    server = subprocess.Popen(
        [sys.executable, SERVER, "--channels",
         str(channels), "--delay-ms", str(delay_ms), "--log", log_path,
         "--change", str(change), "--seed", str(seed)],
        stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, text=True, env=env)
    env = {}
    for line in server.stdout:
        line = line.strip()
        if line == "READY":
            break
        name, _, value = line.partition("=")
        env[name] = value
    else:
        raise SystemExit("bench-run: the sample server did not start")
    return server, env


def change_pages(server):
    """Lets the server change its share of the pages, and waits until it has."""
    server.send_signal(signal.SIGUSR1)
    if server.stdout.readline().strip() != "CHANGED":
        raise SystemExit("bench-run: the sample server did not change its pages")


def stop_server(server):
    server.send_signal(signal.SIGTERM)
    try:
        server.wait(timeout=30)
    except subprocess.TimeoutExpired:
        server.kill()
        server.wait()


def one_run(channels, days, delay_ms, keep, jobs=1, cache=None, shared=None, guides=(),
            program=None):
    """One run of `program` (the build's tvsched, or --bin) against a server of its own, or
    against `shared` (its addresses and log), so that a warm cache finds the addresses it stored.
    `guides` are the options that name guide files in the run's directory ("--xmltv", "--html")."""
    workdir = tempfile.mkdtemp(prefix="tvsched-bench-")
    rundir = os.path.join(workdir, "run")
    os.mkdir(rundir)
    log_path = os.path.join(workdir, "requests.log")
    time_path = os.path.join(workdir, "time.txt")
    count_path = os.path.join(workdir, "parsed.txt")
    with open(os.path.join(rundir, "channels.ini"), "wb") as f:
        f.write(b"days %d announces +\r\n" % days)
    if shared:
        server, (urls, log_path) = None, shared
        logged = os.path.getsize(log_path)
    else:
        server, urls = start_server(channels, delay_ms, log_path)
        logged = 0
    try:
        env = dict(os.environ)
        env.update(urls)
        env["TVSCHED_JOBS"] = str(jobs)
        # A cache of the run's own, empty, unless a warm one is asked for.
        env["TVSCHED_CACHE_DIR"] = cache or os.path.join(workdir, "cache")
        env["LD_PRELOAD"] = PARSE_COUNT
        env["TVSCHED_PARSE_COUNT"] = count_path
        with open(os.path.join(workdir, "stderr.txt"), "wb") as err:
            started = time.monotonic()
            status = subprocess.call(
                ["/usr/bin/time", "-v", "-o", time_path, program or TVSCHED] + guide_args(guides),
                cwd=rundir, env=env,
                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=err)
            wall = time.monotonic() - started
    finally:
        if server:
            stop_server(server)
    # The sample sites keep a few dead links on purpose: those runs end with status 3.
    if status not in (0, 3):
        raise SystemExit("bench-run: tvsched exited with %d (see %s)" % (status, workdir))
    measured = parse_time_file(time_path)
    sites = {}
    with open(log_path, encoding="utf-8", errors="replace") as f:
        f.seek(logged)
        for line in f:
            site = line.split(" ", 1)[0]
            sites[site] = sites.get(site, 0) + 1
    pages = sum(sites.values())
    with open(count_path) as f:
        parsed = sum(int(line) for line in f if line.strip())
    cpu = measured["user"] + measured["sys"]
    result = {
        "channels": channels, "days": days, "delay_ms": delay_ms, "jobs": jobs, "pages": pages,
        "operator_pages": sites.get("operator", 0), "parsed": parsed, "wall": wall, "cpu": cpu,
        "user": measured["user"], "sys": measured["sys"],
        "maxrss_mb": measured["maxrss_kb"] / 1024.0,
        "floor": pages * delay_ms / 1000.0 / jobs,
    }
    result.update(guide_figures(rundir, guides))
    if keep:
        result["dir"] = workdir
    else:
        shutil.rmtree(workdir, ignore_errors=True)
    return result


def guide_args(guides):
    """The options that write the guides named in `guides` into the run's directory."""
    names = {"--xmltv": "guide.xml", "--html": "guide.html"}
    return [arg for option in guides for arg in (option, names[option])]


def guide_figures(rundir, guides):
    """The guide's programmes (counted in the XMLTV file, or the web page's blocks) and the
    sizes of its files."""
    figures = {}
    for option in guides:
        path = os.path.join(rundir, guide_args([option])[1])
        if not os.path.exists(path):
            continue
        with open(path, "rb") as f:
            document = f.read()
        figures[option[2:] + "_bytes"] = len(document)
        marker = b"<programme " if option == "--xmltv" else b'<button type="button" class="p"'
        figures["programmes"] = document.count(marker)
    return figures


def median_run(runs):
    """Medians of the numbers of several runs of one configuration."""
    merged = dict(runs[0])
    for key in ("pages", "operator_pages", "parsed", "wall", "cpu", "user", "sys", "maxrss_mb",
                "floor", "programmes", "xmltv_bytes", "html_bytes"):
        if key not in runs[0]:
            continue
        merged[key] = statistics.median(r[key] for r in runs)
    merged["runs"] = len(runs)
    return merged


def repeated(channels, days, delay_ms, repeat, keep, jobs=1, guides=()):
    runs = []
    for i in range(repeat):
        run = one_run(channels, days, delay_ms, keep, jobs, guides=guides)
        runs.append(run)
        print_run(run, "run %d/%d" % (i + 1, repeat))
    return median_run(runs)


def compared(args, delays, jobs_list, guides):
    """Each configuration run cold by this build and by --against in turn, --repeat times; the
    medians of both and their ratios."""
    results = []
    for d in delays:
        for j in jobs_list:
            runs = {"ours": [], "other": []}
            for i in range(args.repeat):
                for name, program in (("ours", TVSCHED), ("other", args.against)):
                    run = one_run(args.channels, args.days, d, args.keep, j, guides=guides,
                                  program=program)
                    runs[name].append(run)
                    print_run(run, "%s %d/%d" % ("this" if name == "ours" else args.against,
                                                 i + 1, args.repeat))
            ours, other = median_run(runs["ours"]), median_run(runs["other"])
            ours["run"], other["run"] = "this", "other"
            print("delay %d ms, jobs %d: this / %s: wall %.3f, CPU %.3f (medians of %d)" % (
                d, j, args.against, ours["wall"] / other["wall"], ours["cpu"] / other["cpu"],
                args.repeat), flush=True)
            results += [ours, other]
    print_table(results)


def print_run(r, title):
    per_page_ms = r["cpu"] * 1000.0 / r["pages"] if r["pages"] else 0.0
    line = ("%s: channels %d, days %d, delay %d ms, jobs %d: %d pages asked for (%d operator), "
            "%d parsed, wall %.2f s, tvsched CPU %.2f s (user %.2f, sys %.2f) = %.3f ms/page, "
            "peak RSS %.1f MB"
            % (title, r["channels"], r["days"], r["delay_ms"], r["jobs"], r["pages"],
               r["operator_pages"], r["parsed"], r["wall"], r["cpu"], r["user"], r["sys"],
               per_page_ms, r["maxrss_mb"]))
    if "programmes" in r:
        line += ", %d guide programmes" % r["programmes"]
        for name in ("xmltv", "html"):
            if name + "_bytes" in r:
                line += ", %s %.1f MB" % (name, r[name + "_bytes"] / 1e6)
    if r["delay_ms"]:
        line += ", floor %.2f s (wall %+.1f %%)" % (r["floor"],
                                                   (r["wall"] / r["floor"] - 1) * 100)
    else:
        line += ", %.0f pages/s" % (r["pages"] / r["wall"])
    if "dir" in r:
        line += ", kept in " + r["dir"]
    print(line, flush=True)


def print_table(results):
    print()
    print("%-5s %8s %4s %8s %5s %8s %8s %9s %9s %9s %8s %12s %10s %10s %8s" % (
        "run", "delay_ms", "jobs", "channels", "days", "pages", "parsed", "wall_s", "floor_s",
        "wall/flr", "cpu_s", "cpu_ms/page", "pages/s", "cpu_pg/s", "rss_MB"))
    for r in results:
        print("%-5s %8d %4d %8d %5d %8d %8d %9.2f %9.2f %9s %8.2f %12.3f %10.0f %10.0f %8.1f" % (
            r.get("run", "-"), r["delay_ms"], r["jobs"], r["channels"], r["days"], r["pages"],
            r["parsed"], r["wall"], r["floor"],
            "%.3f" % (r["wall"] / r["floor"]) if r["floor"] else "-", r["cpu"],
            r["cpu"] * 1000.0 / r["pages"], r["pages"] / r["wall"], r["pages"] / r["cpu"],
            r["maxrss_mb"]))


# The sample server's titles of generated programmes, as page_bench.cc writes them.
PAGE_TITLES = [
    "Новости", "Х/ф «Дорога домой»", "Сериал «Гавань»", "Documentary: Deep Ocean",
    "Утренний эфир", "Спорт &amp; здоровье", "Мультфильмы", "Кулинарная студия", "Путешествия",
    "Х/ф «Ветер»", "Ток-шоу \"Мнение\"", "Music Hour", "Сериал «Следствие»", "Прогноз погоды",
    "Наука 2.0", "Вечерний концерт",
]


def schedule_page(target):
    """The page of page_bench.cc: the benchmark schedule template with rows of two programmes
    until it reaches `target` bytes, the last row the "row2 lastrow" block."""
    with open(os.path.join(REPO, "samples", "operator", "bench", "schedule.html"),
              encoding="utf-8") as f:
        shell = f.read()
    for key, value in (("CHANNEL_NAME", "Тестовый канал 1"), ("WEEKDAY_RU", "пт"),
                       ("DATE", "21.05.2010")):
        shell = shell.replace("{{%s}}" % key, value)

    def programme(number):
        minutes = (6 * 60 + number * 7) % (24 * 60)
        return ('<div class="program"><div class="time">%02d:%02d</div><div class="content">'
                '<a href="/tv/announce/b20001-20100521-%d.xl">%s</a><p>Выпуск %d</p></div></div>'
                % (minutes // 60, minutes % 60, number + 1,
                   PAGE_TITLES[number % len(PAGE_TITLES)], number + 1))

    rows, size, number = [], len(shell.encode()), 0
    while size < target:
        row = '<div class="row2">\n%s\n%s\n</div>\n' % (programme(number), programme(number + 1))
        number += 2
        size += len(row.encode())
        rows.append(row)
    rows[-1] = rows[-1].replace('"row2"', '"row2 lastrow"', 1)
    return shell.replace("{{PROGRAMS}}", "".join(rows)[:-1]).encode()


def cpu_of(command, env, out):
    """Runs `command`; its CPU time (user + system) in seconds."""
    process = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL, stdout=out,
                               stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(process.pid, 0)
    process.returncode = os.waitstatus_to_exitcode(status)
    if process.returncode != 0:
        raise SystemExit("bench-run: %s exited with %d" % (command[0], process.returncode))
    return usage.ru_utime + usage.ru_stime


def page_bench(runs, against=None):
    """The page dump of a 1 MB page (`tvsched URL`) against a bare C program that fetches,
    parses and prints it: their output compared once, then their CPU over `runs` runs each,
    one after the other; with `against`, that program's dump of the page between them."""
    import http.server
    import threading
    page = schedule_page(1000000)

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def do_GET(self):
            self.send_response(200)
            self.send_header("Content-Type", "text/html; charset=utf-8")
            self.send_header("Content-Length", str(len(page)))
            self.end_headers()
            self.wfile.write(page)

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    url = "http://127.0.0.1:%d/" % server.server_address[1]
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LC_ALL": "C.UTF-8"}
    ours, floor = [TVSCHED, url], [PAGE_FLOOR, url]
    other = [against, url] if against else None
    try:
        outputs = []
        for command in (ours, floor):
            with tempfile.TemporaryFile() as out:
                cpu_of(command, env, out)
                out.seek(0)
                outputs.append(out.read())
        # tvsched's banner comes first, then the same lines.
        banner = outputs[0][:len(outputs[0]) - len(outputs[1])]
        if not outputs[0].endswith(outputs[1]) or banner.count(b"\n") != 4:
            raise SystemExit("bench-run: the two programs print different lines")
        times = {"ours": [], "floor": [], "other": []}
        with open(os.devnull, "wb") as null:
            for _ in range(runs):
                times["ours"].append(cpu_of(ours, env, null))
                if other:
                    times["other"].append(cpu_of(other, env, null))
                times["floor"].append(cpu_of(floor, env, null))
    finally:
        server.shutdown()
    ratios = sorted(a / b for a, b in zip(times["ours"], times["floor"]))
    print("page dump of %d bytes, %d lines, %d runs each, one after the other:" % (
        len(page), outputs[1].count(b"\n"), runs))
    for name in ("ours", "floor"):
        t = sorted(times[name])
        print("  %-5s CPU median %.1f ms, min %.1f ms, max %.1f ms" % (
            "tvsched" if name == "ours" else "C", 1000 * statistics.median(t), 1000 * t[0],
            1000 * t[-1]))
    print("  tvsched / C: %.3f (medians), %.3f (median of the pairs), %.3f (minimums)" % (
        statistics.median(times["ours"]) / statistics.median(times["floor"]),
        statistics.median(ratios), min(times["ours"]) / min(times["floor"])))
    if other:
        t = sorted(times["other"])
        pairs = sorted(a / b for a, b in zip(times["ours"], times["other"]))
        print("  %s CPU median %.1f ms, min %.1f ms, max %.1f ms" % (
            against, 1000 * statistics.median(t), 1000 * t[0], 1000 * t[-1]))
        print("  tvsched / %s: %.3f (medians), %.3f (median of the pairs), %.3f (minimums)" % (
            against, statistics.median(times["ours"]) / statistics.median(t),
            statistics.median(pairs), min(times["ours"]) / t[0]))


def main():
    parser = argparse.ArgumentParser(prog="scripts/bench-run")
    parser.add_argument("--delay-ms", type=int, help="server delay per response (ms)")
    parser.add_argument("--channels", type=int, default=100, help="channels offered (>= 6)")
    parser.add_argument("--days", type=int, default=7, help="days in channels.ini")
    parser.add_argument("--repeat", type=int, default=1, help="runs per configuration")
    parser.add_argument("--memory", action="store_true",
                        help="peak memory of ~20,000 pages against ~1,000 pages")
    parser.add_argument("--keep", action="store_true", help="keep the run directories")
    parser.add_argument("--warm", nargs="?", type=float, const=0.0, metavar="PERCENT",
                        help="each configuration twice with one cache: cold, then warm after "
                        "the server changed PERCENT of its pages (default 0)")
    parser.add_argument("--seed", type=int, default=1, help="which pages --warm changes")
    parser.add_argument("--page", action="store_true",
                        help="the page dump of a 1 MB page against a bare C program")
    parser.add_argument("--runs", type=int, default=20, help="runs of each with --page")
    parser.add_argument("--xmltv", action="store_true",
                        help="the runs also write the XMLTV guide (tvsched --xmltv)")
    parser.add_argument("--html", action="store_true",
                        help="the runs also write the web page guide (tvsched --html)")
    parser.add_argument("--bin", help="the tvsched to run (default: the build's)")
    parser.add_argument("--against", metavar="PROGRAM",
                        help="another build of tvsched, run in turn with this one (the page "
                        "path, or whole runs); the table gives both and their ratios")
    parser.add_argument("--jobs", default="1",
                        help="pages read at a time; a list such as 1,4,8 runs each (floor: "
                        "pages x delay / jobs)")
    args = parser.parse_args()
    global TVSCHED
    if args.bin:
        TVSCHED = os.path.abspath(args.bin)
    guides = [option for option, wanted in (("--xmltv", args.xmltv), ("--html", args.html))
              if wanted]
    jobs_list = [int(j) for j in args.jobs.split(",")]
    if not os.access(TVSCHED, os.X_OK):
        raise SystemExit("bench-run: no %s" % TVSCHED)
    if args.channels < 6 or args.days < 1 or args.repeat < 1:
        raise SystemExit("bench-run: --channels is at least 6, --days and --repeat at least 1")

    if args.memory:
        small = repeated(MEMORY_CHANNELS, MEMORY_SMALL_DAYS, 0, args.repeat, args.keep,
                         guides=guides)
        large = repeated(MEMORY_CHANNELS, MEMORY_LARGE_DAYS, 0, args.repeat, args.keep,
                         guides=guides)
        print_table([small, large])
        difference = large["maxrss_mb"] - small["maxrss_mb"]
        print("\npeak RSS: %d pages %.1f MB, %d pages %.1f MB, difference %+.1f MB "
              "(target: within %.0f MB: %s)" % (
                  small["pages"], small["maxrss_mb"], large["pages"], large["maxrss_mb"],
                  difference, MEMORY_TARGET_MB,
                  "met" if abs(difference) <= MEMORY_TARGET_MB else "NOT met"))
        return

    if args.page:
        page_bench(args.runs, args.against)
        return

    if args.against:
        delays = [args.delay_ms] if args.delay_ms is not None else [20, 0]
        compared(args, delays, jobs_list, guides)
        return

    delays = [args.delay_ms] if args.delay_ms is not None else [20, 0]
    if args.warm is not None:
        results = []
        for d in delays:
            for j in jobs_list:
                cache = tempfile.mkdtemp(prefix="tvsched-bench-cache-")
                log_path = os.path.join(cache, "requests.log")
                server, urls = start_server(args.channels, d, log_path, args.warm, args.seed)
                try:
                    cold = one_run(args.channels, args.days, d, args.keep, j, cache,
                                   (urls, log_path))
                    cold["run"] = "cold"
                    print_run(cold, "cold")
                    change_pages(server)
                    warm = one_run(args.channels, args.days, d, args.keep, j, cache,
                                   (urls, log_path))
                    warm["run"] = "warm"
                    print_run(warm, "warm, %g %% changed" % args.warm)
                finally:
                    stop_server(server)
                    shutil.rmtree(cache, ignore_errors=True)
                print("jobs %d, delay %d ms: the warm run asked for %.1f %% of the pages, parsed "
                      "%d, and took %.1f %% of the time" % (
                          j, d, 100.0 * warm["pages"] / cold["pages"], warm["parsed"],
                          100.0 * warm["wall"] / cold["wall"]), flush=True)
                results += [cold, warm]
        print_table(results)
        return
    results = [repeated(args.channels, args.days, d, args.repeat, args.keep, j, guides)
               for d in delays for j in jobs_list]
    print_table(results)


if __name__ == "__main__":
    main()
