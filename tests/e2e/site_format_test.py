"""doc/sites.md against the program and the definitions: the keys it documents for each table are
the keys the program takes there, every definition that comes with the program (sites/ and
samples/sites/) uses only documented keys, and every TOML example of the document reads."""

import glob
import os
import re
import tomllib
import unittest

import harness

DOC = os.path.join(harness.REPO, "doc", "sites.md")
DEFINITIONS = sorted(glob.glob(os.path.join(harness.REPO, "sites", "*.toml")) +
                     glob.glob(os.path.join(harness.REPO, "samples", "sites", "*.toml")))

MINIMAL = """name = "Test"
[[channel]]
id = "1"
label = "One"
address = "http://one.test"
[day]
address = "/"
landmarks = [{ element = "UL" }]
"""

# Each table as the document heads it, as the program's messages name it, and a definition
# with an unknown key "zzz" in it.
TABLES = {
    "The definition": ("the definition", "zzz = 1\n" + MINIMAL),
    "`[[channel]]`": ("channel", MINIMAL.replace('id = "1"', 'id = "1"\nzzz = 1')),
    "`[day]`": ("day", MINIMAL + "zzz = 1\n"),
    "`[[day.rule]]`": ("day.rule", MINIMAL + '[[day.rule]]\nelement = "LI"\nzzz = 1\n'),
    "`[page]`": ("page", MINIMAL + '[page]\nlandmarks = [{ element = "P" }]\nzzz = 1\n'),
    "`[[page.rule]]`": ("page.rule", MINIMAL + '[page]\nlandmarks = [{ element = "P" }]\n'
                        '[[page.rule]]\nelement = "P"\nzzz = 1\n'),
    "`[item]`": ("item", MINIMAL + "[item]\nzzz = 1\n"),
    "`[time]`": ("time", MINIMAL + "[time]\nzzz = 1\n"),
    "A match": ("day.block", MINIMAL + 'block = { element = "UL", zzz = 1 }\n'),
}


def documented_keys():
    """The keys of each table of the document's key tables, by heading."""
    with open(DOC, encoding="utf-8") as f:
        text = f.read()
    keys = {}
    for section in re.split(r"(?m)^### ", text)[1:]:
        heading, body = section.split("\n", 1)
        keys[heading.strip()] = re.findall(r"(?m)^\| `([a-z_]+)` \|", body)
    return keys, text


def taken_keys(definition, workdir):
    """The keys that the program says the table with the unknown key takes."""
    path = os.path.join(workdir, "site.toml")
    with open(path, "w", encoding="utf-8") as f:
        f.write(definition)
    result = harness.run(workdir, harness.environment(), ["--try-site", path, "http://one.test"])
    message = result.stderr.decode()
    found = re.search(r'unknown key "zzz" in (.+) \(it takes (.+)\)\n\Z', message)
    return result.returncode, found and found.group(1), found and found.group(2).split(", ")


class SiteFormatTest(harness.Case):
    def setUp(self):
        super().setUp()
        self.keys, self.text = documented_keys()

    def documented(self, heading):
        keys = self.keys[heading]
        if heading in ("`[[day.rule]]`", "`[[page.rule]]`"):
            keys = self.keys["A match"] + keys
        return keys

    def test_the_document_gives_the_keys_that_the_program_takes(self):
        self.assertEqual(set(self.keys), set(TABLES))
        for heading, (context, definition) in TABLES.items():
            with self.subTest(table=heading):
                status, named, taken = taken_keys(definition, self.workdir)
                self.assertEqual((status, named), (2, context))
                self.assertEqual(taken, self.documented(heading))

    def test_every_definition_that_comes_with_the_program_uses_documented_keys(self):
        self.assertGreaterEqual(len(DEFINITIONS), 5)
        match = set(self.keys["A match"])
        for path in DEFINITIONS:
            with self.subTest(definition=os.path.relpath(path, harness.REPO)):
                with open(path, "rb") as f:
                    site = tomllib.load(f)

                def check(table, heading):
                    self.assertLessEqual(set(table), set(self.documented(heading)), heading)

                check(site, "The definition")
                for channel in site["channel"]:
                    check(channel, "`[[channel]]`")
                for name in ("day", "page"):
                    if name not in site:
                        continue
                    table = site[name]
                    check(table, "`[%s]`" % name)
                    for each in [table.get("block"), table.get("start")] + table["landmarks"]:
                        if each is not None:
                            self.assertLessEqual(set(each), match)
                    for rule in table.get("rule", []):
                        check(rule, "`[[%s.rule]]`" % name)
                for name in ("item", "time"):
                    check(site.get(name, {}), "`[%s]`" % name)

    def test_every_example_of_the_document_reads(self):
        examples = re.findall(r"```toml\n(.*?)```", self.text, re.S)
        whole = [example for example in examples if example.startswith("name = ")]
        self.assertEqual(len(whole), 1)
        # It is the sample's definition, as the document says.
        with open(os.path.join(harness.REPO, "samples", "sites", "nashekino.toml"), "rb") as f:
            self.assertEqual(tomllib.loads(whole[0]), tomllib.load(f))
        for example in examples:
            with self.subTest(example=example.split("\n", 1)[0]):
                tomllib.loads(example)
                if not example.startswith("name = "):
                    continue
                # A whole definition: the program reads it as a user's own.
                sites = self.path("sites")
                os.makedirs(sites, exist_ok=True)
                with open(os.path.join(sites, "example.toml"), "w", encoding="utf-8") as f:
                    f.write(example)
                result = harness.run(self.workdir, harness.environment(TVSCHED_SITES_DIR=sites),
                                     ["--sites"])
                self.assertEqual((result.returncode, result.stderr), (0, b""))
                self.assertIn(b"\nexample: ", result.stdout)


if __name__ == "__main__":
    unittest.main()
