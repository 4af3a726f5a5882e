"""The channel site readers in the real run: their blocks after the operator's channels of each
day, the pages they ask for, their switches, and a cancel while they read."""

import re
import socket
import unittest

import harness

# 5 March 2010: day and month have one digit each, so the blank-padded date fields get a blank.
TODAY = "2010-03-05 09:30:00"

SITE_REQUESTS = [
    "axnscifi /shows/schedule/ajax/03/%205/2010/1",
    "axnscifi /shows/stargate-sg1/",
    "axnscifi /shows/supernatural/",
    "axnscifi /shows/babylon-5/",
    "axnscifi /shows/doctor-who/",
    "axnscifi /shows/blade-runner/",
    "axnscifi /shows/outer-limits/",
    "set /shows/schedule/ajax/03/%205/2010/1",
    "set /shows/cold-case/",
    "set /shows/law-and-order/",
    "set /shows/house/",
    "set /shows/ugly-betty/",
    "syfy /schedule/year/2010/month/%203/day/5",
    "syfy /programmes/warehouse-13",
    "syfy /programmes/eureka",
    "syfy /programmes/ghost-hunters",
    "syfy /programmes/fringe",
    "universal /schedule/year/2010/month/%203/day/5",
    "universal /programmes/law-and-order-svu",
    "universal /programmes/monk",
    "universal /programmes/psych",
    "universal /programmes/white-collar",
    "hallmark /listings_by_day.aspx?Day=%205-March-2010",
    "hallmark /program.aspx?id=201",
    "hallmark /program.aspx?id=202",
    "hallmark /program.aspx?id=203",
    "hallmark /program.aspx?id=204",
    "hallmark /program.aspx?id=205",
    "firstch /owa/win/one_wap.shed?inzone=0&p_date=5.%203.2010",
    "firstch /owa/win/one_wap.prog?id=1",
    "firstch /owa/win/one_wap.prog?id=2",
    "firstch /owa/win/one_wap.prog?id=3",
    "firstch /owa/win/one_wap.prog?id=4",
    "firstch /owa/win/one_wap.prog?id=5",
    "firstch /owa/win/one_wap.prog?id=9",
    "firstch /owa/win/one_wap.prog?id=6",
]

