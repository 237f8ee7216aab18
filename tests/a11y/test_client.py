"""The console driven from outside as a screen reader or a UI automation tool
drives it: over the accessibility bus through pyatspi, and with keys typed on
the X server (xdotool), never with the mouse. Run by CTest inside
tests/a11y/session.sh:

    tests/a11y/session.sh /usr/bin/python3 -B tests/a11y/test_client.py build/src/console/rbu-console
"""

import os
import re
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

import pyatspi
from gi.repository import GLib

import consoleclient as cc

CONSOLE = None  # the console's binary, from the command line

# The command panels by the group that holds them, top to bottom: each as the
# core's component list names it (src/core/components.h) and as the bus names
# it. The gate panels are groups of their own inside the terminals and the
# dosing panel. A command panel added to the list is added here too, under
# its group; the tests name any that is missing.
COMMANDS = {
    "Панель управления": [
        ("StartingPanel", "ОБЩИЙ ПУСК"),
        ("StopCyclePanel", "Стоп очередной замес"),
        ("StopPanel", "ОБЩИЙ СТОП"),
    ],
    "Задвижка смесителя": [("MixerBoltInPanel", "Открыть"), ("MixerBoltOutPanel", "Закрыть")],
    "Цемент": [("CementStartPanel", "ПУСК"), ("CementTaraPanel", "ТАРА"), ("CementStopPanel", "СТОП")],
    "Задвижка Цемента": [("CementBoltInPanel", "Открыть"), ("CementBoltOutPanel", "Закрыть")],
    "Вода / Добавки": [("WaterStartPanel", "ПУСК"), ("WaterTaraPanel", "ТАРА"), ("WaterStopPanel", "СТОП")],
    "Задв.Воды/Добавок": [("WaterBoltInPanel", "Открыть"), ("WaterBoltOutPanel", "Закрыть")],
    "Щебень / Песок": [("InertStartPanel", "ПУСК"), ("InertTaraPanel", "ТАРА"), ("InertStopPanel", "СТОП")],
    "Транспортер весов": [("WeightTrnsprtStartPanel", "ПУСК"), ("WeightTrnsprtStopPanel", "СТОП")],
}
JOURNAL = "Оперативный журнал"


def command_panels_listed():
    """The command panels of the core's component list, the one that carries
    no command (the stop of the current batch) included, in its order: for
    each, whether it takes clicks when the window opens (its start values are
    active())."""
    components = Path(__file__).resolve().parents[2] / "src" / "core" / "components.h"
    rows = re.findall(r"X\((\w+),\s*CommandPanel,\s*(\w+)\(", components.read_text(encoding="utf-8"))
    return {name: start == "active" for name, start in rows}


def commands_tabled():
    return [component for names in COMMANDS.values() for component, _ in names]


def is_enabled(accessible):
    return cc.states(accessible).contains(pyatspi.STATE_ENABLED)


def is_showing(accessible):
    return cc.states(accessible).contains(pyatspi.STATE_SHOWING)


def has_focus(accessible):
    return cc.states(accessible).contains(pyatspi.STATE_FOCUSED)


class CommandTable(unittest.TestCase):
    """COMMANDS against the component list, without a console."""

    def test_every_command_panel_tabled(self):
        listed = command_panels_listed()
        tabled = commands_tabled()
        missing = [c for c in listed if c not in tabled]
        self.assertFalse(
            missing,
            f"command panels of components.h that COMMANDS in {Path(__file__).name} lacks: "
            f"{', '.join(missing)} (add each under its group with the name the bus gives it)",
        )
        unknown = [c for c in tabled if c not in listed]
        self.assertFalse(unknown, f"COMMANDS names what components.h lists as no command panel: {unknown}")


