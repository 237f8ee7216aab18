"""Takes a picture of the instructor's page with a class of eight consoles
in every state a tile shows, in headless Chromium: docs/instructor.png, the
README's picture, by default.

    /usr/bin/python3 -B tools/instructor-screenshot.py [FILE [SECONDS]]

The class: three consoles in manual mode (one dosing cement and water by
hand), three in the automatic cycle, one of them started over Modbus from the
nearly empty bunker (in alarm), one that stops answering (its process
stopped: "нет ответа") and an address where nothing listens ("нет связи").
The picture is taken SECONDS (default 40) after the page opens, so that the
trends and the alarm have some length. RBU_BUILD names another build folder.
"""

import os
import signal
import subprocess
import sys
import time

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(root, "tests", "instructor"))
import rig  # noqa: E402

CLASS = [
    ("Иванов А.", []),
    ("Петрова Е.", ["--click", "StartingPanel"]),
    ("Кузнецова М.", ["--click", "CementStartPanel", "--click", "WaterStartPanel"]),
    ("Смирнов Д.", ["--click", "StartingPanel"]),
    ("Попова Н.", ["--click", "StartingPanel"]),
    ("Волков С.", []),
    # Pressed over Modbus once the page shows him: the automatic cycle from
    # the nearly empty bunker 2, whose alarm then rises in view.
    ("Сидоров К.", ["--modbus-control"]),
]
IN_ALARM = "Сидоров К."
STOPS_ANSWERING = "Попова Н."
OFFLINE = "Орлов П."
PRESSES = (21, 0)  # the coils of CmntBunk2LavelPanel and StartingPanel


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "docs", "instructor.png")
    seconds = int(sys.argv[2]) if len(sys.argv) > 2 else 40
    build = os.environ.get("RBU_BUILD", os.path.join(root, "build"))
    console_binary = os.path.join(build, "src", "console", "rbu-console")
    consoles, instructor, browser = {}, None, None
    try:
        for name, options in CLASS:
            consoles[name] = rig.Console(console_binary, *options)
            time.sleep(1)  # each trainee a little behind the one before
        words = [f"{name}=127.0.0.1:{c.port}" for name, c in consoles.items()]
        words.insert(len(words) - 1, f"{OFFLINE}=127.0.0.1:{rig.dead_port()}")
        instructor = rig.Instructor(os.path.join(build, "src", "instructor", "rbu-instructor"), words)
        browser = rig.Chromium(width=1280, height=1000)
        page = browser.new_page()
        page.navigate(instructor.url)
        page.wait_for(f"[...document.querySelectorAll('#tiles .tile.online')]"
                      f".some(t => t.dataset.name === {IN_ALARM!r})", 10, "the console to press")
        for coil in PRESSES:
            subprocess.run(["mbpoll", "-m", "tcp", "-p", str(consoles[IN_ALARM].port), "-0", "-1",
                            "-t", "0", "-r", str(coil), "127.0.0.1", "1"],
                           capture_output=True, timeout=10, check=True)
        time.sleep(max(0, seconds - 12))
        os.kill(consoles[STOPS_ANSWERING].process.pid, signal.SIGSTOP)
        time.sleep(12)
        page.wait_for("document.querySelectorAll('#tiles .tile.stale').length === 1", 10,
                      "the stopped console shown as not answering")
        page.screenshot(out)
        print(f"instructor-screenshot: {out}")
    finally:
        if browser:
            browser.close()
        if instructor:
            instructor.stop()
        for console in consoles.values():
            console.stop()


if __name__ == "__main__":
    main()