# The six channel site blocks that end the day, as the sample sites give them.
SITE_BLOCKS = """
5 March 2010. (Анонс gmt+3) AXN SciFi
06:00 Звёздные врата: SG-1
*** Команда SG-1 находит планету, где время течёт иначе.
*** Сезон 5, серия 12
*** Полковник О'Нилл и его команда исследуют галактику через древние звёздные врата.
07:40 Сверхъестественное
*** Братья Винчестеры расследуют исчезновения в маленьком городке.
*** Сезон 4, серия 3
08:30 «Вавилон\u00a05»
*** Капитан Шеридан получает "секретный" приказ & должен сделать выбор.
*** Сезон 2, серия 8
*** Космическая станция «Вавилон\u00a05» — место встречи пяти цивилизаций.
10:00 Доктор Кто
*** Доктор встречает Рождество на Земле.
*** Сезон 4, серия 18
*** Повелитель времени путешествует в синей полицейской будке.
11:00 Новости кино
*** Обзор кинопремьер недели.
*** Выпуск 18
12:00 Бегущий по лезвию
*** Фильм, США, 1982
*** Лос-Анджелес, 2019 год. Охотник Декард выслеживает беглых репликантов.
14:00 За гранью возможного
*** Антология фантастических историй.
*** Не пытайтесь настроить изображение: мы управляем вашим телевизором.

5 March 2010. (Анонс gmt+3) SET
06:00 Детектив Раш
*** Лилли Раш открывает дело, закрытое двадцать лет назад.
*** Сезон 3, серия 5
*** Отдел нераскрытых дел полиции Филадельфии возвращается к старым преступлениям.
07:00 Клиника
*** Джей Ди и Терк снова в больнице «Святое сердце».
*** Сезон 6, серия 1
08:00 Закон и порядок
*** Убийство в метро Нью-Йорка.
09:00 Доктор Хаус
*** Сезон 5, серия 2
*** Гениальный диагност Грегори Хаус берётся за самые сложные случаи.
10:00 Дурнушка
*** Бетти готовит первый выпуск журнала.
*** Сезон 2, серия 7

5 March 2010. (Анонс gmt+3) SyFy Universal
06:00 Хранилище 13
*** Агенты Пит и Мика ищут опасный артефакт.
*** Секретный склад в Южной Дакоте хранит самые странные находки человечества.
07:00 Эврика
*** В городе гениев снова что-то взорвалось.
08:00 Звёздный крейсер «Галактика»
*** Последние люди ищут путь к Земле.
09:00 Охотники за привидениями
*** Реалити-шоу
10:00 Грань
*** Агент Данэм & доктор Бишоп расследуют "невозможное".
*** Отдел «Грань» ФБР расследует необъяснимые явления.
00:30 Через червоточину
*** Морган Фриман рассказывает о загадках Вселенной.

5 March 2010. (Анонс gmt+3) Universal
06:00 Закон и порядок: Специальный корпус
*** Детективы Бенсон и Стейблер ведут новое дело.
*** Отдел специальных расследований Нью-Йорка занимается самыми тяжкими преступлениями.
07:00 Детектив Монк
*** Эдриан Монк расследует убийство в прачечной.
*** Бывший полицейский с обсессивно-компульсивным расстройством раскрывает убийства.
08:00 Ясновидец
*** Шон Спенсер выдаёт наблюдательность за дар ясновидения.
09:00 Дом, милый дом
*** Комедийный сериал.
10:00 Белый воротничок
*** Нил Кэффри помогает ФБР.
*** Агент Питер Бёрк и мошенник Нил Кэффри работают вместе.

5 March 2010. (Анонс gmt+3) Hallmark
06:00 Маленький домик в прериях
*** Семья Инглз переезжает в Уолнат-Гроув.| Чарльз строит дом своими руками.| В ролях: Майкл Лэндон, Мелисса Гилберт.
07:00 Доктор Куинн, женщина-врач
*** Доктор Микаэла Куинн открывает практику в Колорадо-Спрингс.
08:00 Детективы Агаты Кристи
*** Эркюль Пуаро расследует убийство в «Восточном экспрессе».
09:30 Джейн Доу
*** Джейн Доу| Домохозяйка Кэти Дэвис ведёт двойную жизнь: она — секретный агент.
11:00 Чисто английское убийство
*** | Премьера сезона!| Инспектор Барнаби расследует убийство в Мидсомере.| По романам Кэролайн Грэм.
13:00 Мисс Марпл
*** Пожилая леди из Сент-Мэри-Мид раскрывает преступления.

5 March 2010. (Анонс gmt+3) Первый канал
05:00 Доброе утро
Доброе утро| Информационно-развлекательная программа.| Ведущие: Екатерина Стриженова, Андрей Малахов
09:15 Контрольная закупка
Контрольная закупка| Эксперты и покупатели проверяют качество сливочного масла.
11:00 Модный приговор
Модный приговор| Ведущий Александр Васильев и «модный суд».
18:00 Вечерние новости
Вечерние новости| Выпуск новостей с\u00a0Екатериной Андреевой.
21:00 Время
Время| Главная информационная программа страны.
"""


def heading(name):
    return ("\n5 March 2010. (Анонс gmt+3) %s\n" % name).encode("cp1251")


MISSING = harness.MISSING
losses = harness.losses