class ConsoleFromOutside(unittest.TestCase):
    def setUp(self):
        self.console = cc.Console(CONSOLE)
        self.addCleanup(self.console.close)

    # --- finding things ------------------------------------------------------

    def group(self, name):
        return self.console.find(
            lambda a: cc.role(a) == pyatspi.ROLE_PANEL and cc.name(a) == name, f"the group {name!r}"
        )

    def buttons_in(self, group):
        """The push buttons directly in a group, in its order."""
        return [a for a in cc.children(group) if cc.role(a) == pyatspi.ROLE_PUSH_BUTTON]

    def command(self, group_name, name):
        found = [b for b in self.buttons_in(self.group(group_name)) if cc.name(b) == name]
        self.assertEqual(len(found), 1, f"{name!r} in {group_name!r}")
        return found[0]

    def journal(self):
        return self.console.find(
            lambda a: cc.role(a) == pyatspi.ROLE_TEXT and cc.name(a) == JOURNAL, "the journal"
        )

    def journal_text(self):
        return cc.text(self.journal())

    def wait_for_journal(self, line, times=1):
        return cc.wait_for(
            f"{line!r} in the journal {times} time(s)",
            lambda: self.journal_text().count(line) >= times,
            timeout=10,
        )

    def readout(self, name):
        """A readout, not the name plate of the same name: it says a value."""
        return self.console.find(
            lambda a: cc.role(a) == pyatspi.ROLE_LABEL and cc.name(a) == name and cc.description(a),
            f"the readout {name!r}",
        )

    def focused(self):
        return next((a for a in self.console.objects() if has_focus(a)), None)

    def memo(self, name):
        return self.console.find(
            lambda a: cc.role(a) == pyatspi.ROLE_TEXT and cc.name(a) == name, f"the memo {name!r}"
        )

    def menu_item(self, name):
        return self.console.find(
            lambda a: cc.role(a) == pyatspi.ROLE_MENU_ITEM and cc.name(a) == name, f"the menu item {name!r}"
        )

    # --- the keyboard ------------------------------------------------------------

    def keyboard_to_console(self):
        windows = subprocess.run(
            ["xdotool", "search", "--sync", "--onlyvisible", "--pid", str(self.console.process.pid)],
            capture_output=True, text=True, timeout=20, check=True,
        ).stdout.split()
        self.assertTrue(windows)
        for window in windows:
            subprocess.run(["xdotool", "windowfocus", "--sync", window], timeout=20, check=True)
        cc.wait_for("the window active", lambda: cc.states(self.console.window).contains(pyatspi.STATE_ACTIVE))

    def key(self, *keys):
        for k in keys:
            subprocess.run(["xdotool", "key", "--delay", "50", k], timeout=20, check=True)

    def where(self):
        """Where the focus is: the focused object's path from the window."""
        focus = self.focused()
        path = []
        while focus is not None and cc.role(focus) != pyatspi.ROLE_FRAME:
            path.insert(0, focus.getIndexInParent())
            focus = focus.parent
        return tuple(path)

    def tab_until(self, wanted, what, limit=30):
        """Tab, one key at a time and each time until the console has moved
        the focus, until wanted(focused object) holds; that object."""
        for _ in range(limit):
            focus = self.focused()
            if focus is not None and wanted(focus):
                return focus
            before = self.where()
            self.key("Tab")
            cc.wait_for(f"the focus to move on from {before}", lambda: self.where() != before, timeout=10)
        self.fail(f"Tab never reached {what}")

    def tab_to(self, group_name, name):
        """Tab to the command `name` of the group; the command as the bus
        shows it."""
        return self.tab_until(
            lambda f: cc.name(f) == name and cc.name(f.parent) == group_name,
            f"{name!r} of {group_name!r}",
        )

    # --- the tests -----------------------------------------------------------------

    def test_every_control_found_by_name(self):
        active_at_start = command_panels_listed()
        for group_name, commands in COMMANDS.items():
            buttons = self.buttons_in(self.group(group_name))
            on_bus = [cc.name(b) for b in buttons]
            tabled = [name for _, name in commands]
            self.assertEqual(
                on_bus, tabled,
                f"the group {group_name!r}: on the bus but not in COMMANDS "
                f"{[n for n in on_bus if n not in tabled]}, in COMMANDS but not on the bus "
                f"{[n for n in tabled if n not in on_bus]}",
            )
            for button, (component, name) in zip(buttons, commands):
                self.assertIn("Press", cc.actions(button), name)
                self.assertEqual(
                    is_enabled(button), active_at_start.get(component),
                    f"{name!r} of {group_name!r} ({component})",
                )
        for bunker in ("цемент 1", "цемент 2"):
            readout = self.console.find(
                lambda a, b=bunker: cc.role(a) == pyatspi.ROLE_PUSH_BUTTON and cc.name(a) == b, bunker
            )
            self.assertIn("Press", cc.actions(readout))
            self.assertRegex(cc.description(readout), rf"^{bunker}: .*%\. Переход на бункер")
        self.assertEqual(cc.name(self.console.window), "= РаствороБетонный  узел =")
        # Nothing of the console's that acts or shows something goes without
        # a name (the scroll area around the diagram and its scroll bars are
        # Qt's own).
        named_roles = (pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_LABEL, pyatspi.ROLE_TEXT,
                       pyatspi.ROLE_MENU_ITEM, pyatspi.ROLE_PROGRESS_BAR, pyatspi.ROLE_STATUS_BAR)
        checked = 0
        for a in self.console.objects():
            if cc.role(a) in named_roles:
                self.assertTrue(cc.name(a), f"an unnamed {a.getRoleName()}")
                checked += 1
        self.assertGreater(checked, 0)

    def test_common_start_and_stop_through_their_actions(self):
        start = self.command("Панель управления", "ОБЩИЙ ПУСК")
        stop = self.command("Панель управления", "ОБЩИЙ СТОП")
        self.assertFalse(is_enabled(stop))
        cc.press(stop)  # refused while the cycle does not run
        time.sleep(0.3)
        self.assertNotIn("ОБЩИЙ СТОП", self.journal_text())

        cc.press(start)
        self.wait_for_journal("Нажата кнопка ОБЩИЙ ПУСК.")
        cc.wait_for("the common stop active", lambda: is_enabled(stop))
        self.assertFalse(is_enabled(start))
        mode = self.readout("Режим")
        self.assertEqual(cc.description(mode), "Режим ДОЗИРОВАНИЯ")

        # The scales fill a step a tick; a readout says its weight.
        weight = self.readout("ЦЕМЕНТ")
        filling = cc.wait_for(
            "cement on the scale",
            lambda: re.fullmatch(r"ЦЕМЕНТ: ([1-9]\d*[,.]\d) кГ", cc.description(weight)),
            timeout=10,
        )
        self.assertEqual(cc.text(weight), filling.group(0)[len("ЦЕМЕНТ: "):])
        count = self.readout("Цемент, Отвесов")
        self.assertRegex(cc.description(count), r"^Цемент, Отвесов: \d+$")
        self.assertTrue(is_enabled(count))  # shown as any readout, not greyed

        cc.press(stop)
        self.wait_for_journal("Нажата кнопка ОБЩИЙ СТОП !")
        cc.wait_for("the common start active again", lambda: is_enabled(start))
        journal = self.journal_text().splitlines()
        starts = [i for i, line in enumerate(journal) if line.endswith("Нажата кнопка ОБЩИЙ ПУСК.")]
        stops = [i for i, line in enumerate(journal) if line.endswith("Нажата кнопка ОБЩИЙ СТОП !")]
        self.assertEqual(len(starts), 1)
        self.assertEqual(len(stops), 1)
        self.assertLess(starts[0], stops[0])
        self.assertEqual(cc.description(mode), "РУЧНОЙ Режим")

    def test_readouts_announce_their_value(self):
        """A screen reader hears of every new weight without asking: the
        tick's change reaches it as a change of the description."""
        heard = []

        def on_change(event):
            heard.append((event.source.name, event.source.description))

        kind = "object:property-change:accessible-description"
        pyatspi.Registry.registerEventListener(on_change, kind)
        self.addCleanup(pyatspi.Registry.deregisterEventListener, on_change, kind)
        cc.press(self.command("Панель управления", "ОБЩИЙ ПУСК"))
        context = GLib.MainContext.default()

        def weights():
            while context.iteration(False):
                pass
            return {d for n, d in heard if n == "ЦЕМЕНТ" and re.fullmatch(r"ЦЕМЕНТ: \d+[,.]\d кГ", d)}

        cc.wait_for("two weights announced", lambda: len(weights()) >= 2, timeout=10, interval=0.05)
        self.assertIn(("Режим", "Режим ДОЗИРОВАНИЯ"), heard)
        self.assertTrue(any(n == "Время" for n, _ in heard))

    def test_memo_shown_by_menu_and_closed_without_mouse(self):
        for item, memo_name in (("Рецепты", "Рецепты"), ("Отчеты", "Отчеты")):
            memo = self.memo(memo_name)
            self.assertFalse(is_showing(memo))
            cc.press(self.menu_item(item))
            cc.wait_for(f"{memo_name} shown", lambda m=memo: is_showing(m))
            self.assertIn("Функция меню", cc.text(memo))
            cc.press(memo, "Close")
            cc.wait_for(f"{memo_name} closed", lambda m=memo: not is_showing(m))

        # The keyboard: Tab to the memo, Escape.
        self.keyboard_to_console()
        memo = self.memo("Параметры")
        cc.press(self.menu_item("Параметры"))
        cc.wait_for("the memo shown", lambda: is_showing(memo))
        self.tab_until(lambda f: cc.name(f) == "Параметры", "the memo")
        text = cc.text(memo)
        self.key("Tab")
        cc.wait_for("Tab to leave the memo", lambda: not has_focus(memo))
        self.assertEqual(cc.text(memo), text)  # no tab typed into it
        self.key("shift+Tab")
        cc.wait_for("Shift+Tab back to the memo", lambda: has_focus(memo))
        self.key("Escape")
        cc.wait_for("Escape to close the memo", lambda: not is_showing(memo))
        self.assertNotIn("\t", cc.text(memo))

    def test_keyboard_alone(self):
        self.keyboard_to_console()
        # The first Tab from the diagram reaches the common start.
        self.key("Tab")
        start = cc.wait_for(
            "the common start focused",
            lambda: (lambda f: f if f is not None and cc.name(f) == "ОБЩИЙ ПУСК" else None)(self.focused()),
        )
        self.key("space")
        self.wait_for_journal("Нажата кнопка ОБЩИЙ ПУСК.")
        self.assertFalse(is_enabled(start))
        # The focus went on to the common stop.
        stop = self.tab_to("Панель управления", "ОБЩИЙ СТОП")
        self.key("Return")
        self.wait_for_journal("Нажата кнопка ОБЩИЙ СТОП !")
        cc.wait_for("the stop inactive", lambda: not is_enabled(stop))

        # A manual cement dose: start, stop, open the gate, close it.
        self.tab_to("Цемент", "ПУСК")
        self.key("space")
        self.wait_for_journal("Вкл. терминал ЦЕМЕНТ (руч.режим)")
        time.sleep(2.5)  # a few tens of kilograms on the scale
        self.tab_to("Цемент", "СТОП")
        self.key("space")
        self.wait_for_journal("Откл. терминал ЦЕМЕНТ (руч.режим)")
        self.tab_to("Задвижка Цемента", "Открыть")
        self.key("space")
        weight = self.readout("ЦЕМЕНТ")
        cc.wait_for("the scale emptied", lambda: re.search(r": 0([,.]0)? кГ$", cc.description(weight)),
                    timeout=15)
        close = self.tab_to("Задвижка Цемента", "Закрыть")
        self.key("space")
        cc.wait_for("the gate closed", lambda: not is_enabled(close))
        self.assertTrue(is_enabled(self.command("Цемент", "ПУСК")))

    def test_actions_held_off_during_a_replay(self):
        """While a script plays, a screen reader's press and close do not act
        and do not reach the recording, as mouse and keys do not; once the
        script has ended they act again."""
        self.console.close()
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        script = os.path.join(folder.name, "idle.rbu")
        recording = os.path.join(folder.name, "during.rbu")
        with open(script, "w", encoding="utf-8") as f:
            f.write("click RecipeItemMenu\ntick 8\n")
        self.console = cc.Console(CONSOLE, ["--replay", script, "--record", recording])
        self.addCleanup(self.console.close)

        def ticks_recorded():
            with open(recording, encoding="utf-8") as f:
                return sum(1 for line in f if line.startswith("tickat "))

        start = self.command("Панель управления", "ОБЩИЙ ПУСК")
        recipes = self.memo("Рецепты")
        reports = self.memo("Отчеты")
        cc.wait_for("the script's click shown", lambda: is_showing(recipes))

        cc.press(start)
        cc.press(recipes, "Close")
        cc.press(self.menu_item("Отчеты"))
        time.sleep(0.5)
        self.assertLess(ticks_recorded(), 8, "the replay ended before the presses")
        self.assertNotIn("ОБЩИЙ ПУСК", self.journal_text())
        self.assertTrue(is_showing(recipes))
        self.assertFalse(is_showing(reports))

        # The script's eight ticks, then one of the live timer's.
        cc.wait_for("the replay's end", lambda: ticks_recorded() > 8, timeout=20)
        cc.press(start)
        self.wait_for_journal("Нажата кнопка ОБЩИЙ ПУСК.")
        self.console.close()
        with open(recording, encoding="utf-8") as f:
            clicks = [line for line in f.read().splitlines() if line.startswith("click ")]
        self.assertEqual(clicks, ["click RecipeItemMenu", "click StartingPanel"])


