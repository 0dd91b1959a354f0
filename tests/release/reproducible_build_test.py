#!/usr/bin/env python3
"""Two builds of one commit in two folders, at two times, make the same release:
both plug-ins, the archive and SHA256SUMS.txt, and our host's velmora-host.exe, byte
for byte.

The first build is the one given (build/windows). The second is made here, of the
same sources as `git archive` exports them (with the working tree's uncommitted
changes laid over them), so it has no git history and takes the commit's time
from release/commit-time; it lies in a folder of another name and length, is
built later, under another umask, time zone and locale, and builds only the
release. Neither build's plug-ins may hold the path of either tree."""
import argparse
import io
import os
import shutil
import subprocess
import sys
import time
import zipfile

# The module beside this one is read from source: no cache in the source tree.
sys.dont_write_bytecode = True
from pe_file import PeFile

SUMS = "SHA256SUMS.txt"
LIBRARIES = ("Velmora.auf", "VelmoraExe.auf")
HOST = "testhost/velmora-host.exe"  # our host's command, which scripts/build.sh puts in dist/ too
DATE_FILE = "source-date-epoch.txt"  # the release's time, as the build read it

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
    return condition


def read(path):
    with open(path, "rb") as file:
        return file.read()


def git(source, *arguments):
    return subprocess.run(["git", "-C", source, *arguments], check=True, capture_output=True).stdout


def is_checkout(source):
    top = subprocess.run(["git", "-C", source, "rev-parse", "--show-toplevel"], capture_output=True, text=True)
    return top.returncode == 0 and os.path.realpath(top.stdout.strip()) == source


def copy_tree(source, copy):
    """The commit's files as an archive of it holds them, then what the working
    tree has changed: both builds see the same sources. A tree without git
    (itself unpacked from an archive) is copied as it is, but for its builds."""
    if not is_checkout(source):
        shutil.copytree(source, copy, symlinks=True,
                        ignore=lambda folder, names: {"build", "dist"} & set(names) if folder == source else set())
        return 0
    os.makedirs(copy)
    subprocess.run(["tar", "-x", "-C", copy], input=git(source, "archive", "--format=tar", "HEAD"), check=True)
    deleted = set(git(source, "ls-files", "-z", "--deleted").decode().split("\0")) - {""}
    changed = set(git(source, "ls-files", "-z", "--modified", "--others", "--exclude-standard").decode()
                  .split("\0")) - {"", *deleted}
    for name in deleted:
        if os.path.lexists(os.path.join(copy, name)):
            os.remove(os.path.join(copy, name))
    for name in changed:
        os.makedirs(os.path.dirname(os.path.join(copy, name)), exist_ok=True)
        shutil.copy2(os.path.join(source, name), os.path.join(copy, name))
    return len(changed) + len(deleted)


def build(copy, jobs):
    # The configure command of scripts/build.sh; only the release's targets.
    env = dict(os.environ, TZ="Asia/Tokyo", LC_ALL="C")
    umask = os.umask(0o077)
    try:
        for command in (["cmake", "-S", ".", "-B", "build/windows", "-G", "Ninja",
                         "-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake", "-DCMAKE_BUILD_TYPE=Release"],
                        ["ninja", "-C", "build/windows", "-j", str(jobs), "release_archive", HOST]):
            print("$", " ".join(command), flush=True)
            subprocess.run(command, cwd=copy, env=env, check=True)
    finally:
        os.umask(umask)
    return os.path.join(copy, "build", "windows")


