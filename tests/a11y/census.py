"""Counts what a screen reader finds in the console window: every object of the
accessible tree walked from the main window, how many have a name, how many
are push buttons, and lists the ones without a name. Run inside
tests/a11y/session.sh:

    tests/a11y/session.sh /usr/bin/python3 -B tests/a11y/census.py build/src/console/rbu-console
"""

import sys

import consoleclient as cc


def main():
    with cc.Console(sys.argv[1]) as console:
        objects = console.objects()
        counts = cc.census(objects)
        print(", ".join(f"{key}: {value}" for key, value in counts.items()))
        for a in objects:
            if not cc.name(a):
                detail = cc.description(a) or cc.text(a) or ""
                print(f"  unnamed {a.getRoleName()} {detail!r}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
