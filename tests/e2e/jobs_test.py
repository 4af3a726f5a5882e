"""Runs that read several pages at a time: the same files, console output and XMLTV guide as a
run that reads one page at a time, from the same multiset of requests, also when the answers
come back out of order; and a host's Retry-After holds back all its connections."""

import collections
import unittest

import harness
from fault_server import FaultSites, Status

CONFIGS = [
    ("two days with announces", "days 2 announces +\r\n"),
    ("switches", "days 1 announces +\n3415 - +  +  x\n3460 + -  +  AXN SciFi\n"),
    ("announces off", "days 2 announces -\n"),
]


class JobsTest(harness.Case):
    def run_with(self, channels_ini, jobs, **server):
        workdir = self.folder({"channels.ini": channels_ini.encode("cp1251")})
        with harness.SampleSites(**server) as sites:
            result = harness.run(workdir, harness.environment(sites.urls, TVSCHED_JOBS=jobs),
                                 ["--xmltv", "guide.xml"])
            log = sites.log()
            urls = sites.urls
        files = {name: harness.with_site_names(data, urls)
                 for name, data in self.read_files(workdir).items()}
        return (result.returncode, harness.with_site_names(result.stdout, urls),
                harness.with_site_names(result.stderr, urls), files, collections.Counter(log))

    def test_eight_jobs_give_what_one_gives(self):
        for name, channels_ini in CONFIGS:
            for server in ({}, {"jitter_ms": 30}):
                with self.subTest(name, **server):
                    one = self.run_with(channels_ini, 1)
                    eight = self.run_with(channels_ini, 8, **server)
                    self.assertEqual(eight[0], one[0])
                    self.assertEqual(eight[1], one[1])  # the progress output
                    self.assertEqual(eight[2], one[2])  # the lost pages, in the same order
                    self.assertEqual(sorted(eight[3]), sorted(one[3]))
                    for file in one[3]:
                        self.assertEqual(eight[3][file], one[3][file], file)
                    self.assertEqual(eight[4], one[4])  # the requests, each as often

    def test_a_retry_after_holds_back_every_connection_to_the_host(self):
        workdir = self.folder({"channels.ini": b"days 2 announces +\r\n"})
        with FaultSites() as sites:
            sites.fault("operator", "/tv/announce/1002.xl",
                        Status(429, headers=[("Retry-After", "2")]), 1)
            result = harness.run(workdir, harness.environment(sites.urls, TVSCHED_JOBS=8))
            requests = sites.requests()
        self.assertEqual(result.returncode, 3, result.stderr)
        refused = [r.time for r in requests if r.target == "/tv/announce/1002.xl"][0]
        held = [r for r in requests
                if r.site == "operator" and refused + 0.05 < r.time < refused + 1.9]
        self.assertEqual(held, [])
        later = [r for r in requests if r.site == "operator" and r.time >= refused + 1.9]
        self.assertGreater(len(later), 8)


if __name__ == "__main__":
    unittest.main()