def differences(first, second, name):
    """Where two files differ, named by what the bytes are."""
    if name.endswith(".auf"):
        pe = PeFile(first)
        fields = {}
        for offset in range(min(len(first), len(second))):
            if first[offset] != second[offset]:
                fields.setdefault(pe.field_at(offset), offset)
        return ([f"{field} at {offset:#x}" for field, offset in fields.items()][:8]
                + ([f"sizes {len(first)} and {len(second)}"] if len(first) != len(second) else []))
    if name.endswith(".zip"):
        def entries(data):
            with zipfile.ZipFile(io.BytesIO(data)) as archive:
                return [{"name": i.filename, "time": i.date_time, "mode": oct(i.external_attr >> 16),
                         "system": i.create_system, "extra": i.extra, "CRC": f"{i.CRC:08x}"}
                        for i in archive.infolist()]
        one, two = entries(first), entries(second)
        if [e["name"] for e in one] != [e["name"] for e in two]:
            return [f"entries {[e['name'] for e in one]} against {[e['name'] for e in two]}"]
        return [f"{a['name']}: " + ", ".join(f"{key} {a[key]} / {b[key]}" for key in a if a[key] != b[key])
                for a, b in zip(one, two) if a != b][:8] or ["the same entries, other bytes"]
    return [f"{first.splitlines()[:3]!r} against {second.splitlines()[:3]!r}"]


def main():
    sys.stdout.reconfigure(line_buffering=True)
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True, help="the tree the first build was made of")
    parser.add_argument("--first", required=True, help="the first build folder (the Windows build)")
    parser.add_argument("--work", required=True, help="a folder of our own for the second tree, remade")
    parser.add_argument("--jobs", type=int, default=2)
    args = parser.parse_args()
    source = os.path.realpath(args.source)
    first = os.path.realpath(args.first)
    first_release = os.path.join(first, "release")
    for name in (SUMS, *LIBRARIES):
        if not os.path.exists(os.path.join(first_release, name)):
            print(f"FAIL: {first_release}/{name} is missing: build {first} first")
            return 1

    # Another name of another length, with a space, for the second tree.
    work = os.path.realpath(args.work)
    shutil.rmtree(work, ignore_errors=True)
    copy = os.path.join(work, "second copy of the tree")
    laid_over = copy_tree(source, copy)
    print(f"second tree: {copy} (the commit, {laid_over} uncommitted change(s) laid over it)"
          if is_checkout(source) else f"second tree: {copy} (a copy: {source} is no git checkout)")
    # A second apart at least, so that a time stamp from the clock would differ.
    linked = os.stat(os.path.join(first_release, LIBRARIES[0])).st_mtime
    time.sleep(max(0.0, linked + 2 - time.time()))
    second = build(copy, args.jobs)
    second_release = os.path.join(second, "release")
    print(f"first built {time.ctime(linked)}, second {time.ctime(os.stat(os.path.join(second_release, LIBRARIES[0])).st_mtime)}")

    first_date, second_date = read(os.path.join(first, DATE_FILE)), read(os.path.join(second, DATE_FILE))
    check(first_date == second_date, f"the builds took different release times: {first_date!r} and {second_date!r} "
          "(git's and release/commit-time's)")

    listed = [line.split("  ", 1)[1] for line in read(os.path.join(first_release, SUMS)).decode().splitlines()]
    check(all(name in listed for name in LIBRARIES) and any(name.endswith(".zip") for name in listed),
          f"{SUMS} lists {listed}, not the archive and both plug-ins")
    for name in listed + [SUMS]:
        one, two = os.path.join(first_release, name), os.path.join(second_release, name)
        if not check(os.path.exists(two), f"the second build has no {name}"):
            continue
        a, b = read(one), read(two)
        if check(a == b, f"{name} differs between the two builds: " + "; ".join(differences(a, b, name))):
            print(f"same: {name} ({len(a)} bytes)")

    one, two = os.path.join(first, HOST), os.path.join(second, HOST)
    if check(os.path.exists(one) and os.path.exists(two), f"{HOST} is missing from a build"):
        a, b = read(one), read(two)
        if check(a == b, f"{HOST} differs between the two builds: " + "; ".join(differences(a, b, ".auf"))):
            print(f"same: {HOST} ({len(a)} bytes)")

    paths = {source, first, copy, second, os.path.abspath(args.source), os.path.abspath(args.first)}
    for folder in (first_release, second_release):
        for name in (*LIBRARIES, "../" + HOST):
            if not os.path.exists(os.path.join(folder, name)):
                continue
            data = read(os.path.join(folder, name))
            for path in sorted(paths):
                check(path.encode() not in data, f"{folder}/{name} holds the path {path}")

    for failure in failures:
        print("FAIL:", failure)
    print(f"{len(failures)} failure(s)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
