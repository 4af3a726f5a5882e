"""The page dump run mode: tvsched URL [ansi|oem] prints the page's tree."""

import os
import unittest

import harness

PAGES = os.path.join(harness.REPO, "tests", "e2e", "pages")


class PageDumpTest(harness.Case):
    def test_tree_of_a_page_in_each_code_page(self):
        with harness.StaticSite(PAGES) as site:
            for word, expected in [(None, "utf8"), ("AnSi", "ansi"), ("oem", "oem"),
                                   ("utf8", "utf8")]:
                args = [site.url + "/dump.html"] + ([word] if word else [])
                result = harness.run(self.workdir, harness.environment(), args)
                self.assertEqual(result.returncode, 0, word)
                self.assertEqual(result.stderr, b"", word)
                self.assertExpected("dump/%s.out" % expected, result.stdout)

    def test_a_page_that_does_not_come_prints_only_the_banner_and_why(self):
        with harness.StaticSite(PAGES) as site:
            cases = [([site.url + "/missing.html", "x", "ignored"],
                      "%s/missing.html: HTTP status 404" % site.url),
                     (["http://127.0.0.1:1/"], "http://127.0.0.1:1/: Connection refused (5 tries)")]
            for args, why in cases:
                with self.subTest(args[0]):
                    result = harness.run(self.workdir, harness.environment(), args)
                    self.assertEqual(result.returncode, 3)
                    self.assertEqual(result.stderr, ("tvsched: cannot load %s\n" % why).encode())
                    self.assertExpected("dump/banner.out", result.stdout)

    def test_a_word_that_is_not_an_address_is_an_argument_error_with_a_hint(self):
        # A forgotten --xmltv: nothing is asked for or written, and the status says "argument".
        for word, hint in [("guide.xml", "; did you mean --xmltv guide.xml?"),
                           ("about:blank", " (see tvsched --help)")]:
            with self.subTest(word):
                result = harness.run(self.workdir, harness.environment(), [word])
                self.assertEqual((result.returncode, result.stdout, result.stderr.decode()),
                                 (2, b"", 'tvsched: "%s" is neither an option nor a page address '
                                  "(http:// or https://)%s\n" % (word, hint)))
                self.assertEqual(os.listdir(self.workdir), [])

    def test_a_printout_that_cannot_be_written_is_status_1_and_why(self):
        # The page's tree, the definitions and the help are the product of their runs; a pager
        # or head that leaves after its lines is no fault.
        closed, gone_reader = harness.closed, harness.gone_reader
        full = "tvsched: cannot write to standard output: No space left on device\n"
        with harness.StaticSite(PAGES) as site:
            page = site.url + "/dump.html"
            cases = [  # what is printed, where stdout goes, a step before the run, status, stderr
                ([page], "/dev/full", None, 1, full),
                (["--sites"], "/dev/full", None, 1, full),
                (["--help"], "/dev/full", None, 1, full),
                ([page], None, closed,
                 1, "tvsched: cannot write to standard output: Bad file descriptor\n"),
                ([page], gone_reader, None, 0, ""),
            ]
            for args, where, before, status, error in cases:
                with self.subTest(args=args, where=where, before=before):
                    result = harness.run_to(where, [harness.TVSCHED, *args], self.workdir,
                                            harness.environment(), before)
                    self.assertEqual((result.returncode, result.stderr.decode()), (status, error))

    def test_attributes_in_a_namespace_keep_their_prefix(self):
        with harness.StaticSite(PAGES) as site:
            result = harness.run(self.workdir, harness.environment(), [site.url + "/svg.html"])
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        self.assertIn(b'\n. SVG <xmlns="http://www.w3.org/2000/svg" '
                      b'xmlns:xlink="http://www.w3.org/1999/xlink">\n'
                      b'. . A <xlink:href="#here" xml:lang="ru">\n', result.stdout)
        self.assertIn(b'\n. . A <href="about:/page">\n', result.stdout)


if __name__ == "__main__":
    unittest.main()
