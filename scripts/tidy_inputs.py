#!/usr/bin/env python3
"""Prints, for each source file of a compile_commands.json that matches a
pattern, a digest of everything clang-tidy's verdict on it depends on, then
the file: the version of the clang-tidy program TIDY, the checks'
configuration (every .clang-tidy of the repository), the compile
command and every file the translation unit includes (as clang sees them,
with their contents). A file whose digest is unchanged since clang-tidy last
found it clean needs no second run.

    tidy_inputs.py ROOT COMPILE_COMMANDS PATTERN TIDY
"""
import concurrent.futures
import hashlib
import json
import os
import re
import shlex
import subprocess
import sys


def included_files(entry):
    """The files the translation unit reads, from clang's own dependency list."""
    args = shlex.split(entry["command"]) if "command" in entry else list(entry["arguments"])
    kept = ["clang++"]
    skip = False
    for arg in args[1:]:
        if skip:
            skip = False
            continue
        if arg in ("-o", "-c"):
            skip = arg == "-o"
            continue
        kept.append(arg)
    # Preprocessing only: warnings of the real build (some GCC's own) off.
    kept += ["-w", "-M", "-MF", "/dev/stdout"]
    out = subprocess.run(
        kept, cwd=entry["directory"], capture_output=True, text=True, check=True
    ).stdout
    names = out.replace("\\\n", " ").split(":", 1)[1].split()
    return [os.path.normpath(os.path.join(entry["directory"], n)) for n in names]


def digest(entry, root, common):
    h = hashlib.sha256(common)
    # Other clones of the repository share results: the root's own path is left
    # out of what is hashed.
    command = entry.get("command", " ".join(entry.get("arguments", [])))
    command = re.sub(r" -o \S+", "", command)
    h.update(command.replace(root, "<root>").encode())
    for name in included_files(entry):
        h.update(name.replace(root, "<root>").encode() + b"\0")
        with open(name, "rb") as f:
            h.update(hashlib.sha256(f.read()).digest())
    return h.hexdigest()


def main():
    root, database, pattern, tidy = sys.argv[1:5]
    with open(database) as f:
        entries = [e for e in json.load(f) if re.search(pattern, e["file"])]
    version = subprocess.run([tidy, "--version"], capture_output=True, check=True).stdout
    # The checks' configuration: the root's and any folder's own.
    config = b""
    for name in sorted(
        subprocess.run(
            ["git", "ls-files", "--cached", "--others", "--exclude-standard", "*.clang-tidy"],
            cwd=root, capture_output=True, text=True, check=True,
        ).stdout.split()
    ):
        with open(os.path.join(root, name), "rb") as f:
            config += name.encode() + b"\0" + f.read()
    # Whether the root's own path falls under the header filter's folders.
    root_matches = re.search(r"/(src|tests|tools|bench)/", root + "/") is not None
    common = version + config + str(root_matches).encode()
    jobs = int(os.environ.get("RBU_TIDY_JOBS", "2"))
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        digests = pool.map(lambda e: digest(e, root, common), entries)
        for entry, d in zip(entries, digests):
            print(d, entry["file"])


if __name__ == "__main__":
    main()
