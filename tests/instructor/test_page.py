"""The instructor's page in a real browser: three consoles (rbu-console
offscreen, each serving Modbus TCP) and one dead address, rbu-instructor
polling them, and headless Chromium showing the page, driven through the
DevTools protocol. Run by CTest:

    /usr/bin/python3 -B tests/instructor/test_page.py RBU_CONSOLE RBU_INSTRUCTOR MBPOLL

RBU_INSTRUCTOR_SHOTS names a folder for the page's screenshots (else a
temporary one, removed at the end).
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

import rig

CONSOLE = INSTRUCTOR = MBPOLL = None  # from the command line

# What a tile shows, read from the page.
TILES = """[...document.querySelectorAll('#tiles .tile')].map(t => ({
    name: t.dataset.name, link: t.dataset.link, auto: t.dataset.auto, alarm: t.dataset.alarm,
    linkText: t.querySelector('.link-text').textContent,
    mode: t.querySelector('.mode').textContent}))"""


def tile(name):
    return f"[...document.querySelectorAll('#tiles .tile')].find(t => t.dataset.name === {name!r})"


class InstructorPage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.shots = os.environ.get("RBU_INSTRUCTOR_SHOTS") or tempfile.mkdtemp(prefix="rbu-shots-")
        cls.keep_shots = "RBU_INSTRUCTOR_SHOTS" in os.environ
        os.makedirs(cls.shots, exist_ok=True)
        # Иванов's console takes presses over Modbus: the test presses its
        # common start as a SCADA client would.
        cls.consoles = {
            "Иванов": rig.Console(CONSOLE, "--modbus-control"),
            "Петров": rig.Console(CONSOLE),
            "Сидорова": rig.Console(CONSOLE),
        }
        cls.dead = rig.dead_port()
        cls.arguments = [f"{n}=127.0.0.1:{c.port}" for n, c in cls.consoles.items()]
        cls.arguments.append(f"Орлов=127.0.0.1:{cls.dead}")
        cls.instructor = rig.Instructor(INSTRUCTOR, cls.arguments)
        cls.browser = rig.Chromium()
        cls.page = cls.browser.new_page()
        cls.page.call("Page.enable")
        cls.page.navigate(cls.instructor.url)

    @classmethod
    def tearDownClass(cls):
        cls.page.close()
        cls.browser.close()
        cls.instructor.stop()
        for console in cls.consoles.values():
            console.stop()
        if not cls.keep_shots:
            shutil.rmtree(cls.shots, ignore_errors=True)

    def live_class(self):
        """Waits for the page to show the class live: three consoles on line,
        one without connection."""
        self.page.wait_for(
            "window.instructorPage && instructorPage.connected && "
            "document.querySelectorAll('#tiles .tile.online').length === 3 && "
            "document.querySelectorAll('#tiles .tile.offline').length === 1",
            timeout=8, what="three live tiles and one offline")

    def test_tiles_show_the_class(self):
        self.live_class()
        tiles = {t["name"]: t for t in self.page.evaluate(TILES)}
        self.assertEqual(set(tiles), set(self.consoles) | {"Орлов"})
        for name in self.consoles:
            self.assertEqual(tiles[name]["link"], "online", name)
            self.assertEqual(tiles[name]["linkText"], "на связи", name)
        self.assertEqual(tiles["Орлов"]["link"], "offline")
        self.assertEqual(tiles["Орлов"]["linkText"], "нет связи")
        self.assertEqual(self.page.evaluate("document.getElementById('answering').textContent"), "3")
        self.assertEqual(self.page.evaluate("document.getElementById('total').textContent"), "4")
        self.assertTrue(self.page.evaluate("document.getElementById('banner').hidden"))
        # Everything the page shows came from its own server.
        resources = self.page.evaluate(
            "performance.getEntriesByType('resource').map(e => e.name)"
            ".concat([location.href])")
        for url in resources:
            self.assertTrue(url.startswith(self.instructor.url.rstrip("/")) or
                            url.startswith(f"http://127.0.0.1:{self.instructor.port}/"), url)

    def test_common_start_shows_within_three_seconds(self):
        self.live_class()
        ivanov = tile("Иванов")
        self.page.wait_for(f"{ivanov}.dataset.auto === '0'", timeout=3,
                           what="Иванов's console in manual mode before the start")
        subprocess.run(
            [MBPOLL, "-m", "tcp", "-p", str(self.consoles["Иванов"].port), "-0", "-1",
             "-t", "0", "-r", "0", "127.0.0.1", "1"],
            capture_output=True, timeout=10, check=True)
        seconds = self.page.wait_for(
            f"{ivanov}.dataset.auto === '1' && {ivanov}.querySelector('.mode').textContent === 'АВТОМАТ'",
            timeout=3, what="the common start on Иванов's tile")
        print(f"the common start shown on the tile {seconds:.2f} s after the press", file=sys.stderr)
        # The others stay as they were.
        for name in ("Петров", "Сидорова"):
            self.assertEqual(self.page.evaluate(f"{tile(name)}.dataset.auto"), "0", name)

    def test_api_state_is_what_each_console_serves(self):
        self.live_class()
        for name, console in self.consoles.items():
            with self.subTest(console=name):
                self.assertStateMatches(name, console)

    def assertStateMatches(self, name, console):
        """/api/state against the console's own Modbus read by mbpoll. The
        plant may move every second: mbpoll's reads are kept by the console's
        tick count (a read of the inputs taken between two equal reads of the
        registers belongs to their tick), and the snapshot is compared with
        the read of its own tick. A snapshot whose two requests straddled a
        tick is compared again with the next one."""
        read_at = {}

        def sample():
            first = rig.mbpoll(MBPOLL, console.port, 3, 18)
            inputs = rig.mbpoll(MBPOLL, console.port, 1, 16)
            second = rig.mbpoll(MBPOLL, console.port, 3, 18)
            if first == second:
                read_at[(first[14] << 16) | first[15]] = (inputs, first)

        mismatch = None
        for _ in range(3):
            started = time.monotonic()
            while time.monotonic() - started < 1.5:
                sample()
            entry = next(c for c in self.instructor.state()["consoles"] if c["name"] == name)
            self.assertEqual(entry["link"], "online")
            self.assertEqual(entry["address"], f"127.0.0.1:{console.port}")
            plant = entry["plant"]
            if plant["ticks"] not in read_at:
                continue
            inputs, registers = read_at[plant["ticks"]]
            weights = [round(rig.float_of(registers[2 * i], registers[2 * i + 1]), 1)
                       for i in range(3)]
            served = {
                "automatic": bool(inputs[0]),
                "motors": [bool(v) for v in inputs[1:8]],
                "dosing": [bool(v) for v in inputs[8:11]],
                "unloading": [bool(v) for v in inputs[11:14]],
                "mixerOpen": bool(inputs[14]),
                "alarm": bool(inputs[15]),
                "weights": weights,
                "doses": registers[8:11],
                "loads": registers[11],
                "batches": registers[12],
                "selectedBunker": registers[13],
            }
            shown = {key: plant[key] for key in served}
            if shown == served:
                # The console serves each bunker's level as its readout shows
                # it, in tenths of a percent, beside the raw bar: the page
                # shows those (an older console's, worked out from the bars,
                # are checked against the window's own text in tst_classroom).
                self.assertTrue(plant["levelsServed"])
                self.assertEqual(plant["levels"], registers[16:18])
                self.assertEqual(len(plant["levelTexts"]), 2)
                return
            mismatch = (plant["ticks"], shown, served)
        self.fail(f"{name}: /api/state never equal to mbpoll's read of its tick: {mismatch}")

    def test_restart_of_the_server_shows_the_banner_then_recovers(self):
        self.live_class()
        self.page.evaluate("instructorPage.snapshots = 0")
        self.instructor.stop()
        banner = self.page.wait_for(
            "!document.getElementById('banner').hidden && document.body.classList.contains('lost')",
            timeout=5, what="the banner after the server stopped")
        print(f"the banner shown {banner:.2f} s after the server stopped", file=sys.stderr)
        self.assertEqual(self.page.evaluate("document.getElementById('banner').textContent")
                         .split()[:2], ["СВЯЗЬ", "ПОТЕРЯНА"])
        self.page.screenshot(os.path.join(self.shots, "instructor-lost.png"))
        type(self).instructor = rig.Instructor(INSTRUCTOR, self.arguments, self.instructor.port)
        recovered = self.page.wait_for(
            "document.getElementById('banner').hidden && instructorPage.snapshots > 0",
            timeout=8, what="the page live again after the restart")
        print(f"live again {recovered:.2f} s after the restart", file=sys.stderr)
        self.live_class()

    def choose(self, control, value):
        self.page.evaluate(f"(() => {{ const s = document.getElementById({control!r}); "
                           f"s.value = {value!r}; s.dispatchEvent(new Event('change')); }})()")

    def shown_names(self):
        return self.page.evaluate("[...document.querySelectorAll('#tiles .tile')].map(t => t.dataset.name)")

    def test_filter_and_sort(self):
        self.live_class()
        try:
            self.choose("show", "trouble")
            self.assertEqual(self.shown_names(), ["Орлов"])
            self.choose("show", "alarm")
            self.assertEqual(self.shown_names(), [])
            self.assertFalse(self.page.evaluate("document.getElementById('empty').hidden"))
            self.choose("show", "all")
            self.choose("sort", "name")
            self.assertEqual(self.shown_names(), ["Иванов", "Орлов", "Петров", "Сидорова"])
            self.choose("sort", "alarm")  # none in alarm: those out of reach first
            self.assertEqual(self.shown_names()[0], "Орлов")
            # The choice stays in the address, for a reload.
            self.assertEqual(self.page.evaluate("location.hash"), "#sort=alarm&show=all")
        finally:
            self.choose("sort", "list")
            self.choose("show", "all")
        self.assertEqual(self.shown_names(), ["Иванов", "Петров", "Сидорова", "Орлов"])

    def test_screenshot(self):
        self.live_class()
        path = os.path.join(self.shots, "instructor.png")
        self.page.screenshot(path)
        with open(path, "rb") as picture:
            head = picture.read(24)
        self.assertEqual(head[:8], b"\x89PNG\r\n\x1a\n")
        width = int.from_bytes(head[16:20], "big")
        self.assertEqual(width, self.browser.width)
        print(f"screenshot: {path}", file=sys.stderr)


if __name__ == "__main__":
    CONSOLE, INSTRUCTOR, MBPOLL = sys.argv[1:4]
    unittest.main(argv=sys.argv[:1] + sys.argv[4:], verbosity=2)
