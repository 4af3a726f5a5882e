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

    def test_a_page_that_does_not_come_prints_only_the_banner(self):
        with harness.StaticSite(PAGES) as site:
            result = harness.run(self.workdir, harness.environment(),
                                 [site.url + "/missing-is-a-404-page.html", "x", "ignored"])
            self.assertEqual(result.returncode, 0)
            self.assertIn(b"BODY", result.stdout)  # a 404 answer's body is the page
        result = harness.run(self.workdir, harness.environment(), ["http://127.0.0.1:1/"])
        self.assertEqual(result.returncode, 0)
        self.assertExpected("dump/banner.out", result.stdout)


if __name__ == "__main__":
    unittest.main()
