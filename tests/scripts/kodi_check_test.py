#!/usr/bin/python3
"""The Kodi profile of scripts/kodi-check shows every day of the guide from the moment Kodi
starts: a guide of seven days read just after midnight in Moscow runs into the eighth day, which
Kodi counts from now. (Kodi itself is not started here.)"""

import datetime
import importlib.machinery
import importlib.util
import os
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")


def load_kodi_check():
    path = os.path.join(ROOT, "scripts", "kodi-check")
    loader = importlib.machinery.SourceFileLoader("kodi_check", path)
    module = importlib.util.module_from_spec(importlib.util.spec_from_loader(loader.name, loader))
    loader.exec_module(module)
    return module


def guide(last_stop):
    """A guide of one channel whose programmes run from 1 May 2010 06:00 in Moscow to
    last_stop."""
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<tv>\n'
            '<channel id="3460.ntvplus.ru"><display-name>AXN SciFi</display-name></channel>\n'
            '<programme start="20100501060000 +0400" stop="20100507230000 +0400" '
            'channel="3460.ntvplus.ru"><title>a</title></programme>\n'
            '<programme start="20100507230000 +0400" stop="%s" channel="3460.ntvplus.ru">'
            '<title>b</title></programme>\n</tv>\n' % last_stop)


class KodiCheckTest(unittest.TestCase):
    def test_kodi_shows_the_days_from_now_to_the_guides_last_end(self):
        kodi_check = load_kodi_check()
        moscow = datetime.timezone(datetime.timedelta(hours=4))
        cases = [
            # A week's guide whose last night ends on the eighth day, read just after midnight
            # of its first: seven days from now would leave that night out.
            ("20100508020000 +0400", datetime.datetime(2010, 5, 1, 0, 5, tzinfo=moscow), 8),
            # Read at noon of the first day in UTC (16:00 in Moscow): still the eighth day.
            ("20100508020000 +0400", datetime.datetime(2010, 5, 1, 12, 0,
                                                       tzinfo=datetime.timezone.utc), 8),
            ("20100507235900 +0400", datetime.datetime(2010, 5, 1, 0, 5, tzinfo=moscow), 7),
            ("20100507235900 +0400", datetime.datetime(2010, 5, 3, 0, 5, tzinfo=moscow), 5),
        ]
        for last_stop, now, days in cases:
            with self.subTest(last_stop=last_stop, now=now):
                with tempfile.TemporaryDirectory() as home:
                    path = os.path.join(home, "guide.xml")
                    with open(path, "w", encoding="utf-8") as f:
                        f.write(guide(last_stop))
                    kodi_check.profile(os.path.join(home, "kodi"), path, now)
                    settings = ElementTree.parse(os.path.join(
                        home, "kodi", ".kodi", "userdata", "guisettings.xml")).getroot()
                    shown = settings.find("setting[@id='epg.futuredaystodisplay']").text
                    self.assertEqual(shown, str(days))


if __name__ == "__main__":
    unittest.main()
