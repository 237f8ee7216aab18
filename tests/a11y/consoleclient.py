"""The console as an assistive technology sees it: started as a process of its
own, found on the accessibility bus by its application name, and walked,
read and operated through pyatspi only. Run inside tests/a11y/session.sh."""

import os
import subprocess
import time

import pyatspi

APPLICATION = "rbu-console"


class Timeout(AssertionError):
    pass


class Ended(AssertionError):
    """The console is gone: no wait will bring what was asked for."""


def wait_for(what, probe, timeout=20.0, interval=0.1):
    """Polls probe() until it returns something true and returns that."""
    deadline = time.monotonic() + timeout
    last_error = None
    while time.monotonic() < deadline:
        try:
            result = probe()
            if result:
                return result
        except Ended:
            raise
        except Exception as error:  # the object may be on its way
            last_error = error
        time.sleep(interval)
    raise Timeout(f"waited {timeout:.0f} s for {what}" + (f" ({last_error})" if last_error else ""))


def fresh(accessible):
    """The accessible with nothing cached: what the application says now."""
    accessible.clear_cache()
    return accessible


def children(accessible):
    fresh(accessible)
    for i in range(accessible.childCount):
        child = accessible.getChildAtIndex(i)
        if child is not None:
            yield child


def walk(root):
    """Every object under root, root included, depth first in reading order."""
    stack = [root]
    while stack:
        accessible = stack.pop()
        yield accessible
        stack.extend(reversed(list(children(accessible))))


def name(accessible):
    return fresh(accessible).name or ""


def description(accessible):
    return fresh(accessible).description or ""


def role(accessible):
    return fresh(accessible).getRole()


def states(accessible):
    return fresh(accessible).getState()


def actions(accessible):
    try:
        action = accessible.queryAction()
    except NotImplementedError:
        return []
    return [action.getName(i) for i in range(action.nActions)]


def press(accessible, action_name="Press"):
    action = accessible.queryAction()
    for i in range(action.nActions):
        if action.getName(i) == action_name:
            return action.doAction(i)
    raise AssertionError(f"{name(accessible)!r} offers no {action_name!r}: {actions(accessible)}")


def text(accessible):
    try:
        t = fresh(accessible).queryText()
    except NotImplementedError:
        return None
    return t.getText(0, t.characterCount)


class Console:
    """The console process and its application object on the bus."""

    def __init__(self, binary, args=(), timeout=30.0):
        env = dict(os.environ)
        env.setdefault("LANG", "ru_RU.UTF-8")
        self.process = subprocess.Popen([binary, *args], env=env)
        try:
            self.app = wait_for(f"{APPLICATION} on the accessibility bus", self._find, timeout)
            self.window = wait_for(
                "its main window",
                lambda: next((c for c in children(self.app) if role(c) == pyatspi.ROLE_FRAME), None),
                timeout,
            )
        except BaseException:
            self.close()
            raise

    def _find(self):
        if self.process.poll() is not None:
            raise Ended(f"{APPLICATION} ended with status {self.process.returncode}")
        desktop = pyatspi.Registry.getDesktop(0)
        for app in children(desktop):
            try:
                if app.get_process_id() == self.process.pid:
                    return app
            except Exception:
                continue
        return None

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def objects(self):
        return list(walk(self.window))

    def find(self, predicate, what, timeout=10.0):
        return wait_for(what, lambda: next((a for a in walk(self.window) if predicate(a)), None), timeout)


def census(objects):
    """How many objects a tree holds, how many of them have a name and how
    many are push buttons."""
    named = [a for a in objects if name(a)]
    buttons = [a for a in objects if role(a) == pyatspi.ROLE_PUSH_BUTTON]
    return {"objects": len(objects), "named": len(named), "push buttons": len(buttons)}