# An exercise of three seconds: the briefing, the run, the score.
SHORT_EXERCISE = """format = "rbu-exercise/1"
id = "three-seconds"
revision = 1
title = "Три секунды"
briefing = "Ничего не нажимайте три секунды."
time_limit_s = 3

[start]
set = { "CmntLavel[1]" = 30 }

[[criterion]]
id = "clean"
title = "Без нажатий на недоступные кнопки"
kind = "forbidden"
points = 10
actions = ["not-delivered"]
penalty = 5

[grading]
pass_percent = 50
grades = [{ min = 50, mark = "зачёт" }, { min = 0, mark = "незачёт" }]
"""


class ExerciseFromOutside(unittest.TestCase):
    """The exercise's two dialogs as a screen reader finds and works them:
    the briefing begun by its button's action, the score sheet read as text,
    saved and closed by theirs."""

    def dialog(self, console, title):
        return cc.wait_for(
            f"the dialog {title!r}",
            lambda: next(
                (
                    d
                    for d in cc.children(console.app)
                    if cc.role(d) == pyatspi.ROLE_DIALOG and cc.name(d).startswith(title)
                ),
                None,
            ),
        )

    def button(self, dialog, label):
        return next(
            a for a in cc.walk(dialog) if cc.role(a) == pyatspi.ROLE_PUSH_BUTTON and cc.name(a) == label
        )

    def test_briefing_and_score_through_the_bus(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        exercise = os.path.join(folder.name, "exercise.toml")
        recording = os.path.join(folder.name, "run.rbu")
        with open(exercise, "w", encoding="utf-8") as f:
            f.write(SHORT_EXERCISE)
        console = cc.Console(CONSOLE, ["--exercise", exercise, "--record", recording])
        self.addCleanup(console.close)

        briefing = self.dialog(console, "Упражнение")
        self.assertEqual(cc.name(briefing), "Упражнение: Три секунды")
        self.assertIn("Ничего не нажимайте три секунды.", cc.description(briefing))
        begin = self.button(briefing, "Начать")
        self.assertTrue(has_focus(begin), "the briefing opens with its button to begin in focus")
        cc.press(begin)
        cc.wait_for("the window titled for the exercise", lambda: "упражнение: Три секунды" in cc.name(console.window))

        score = self.dialog(console, "Оценка упражнения")
        self.assertIn("окончено", cc.name(console.window))
        sheet = next(a for a in cc.walk(score) if cc.name(a) == "Лист оценки")
        grade = Path(CONSOLE).resolve().parents[1] / "grade" / "rbu-grade"
        graded = subprocess.run(
            [str(grade), exercise, recording], capture_output=True, text=True, check=True
        ).stdout
        self.assertEqual(cc.text(sheet).strip(), graded.strip())

        cc.press(self.button(score, "Сохранить PDF"))
        pdf = os.path.join(folder.name, "run.pdf")
        cc.wait_for("the sheet saved as PDF", lambda: os.path.getsize(pdf) > 0 if os.path.exists(pdf) else False)
        cc.press(self.button(score, "Закрыть"))
        cc.wait_for(
            "the score dialog closed",
            lambda: not any(cc.role(d) == pyatspi.ROLE_DIALOG for d in cc.children(console.app)),
        )


def main():
    global CONSOLE
    CONSOLE = sys.argv.pop(1)
    unittest.main(verbosity=2)


if __name__ == "__main__":
    main()
