"""What the instructor's browser test and benchmark set up: consoles
(rbu-console offscreen, serving Modbus TCP on a free port), rbu-instructor,
mbpoll reads of a console, and headless Chromium driven through the DevTools
protocol with python3-websocket (Debian's /usr/bin/python3)."""

import ctypes
import json
import os
import re
import shutil
import signal
import socket
import struct
import subprocess
import tempfile
import time
import urllib.request

import websocket

PR_SET_PDEATHSIG = 1


def _dies_with_parent():
    """A child the test starts ends with the test, even one killed by CTest's
    timeout."""
    ctypes.CDLL("libc.so.6", use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGKILL)


def _start(args, env=None):
    return subprocess.Popen(
        args,
        stdin=subprocess.DEVNULL,
        stdout=subprocess.PIPE,
        stderr=subprocess.DEVNULL,
        env=env,
        preexec_fn=_dies_with_parent,
    )


def _announced(process, pattern, what, timeout=15):
    """The first match of `pattern` in the process's standard output."""
    deadline = time.monotonic() + timeout
    seen = b""
    os.set_blocking(process.stdout.fileno(), False)
    while time.monotonic() < deadline:
        chunk = process.stdout.read()
        if chunk:
            seen += chunk
            match = re.search(pattern, seen)
            if match:
                return match
        elif process.poll() is not None:
            break
        time.sleep(0.05)
    raise RuntimeError(f"{what} did not start: {seen.decode(errors='replace')!r}")


def stop(process):
    if process.poll() is None:
        process.kill()
    process.wait()
    if process.stdout:
        process.stdout.close()


def dead_port():
    """A port of 127.0.0.1 where nothing listens: taken from the kernel, then
    given back."""
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Console:
    """rbu-console offscreen, serving its plant on a free port of 127.0.0.1."""

    def __init__(self, binary, *options, port=0):
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
        self.process = _start([binary, "--modbus", f"127.0.0.1:{port}", *options], env)
        match = _announced(self.process, rb"Modbus TCP on 127\.0\.0\.1:(\d+)", "rbu-console")
        self.port = int(match.group(1))

    def stop(self):
        stop(self.process)


class Instructor:
    """rbu-instructor on 127.0.0.1, on `port` or a free one."""

    def __init__(self, binary, consoles, port=0):
        self.process = _start([binary, "--listen", f"127.0.0.1:{port}", *consoles])
        match = _announced(self.process, rb"on (http://127\.0\.0\.1:(\d+)/)", "rbu-instructor")
        self.url = match.group(1).decode()
        self.port = int(match.group(2))

    def state(self):
        with urllib.request.urlopen(self.url + "api/state", timeout=5) as answer:
            return json.load(answer)

    def stop(self):
        stop(self.process)


def mbpoll(mbpoll_binary, port, table, count):
    """The values of one read of a console's table (1: discrete inputs,
    3: input registers), from address 0."""
    out = subprocess.run(
        [mbpoll_binary, "-m", "tcp", "-p", str(port), "-0", "-1", "-o", "2",
         "-t", str(table), "-r", "0", "-c", str(count), "127.0.0.1"],
        capture_output=True, text=True, timeout=10, check=True,
    ).stdout
    values = [int(v) for v in re.findall(r"^\[\d+\]:\s+(-?\d+)", out, re.MULTILINE)]
    if len(values) != count:
        raise RuntimeError(f"mbpoll read {len(values)} values of {count}: {out}")
    return values


def float_of(high, low):
    return struct.unpack(">f", struct.pack(">HH", high & 0xFFFF, low & 0xFFFF))[0]


class Chromium:
    """Headless Chromium from Debian with an empty profile of its own; pages
    are driven through the DevTools protocol."""

    FLAGS = [
        "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
        "--disable-background-networking", "--disable-component-update", "--disable-sync",
        "--remote-debugging-port=0", "--hide-scrollbars", "--mute-audio",
    ]

    def __init__(self, binary="/usr/bin/chromium", width=1280, height=900):
        self.profile = tempfile.mkdtemp(prefix="rbu-chromium-")
        self.width, self.height = width, height
        self.process = subprocess.Popen(
            [binary, *self.FLAGS, f"--user-data-dir={self.profile}",
             f"--window-size={width},{height}", "about:blank"],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            preexec_fn=_dies_with_parent, start_new_session=True,
        )
        # Chromium writes the port it took, then a newline, into the profile.
        active = os.path.join(self.profile, "DevToolsActivePort")
        deadline = time.monotonic() + 20
        written = ""
        while "\n" not in written:
            if time.monotonic() > deadline or self.process.poll() is not None:
                self.close()
                raise RuntimeError("Chromium did not start its DevTools server")
            time.sleep(0.05)
            if os.path.exists(active):
                with open(active, encoding="ascii") as port:
                    written = port.read()
        self.devtools = f"http://127.0.0.1:{int(written.splitlines()[0])}"

    def new_page(self, url="about:blank"):
        request = urllib.request.Request(f"{self.devtools}/json/new?{url}", method="PUT")
        with urllib.request.urlopen(request, timeout=10) as answer:
            target = json.load(answer)
        page = Page(target["webSocketDebuggerUrl"])
        page.call("Emulation.setDeviceMetricsOverride", width=self.width, height=self.height,
                  deviceScaleFactor=1, mobile=False)
        return page

    def close(self):
        if self.process.poll() is None:
            os.killpg(self.process.pid, signal.SIGKILL)
        self.process.wait()
        shutil.rmtree(self.profile, ignore_errors=True)


class Page:
    def __init__(self, debugger_url):
        # Chromium refuses DevTools connections that carry an Origin.
        self.ws = websocket.create_connection(debugger_url, timeout=20, suppress_origin=True)
        self.last_id = 0

    def call(self, method, **params):
        self.last_id += 1
        self.ws.send(json.dumps({"id": self.last_id, "method": method, "params": params}))
        while True:
            message = json.loads(self.ws.recv())
            if message.get("id") == self.last_id:
                if "error" in message:
                    raise RuntimeError(f"{method}: {message['error']}")
                return message.get("result", {})

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True)
        if "exceptionDetails" in result:
            raise RuntimeError(f"{expression}: {result['exceptionDetails']}")
        return result["result"].get("value")

    def navigate(self, url):
        self.call("Page.navigate", url=url)

    def wait_for(self, expression, timeout, what):
        """Seconds until `expression` is true in the page, at most `timeout`."""
        started = time.monotonic()
        while True:
            value = self.evaluate(expression)
            if value:
                return time.monotonic() - started
            if time.monotonic() - started > timeout:
                raise AssertionError(f"not within {timeout} s: {what} ({expression})")
            time.sleep(0.1)

    def screenshot(self, path):
        import base64

        data = self.call("Page.captureScreenshot", format="png", captureBeyondViewport=True)
        with open(path, "wb") as out:
            out.write(base64.b64decode(data["data"]))

    def close(self):
        self.ws.close()
