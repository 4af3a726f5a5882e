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


def start_server(channels, delay_ms, log_path):
    env = dict(os.environ, PYTHONDONTWRITEBYTECODE="1")
    server = subprocess.Popen(
        [sys.executable, SERVER, "--channels",
         str(channels), "--delay-ms", str(delay_ms), "--log", log_path],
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


def stop_server(server):
    server.send_signal(signal.SIGTERM)
    try:
        server.wait(timeout=30)
    except subprocess.TimeoutExpired:
        server.kill()
        server.wait()


def one_run(channels, days, delay_ms, keep, jobs=1, cache=None, shared=None):
    """One run against a server of its own, or against `shared` (its addresses and log), so
    that a warm cache finds the addresses it stored."""
    workdir = tempfile.mkdtemp(prefix="tvsched-bench-")
    rundir = os.path.join(workdir, "run")
    os.mkdir(rundir)
    log_path = os.path.join(workdir, "requests.log")
    time_path = os.path.join(workdir, "time.txt")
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
        with open(os.path.join(workdir, "stderr.txt"), "wb") as err:
            started = time.monotonic()
            status = subprocess.call(
                ["/usr/bin/time", "-v", "-o", time_path, TVSCHED], cwd=rundir, env=env,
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
    cpu = measured["user"] + measured["sys"]
    result = {
        "channels": channels, "days": days, "delay_ms": delay_ms, "jobs": jobs, "pages": pages,
        "operator_pages": sites.get("operator", 0), "wall": wall, "cpu": cpu,
        "user": measured["user"], "sys": measured["sys"],
        "maxrss_mb": measured["maxrss_kb"] / 1024.0,
        "floor": pages * delay_ms / 1000.0 / jobs,
    }
    if keep:
        result["dir"] = workdir
    else:
        shutil.rmtree(workdir, ignore_errors=True)
    return result


def median_run(runs):
    """Medians of the numbers of several runs of one configuration."""
    merged = dict(runs[0])
    for key in ("pages", "operator_pages", "wall", "cpu", "user", "sys", "maxrss_mb", "floor"):
        merged[key] = statistics.median(r[key] for r in runs)
    merged["runs"] = len(runs)
    return merged


def repeated(channels, days, delay_ms, repeat, keep, jobs=1):
    runs = []
    for i in range(repeat):
        run = one_run(channels, days, delay_ms, keep, jobs)
        runs.append(run)
        print_run(run, "run %d/%d" % (i + 1, repeat))
    return median_run(runs)


def print_run(r, title):
    per_page_ms = r["cpu"] * 1000.0 / r["pages"] if r["pages"] else 0.0
    line = ("%s: channels %d, days %d, delay %d ms, jobs %d: %d pages (%d operator), wall %.2f s, "
            "tvsched CPU %.2f s (user %.2f, sys %.2f) = %.3f ms/page, peak RSS %.1f MB"
            % (title, r["channels"], r["days"], r["delay_ms"], r["jobs"], r["pages"],
               r["operator_pages"], r["wall"], r["cpu"], r["user"], r["sys"], per_page_ms,
               r["maxrss_mb"]))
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
    print("%8s %4s %8s %5s %8s %9s %9s %9s %12s %10s %10s %8s" % (
        "delay_ms", "jobs", "channels", "days", "pages", "wall_s", "floor_s", "wall/flr",
        "cpu_ms/page", "pages/s", "cpu_pg/s", "rss_MB"))
    for r in results:
        print("%8d %4d %8d %5d %8d %9.2f %9.2f %9s %12.3f %10.0f %10.0f %8.1f" % (
            r["delay_ms"], r["jobs"], r["channels"], r["days"], r["pages"], r["wall"], r["floor"],
            "%.3f" % (r["wall"] / r["floor"]) if r["floor"] else "-",
            r["cpu"] * 1000.0 / r["pages"], r["pages"] / r["wall"], r["pages"] / r["cpu"],
            r["maxrss_mb"]))


def main():
    parser = argparse.ArgumentParser(prog="scripts/bench-run")
    parser.add_argument("--delay-ms", type=int, help="server delay per response (ms)")
    parser.add_argument("--channels", type=int, default=100, help="channels offered (>= 6)")
    parser.add_argument("--days", type=int, default=7, help="days in channels.ini")
    parser.add_argument("--repeat", type=int, default=1, help="runs per configuration")
    parser.add_argument("--memory", action="store_true",
                        help="peak memory of ~20,000 pages against ~1,000 pages")
    parser.add_argument("--keep", action="store_true", help="keep the run directories")
    parser.add_argument("--warm", action="store_true",
                        help="each configuration twice with one cache: cold, then warm")
    parser.add_argument("--jobs", default="1",
                        help="pages read at a time; a list such as 1,4,8 runs each (floor: "
                        "pages x delay / jobs)")
    args = parser.parse_args()
    jobs_list = [int(j) for j in args.jobs.split(",")]
    if not os.access(TVSCHED, os.X_OK):
        raise SystemExit("bench-run: no %s" % TVSCHED)
    if args.channels < 6 or args.days < 1 or args.repeat < 1:
        raise SystemExit("bench-run: --channels is at least 6, --days and --repeat at least 1")

    if args.memory:
        small = repeated(MEMORY_CHANNELS, MEMORY_SMALL_DAYS, 0, args.repeat, args.keep)
        large = repeated(MEMORY_CHANNELS, MEMORY_LARGE_DAYS, 0, args.repeat, args.keep)
        print_table([small, large])
        difference = large["maxrss_mb"] - small["maxrss_mb"]
        print("\npeak RSS: %d pages %.1f MB, %d pages %.1f MB, difference %+.1f MB "
              "(target: within %.0f MB: %s)" % (
                  small["pages"], small["maxrss_mb"], large["pages"], large["maxrss_mb"],
                  difference, MEMORY_TARGET_MB,
                  "met" if abs(difference) <= MEMORY_TARGET_MB else "NOT met"))
        return

    delays = [args.delay_ms] if args.delay_ms is not None else [20, 0]
    if args.warm:
        results = []
        for d in delays:
            for j in jobs_list:
                cache = tempfile.mkdtemp(prefix="tvsched-bench-cache-")
                log_path = os.path.join(cache, "requests.log")
                server, urls = start_server(args.channels, d, log_path)
                try:
                    cold = one_run(args.channels, args.days, d, args.keep, j, cache,
                                   (urls, log_path))
                    print_run(cold, "cold")
                    warm = one_run(args.channels, args.days, d, args.keep, j, cache,
                                   (urls, log_path))
                    print_run(warm, "warm")
                finally:
                    stop_server(server)
                    shutil.rmtree(cache, ignore_errors=True)
                print("jobs %d, delay %d ms: the warm run asked for %.1f %% of the pages and took "
                      "%.1f %% of the time" % (j, d, 100.0 * warm["pages"] / cold["pages"],
                                               100.0 * warm["wall"] / cold["wall"]), flush=True)
                results += [cold, warm]
        print_table(results)
        return
    results = [repeated(args.channels, args.days, d, args.repeat, args.keep, j)
               for d in delays for j in jobs_list]
    print_table(results)


if __name__ == "__main__":
    main()