class ChannelSitesTest(harness.Case):
    def generate(self, channels_ini):
        self.write("channels.ini", channels_ini)
        with harness.SampleSites() as sites:
            result = harness.run(self.workdir, harness.environment(sites.urls, today=TODAY))
            self.site_requests = [line for line in sites.log() if not line.startswith("operator ")]
        lost, count = losses(result.stderr, sites.urls)
        self.assertEqual(result.returncode, 3 if lost else 0, result.stderr)
        self.assertEqual(len(lost), count)
        self.assertEqual(set(lost) - set(MISSING), set())
        return result

    def test_the_site_blocks_end_the_day(self):
        result = self.generate("days 1 announces +\n")
        self.assertEqual(self.site_requests, SITE_REQUESTS)
        schedule = self.read("schedule.new")
        expected = SITE_BLOCKS.encode("cp1251")
        self.assertEqual(schedule[-len(expected):].decode("cp1251"), SITE_BLOCKS)
        self.assertEqual(schedule.count(heading("AXN SciFi")), 1)
        # Each reader's progress lines carry its own label, after the run's own.
        labels = re.findall(rb"\r([A-Za-z+ ]+?) 5 March 2010:", result.stdout)
        self.assertEqual(list(dict.fromkeys(labels)),
                         [b"NTV+", b"AXN SciFi", b"SET", b"SyFy Universal", b"Universal",
                          b"Hallmark", b"First Channel"])
        self.assertIn(b"(%d pages)" % (1 + 7 + 21 + len(SITE_REQUESTS)), result.stdout)
        ini = self.read("channels.ini").decode("cp1251")
        for channel in ("3460", "33999", "3452", "3451", "3375", "3385"):
            self.assertRegex(ini, r"(?m)^%s \+ \+  \+ \+E  " % channel)
        self.assertRegex(ini, r"(?m)^3415 \+ \+  \+ \+-  ")

    def test_switched_off_channels_and_announces_read_no_site(self):
        self.generate("days 1 announces +\n"
                      "3460 + -  +  AXN SciFi\n"
                      "3375 - +  +  Hallmark\n")
        read = {line.split()[0] for line in self.site_requests}
        self.assertEqual(read, {"set", "syfy", "universal", "firstch"})
        schedule = self.read("schedule.new")
        self.assertNotIn(heading("AXN SciFi"), schedule)
        self.assertNotIn(heading("Hallmark"), schedule)
        self.assertIn(heading("SET"), schedule)
        ini = self.read("channels.ini").decode("cp1251")
        self.assertRegex(ini, r"(?m)^3460 \+ -  \+ \+-  AXN SciFi\r?$")
        self.assertRegex(ini, r"(?m)^3375 - \+  \+ \?\?  Hallmark\r?$")

        self.generate("days 1 announces -\n")
        self.assertEqual(self.site_requests, [])
        self.assertNotIn("(Анонс gmt+3)".encode("cp1251"), self.read("schedule.new"))

    def test_a_site_that_does_not_answer(self):
        self.write("channels.ini", "days 1 announces +\n")
        with harness.SampleSites() as sites, socket.socket() as closed:
            closed.bind(("127.0.0.1", 0))
            urls = dict(sites.urls, TVSCHED_SET_URL="http://127.0.0.1:%d" % closed.getsockname()[1])
            result = harness.run(self.workdir, harness.environment(urls, today=TODAY))
            site_requests = [line for line in sites.log() if not line.startswith("operator ")]
            lost, count = losses(result.stderr, urls)
        self.assertEqual(result.returncode, 3, result.stderr)
        self.assertEqual(lost, [MISSING[0], "{SET}/shows/schedule/ajax/03/%205/2010/1", MISSING[1]])
        self.assertEqual(count, 3)
        self.assertIn(b": Connection refused (5 tries)\n", result.stderr)
        self.assertEqual(site_requests, [line for line in SITE_REQUESTS if not line.startswith("set ")])
        schedule = self.read("schedule.new")
        self.assertNotIn(heading("SET"), schedule)
        for name in ("AXN SciFi", "SyFy Universal", "Universal", "Hallmark"):
            self.assertIn(heading(name), schedule)
        self.assertRegex(self.read("channels.ini").decode("cp1251"), r"(?m)^33999 \+ \+  \+ \+-  SET")

    def test_a_cancel_while_the_sites_are_read(self):
        self.write("channels.ini", "days 1 announces +\n")
        with harness.SampleSites(delay_ms=200) as sites:
            running = harness.Running(self.workdir, harness.environment(sites.urls, today=TODAY))
            running.wait_for(lambda out: b"\rAXN SciFi " in out)
            running.interrupt()
            status, stdout, stderr = running.finish()
            site_requests = [line for line in sites.log() if not line.startswith("operator ")]
        self.assertEqual(status, 130, stderr)
        # The AXN SciFi telecast pages stop, and the run with them: no later reader asks for
        # anything.
        self.assertEqual({line.split()[0] for line in site_requests}, {"axnscifi"})
        canceled = stdout.index(b"\nCanceled\n")
        self.assertNotIn(b"\rSET ", stdout[canceled:])
        # The AXN SciFi block is still written, every telecast at least from its listing.
        schedule = self.read("schedule.new.partial")
        self.assertEqual(schedule.count(b"(\xc0\xed\xee\xed\xf1 gmt+3) "), 8)
        block = schedule[schedule.index(heading("AXN SciFi")):].decode("cp1251")
        times = [line[:5] for line in block.split("\n")[2:] if line and not line.startswith("*** ")]
        self.assertEqual(times, ["06:00", "07:40", "08:30", "10:00", "11:00", "12:00", "14:00"])
        self.assertNotIn(b"E  ", self.read("channels.ini"))


if __name__ == "__main__":
    unittest.main()
