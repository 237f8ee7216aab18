"""What watching a class costs rbu-instructor: 50 consoles (console cores
served by the console's own Modbus TCP server, bench_classresponder) polled
once a second, first with nobody watching, then with five pages of headless
Chromium open on the page. For each run, the program's CPU time a second
(all its threads, from /proc); for the pages, the snapshots each received and
the time each took to show one (the page's own measure, performance.now()
around its redraw). Run by bench/run:

    /usr/bin/python3 -B bench/instructor.py BUILD_DIR [SECONDS]
"""

import json
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "instructor"))
import rig  # noqa: E402

CONSOLES = 50
PAGES = 5
CPU_TARGET_PERCENT = 2.0
TICK = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat", encoding="ascii") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICK


def resident_mib(pid):
    with open(f"/proc/{pid}/status", encoding="ascii") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    return 0.0


def cpu_percent(pid, seconds):
    started_cpu, started = cpu_seconds(pid), time.monotonic()
    time.sleep(seconds)
    return 100 * (cpu_seconds(pid) - started_cpu) / (time.monotonic() - started)


def main():
    build = sys.argv[1]
    seconds = int(sys.argv[2]) if len(sys.argv) > 2 else 30
    warmup = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    responder = subprocess.Popen(
        [os.path.join(build, "bench", "bench_classresponder"), str(CONSOLES)],
        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, preexec_fn=rig._dies_with_parent)
    ports = responder.stdout.readline().split()[1:]
    consoles = [f"Обучаемый {i + 1:02}=127.0.0.1:{int(p)}" for i, p in enumerate(ports)]
    instructor = rig.Instructor(os.path.join(build, "src", "instructor", "rbu-instructor"), consoles)
    pid = instructor.process.pid
    browser = None
    try:
        time.sleep(warmup)
        state = instructor.state()
        size = len(json.dumps(state, ensure_ascii=False, separators=(",", ":")).encode())
        print(f"rbu-instructor, {CONSOLES} consoles polled once a second, {seconds} s each run:")
        print(f"  {state['answering']} of {state['total']} answering; the snapshot "
              f"{size / 1024:.0f} KiB of JSON a round")
        alone = cpu_percent(pid, max(5, seconds // 2))
        print(f"  nobody watching:          {alone:5.2f} % of a core")

        browser = rig.Chromium()
        pages = [browser.new_page() for _ in range(PAGES)]
        for page in pages:
            page.navigate(instructor.url)
        for page in pages:
            page.wait_for(f"window.instructorPage && instructorPage.connected && "
                          f"document.querySelectorAll('#tiles .tile').length === {CONSOLES}",
                          timeout=20, what="the class on the page")
        time.sleep(2)
        for page in pages:
            page.evaluate("Object.assign(instructorPage, {snapshots: 0, maxRenderMs: 0, totalRenderMs: 0})")
        watched = cpu_percent(pid, seconds)
        verdict = "within" if watched < CPU_TARGET_PERCENT else "ABOVE"
        print(f"  {PAGES} pages watching:        {watched:5.2f} % of a core "
              f"[target: below {CPU_TARGET_PERCENT:.0f} %: {verdict}]; "
              f"resident {resident_mib(pid):.1f} MiB")
        for n, page in enumerate(pages, 1):
            s = page.evaluate("instructorPage")
            mean = s["totalRenderMs"] / max(1, s["snapshots"])
            print(f"  page {n}: {s['snapshots']} snapshots in {seconds} s, shown in "
                  f"{mean:.1f} ms on average, {s['maxRenderMs']:.1f} ms at worst "
                  f"[target: one a second, shown in under 50 ms on average]")
        for page in pages:
            page.close()
    finally:
        if browser:
            browser.close()
        instructor.stop()
        rig.stop(responder)


if __name__ == "__main__":
    main()
