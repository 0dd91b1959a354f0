#!/usr/bin/env python3
"""The release archive as a user gets it: both plug-ins exactly as built, the
licence, a guide that Japanese Windows shows as written (Shift-JIS, CRLF) and that
names every control the start filter's settings window shows, and the pictures
that the guide names, each where the text refers to it: among them the settings
window as a new user first opens it and after the first steps, in the section
that walks a first-time user through them. Everything dated by the release's
commit: the archive's entries and the plug-ins' time stamps; and the
SHA256SUMS.txt beside the archive matches the files it names."""
import argparse
import hashlib
import os
import re
import subprocess
import sys
import time
import zipfile

# The module beside this one is read from source: no cache in the source tree.
sys.dont_write_bytecode = True
from pe_file import PeFile

GUIDE_NAME = "Velmora-guide-ja.txt"
LICENSE_NAME = "LICENSE.txt"
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
# A picture line of the source, and what the text says in its place.
SOURCE_PICTURE = re.compile(r"^!\[[^\]]*\]\(pictures/([^)]+)\)$")
TEXT_PICTURE = "【画像】pictures フォルダーの {}"
SECTIONS = ["著作権", "免責事項", "連絡先", "更新履歴"]
# Each track's range and the value it starts at, as the start filter's table sets them.
TRACKS = [("X座標", "0～1024", 0), ("Y座標", "0～720", 0), ("横幅", "0～1024", 0), ("高さ", "0～720", 0),
          ("BMP No.", "0～100", 0)]
CHECK_BOXES = ["範囲内のみフィルター", "白い部分のみフィルター", "範囲チェック", "ビットマップ"]
# The check boxes' own headings give their starting values (白い部分のみフィルター is
# the first one's name in mask mode).
CHECK_BOX_STARTS = [("範囲内のみフィルター", "オン"), ("範囲チェック", "オフ"), ("ビットマップ", "オフ")]
# Right after the install, a new user's first steps with the window before and after them.
FIRST_USE = "はじめて使うとき"
FIRST_USE_PICTURES = ["settings-window-opened.png", "settings-window-sized.png"]
OTHER_TEXTS = ["ファイル選択", "番号:ファイル名", "ビットマップを開く", "読み込んだファイルの形式が正しくありません。",
               "Velmora.auf", "VelmoraExe.auf", "ベルモラ開始", "ベルモラ実行", LICENSE_NAME, "MIT"]
README_START = "<!-- user-guide:start -->"  # the markers of the copy the README once carried

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def read(path):
    with open(path, "rb") as file:
        return file.read()


def source_pictures(source):
    return [m.group(1) for line in source.split("\n") if (m := SOURCE_PICTURE.match(line))]


def check_entries(archive, folder, start_library, apply_library, pictures, picture_folder, license_path):
    names = sorted(info.filename for info in archive.infolist() if not info.is_dir())
    files = ["Velmora.auf", "VelmoraExe.auf", GUIDE_NAME, LICENSE_NAME] + [f"pictures/{p}" for p in pictures]
    expected = sorted(f"{folder}/{name}" for name in files)
    check(names == expected, f"archive holds {names}, expected {expected}")
    for name, built in (("Velmora.auf", start_library), ("VelmoraExe.auf", apply_library)):
        entry = f"{folder}/{name}"
        if entry in names:
            check(archive.read(entry) == read(built), f"{entry} differs from the built {built}")
    for picture in pictures:
        entry = f"{folder}/pictures/{picture}"
        if entry in names:
            data = archive.read(entry)
            check(data.startswith(PNG_SIGNATURE), f"{entry} is not a PNG file")
            check(data == read(os.path.join(picture_folder, picture)), f"{entry} differs from docs/pictures/{picture}")
    entry = f"{folder}/{LICENSE_NAME}"
    if entry in names:
        want = read(license_path).replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")
        check(archive.read(entry) == want, f"{entry} is not LICENSE with CRLF line ends")


def check_dates(archive, epoch):
    # A zip entry counts its time in steps of 2 s and has no time zone: UTC.
    want = time.gmtime(epoch - epoch % 2)[:6]
    for info in archive.infolist():
        check(info.date_time == want, f"{info.filename} is dated {info.date_time}, expected {want} (the release's time)")
        check(info.extra == b"", f"{info.filename} carries extra fields {info.extra!r}")


def check_library(path, epoch):
    pe = PeFile(read(path))
    fields = {name: pe.u32(offset) for name, offset in pe.stamp_fields()}
    dated = ("PE header TimeDateStamp", "export directory TimeDateStamp")
    for name in dated:
        check(fields.get(name) == epoch, f"{path}: {name} is {fields.get(name)}, expected the release's time {epoch}")
    for name, value in fields.items():
        # The resource directories: windres leaves them 0.
        check(name in dated or value in (0, epoch), f"{path}: {name} is {value}, neither 0 nor the release's time")
    check(pe.stored_checksum() == pe.computed_checksum(),
          f"{path}: PE checksum {pe.stored_checksum():#x}, the file sums to {pe.computed_checksum():#x}")


def check_release_time(epoch, source):
    # The release's time is the commit's when nothing chose another.
    if os.environ.get("SOURCE_DATE_EPOCH"):
        want, origin = int(os.environ["SOURCE_DATE_EPOCH"]), "SOURCE_DATE_EPOCH"
    else:
        top = subprocess.run(["git", "-C", source, "rev-parse", "--show-toplevel"], capture_output=True, text=True)
        if top.returncode or os.path.realpath(top.stdout.strip()) != os.path.realpath(source):
            return
        commit = subprocess.run(["git", "-C", source, "log", "-1", "--format=%ct", "HEAD"], capture_output=True,
                                text=True, check=True)
        want, origin = int(commit.stdout), "the commit's time"
    check(epoch == want, f"the build dated the release {epoch}, {origin} is {want}")


def check_sums(sums_path, archive_path, libraries):
    # The folder of SHA256SUMS.txt is what scripts/build.sh copies into dist/.
    folder = os.path.dirname(sums_path)
    lines = read(sums_path).decode("ascii").splitlines()
    listed = {}
    for line in lines:
        m = re.fullmatch(r"([0-9a-f]{64})  ([^/\\]+)", line)
        check(m, f"SHA256SUMS.txt line {line!r} is not 'SHA-256, two spaces, name'")
        if m:
            listed[m.group(2)] = m.group(1)
    want = sorted([os.path.basename(archive_path)] + [os.path.basename(path) for path in libraries])
    check(sorted(listed) == want and len(lines) == len(want), f"SHA256SUMS.txt names {lines}, expected {want}")
    for name, digest in listed.items():
        path = os.path.join(folder, name)
        if os.path.exists(path):
            check(hashlib.sha256(read(path)).hexdigest() == digest, f"SHA256SUMS.txt does not match {path}")
    for path in [archive_path] + libraries:
        beside = os.path.join(folder, os.path.basename(path))
        check(os.path.exists(beside) and read(beside) == read(path), f"{beside} is not {path} as built")


def decode_guide(raw):
    try:
        text = raw.decode("cp932")
    except UnicodeDecodeError as error:
        failures.append(f"{GUIDE_NAME} is not Shift-JIS (cp932): {error}")
        return None
    check(raw.startswith(b"\xef\xbb\xbf") is False, f"{GUIDE_NAME} starts with a UTF-8 byte order mark")
    lone = [m.start() for m in re.finditer(r"\r(?!\n)|(?<!\r)\n", text)]
    check(not lone, f"{GUIDE_NAME} has line ends other than CRLF at characters {lone[:5]}")
    check(text.endswith("\r\n"), f"{GUIDE_NAME} does not end with CRLF")
    return text


def check_names(text):
    lines = text.split("\r\n")
    for name, value_range, start in TRACKS:
        # Each track's own line gives its range and its starting value.
        own = [line for line in lines if line.startswith(f"- 「{name}」(")]
        check(own, f"the guide has no line of its own for the track 「{name}」")
        check(any(value_range in line for line in own), f"the guide gives no range {value_range} for 「{name}」")
        check(any(f"初期値: {start})" in line for line in own), f"the guide gives no starting value {start} for 「{name}」")
    for name in CHECK_BOXES:
        check(f"「{name}」" in text, f"the guide never names the check box 「{name}」")
    for name, start in CHECK_BOX_STARTS:
        check(f"◆ 「{name}」(初期値: {start})" in lines, f"the guide's heading of 「{name}」 does not give 初期値: {start}")
    for name in OTHER_TEXTS:
        check(name in text, f"the guide never says {name}")


def section_text(text, heading):
    """The lines under a ■ heading, up to the next one; None when there is no such heading."""
    mark = f"■ {heading}\r\n"
    if not (text.startswith(mark) or f"\r\n{mark}" in text):
        return None
    return text.split(mark, 1)[1].split("\r\n■ ", 1)[0]


def check_sections(text, version, pictures):
    headings = [line[2:] for line in text.split("\r\n") if line.startswith("■ ")]
    for section in SECTIONS:
        check(section in headings, f"the guide has no section 「{section}」")
    history = section_text(text, "更新履歴") or ""
    check(version in history, f"the guide's 更新履歴 has no entry for version {version}")
    check(version in text.split("\r\n", 1)[0], f"the guide's title does not give version {version}")
    check(pictures, "the guide names no picture")
    follows_install = "インストール" in headings and headings[headings.index("インストール") + 1:][:1] == [FIRST_USE]
    check(follows_install, f"the guide has no section 「{FIRST_USE}」 right after 「インストール」")
    first_use = section_text(text, FIRST_USE) or ""
    shown = [line[len(TEXT_PICTURE.format("")):] for line in first_use.split("\r\n")
             if line.startswith(TEXT_PICTURE.format(""))]
    check(shown == FIRST_USE_PICTURES, f"「{FIRST_USE}」 shows {shown}, expected {FIRST_USE_PICTURES}")


def without_heading_marks(lines, marks):
    return [re.sub(marks, "", line) for line in lines]


def check_same_as_source(text, source):
    # The text is the source with marks for the headings and the file named for
    # each picture, nothing lost or garbled.
    got = without_heading_marks(text.split("\r\n"), r"^[■◆] ")
    want = [SOURCE_PICTURE.sub(lambda m: TEXT_PICTURE.format(m.group(1)), line)
            for line in without_heading_marks(source.split("\n"), r"^#{1,3} ")]
    check(got == want, "the guide in the archive is not the text of docs/user-guide.ja.md: "
          + next((f"line {i + 1}: {g[:80]!r} != {w[:80]!r}" for i, (g, w) in enumerate(zip(got, want)) if g != w),
                 f"{len(got)} lines against {len(want)}"))


def check_readme(readme, picture_folder):
    # The README points to the guide rather than carrying a copy of it.
    quick_start = readme.find("## Quick start")
    layout = readme.find("## Layout")
    guide = readme.find("## 使い方 (User guide)")
    check(0 <= quick_start < layout < guide, "README.md should show Quick start, Layout, then 使い方 (User guide)")
    section = readme[guide:].split("\n## ", 1)[0] if guide >= 0 else ""
    check("(docs/user-guide.ja.md)" in section, "README.md's user guide section does not link docs/user-guide.ja.md")
    check(README_START not in readme and "### これは何か" not in readme,
          "README.md still carries a copy of the guide")
    shown = re.findall(r"\]\(docs/pictures/([^)]+)\)", readme)
    check(shown, "README.md shows no picture")
    for picture in shown:
        check(os.path.isfile(os.path.join(picture_folder, picture)), f"README.md shows docs/pictures/{picture}, which is missing")


def main():
    parser = argparse.ArgumentParser()
    for option in ("--archive", "--folder", "--start-library", "--apply-library", "--guide-source", "--pictures",
                   "--license", "--readme", "--source", "--source-date", "--sums"):
        parser.add_argument(option, required=True)
    args = parser.parse_args()
    epoch = int(read(args.source_date))
    check_release_time(epoch, args.source)
    libraries = [args.start_library, args.apply_library]
    for library in libraries:
        check_library(library, epoch)
    check_sums(args.sums, args.archive, libraries)
    source = read(args.guide_source).decode("utf-8")
    pictures = source_pictures(source)
    with zipfile.ZipFile(args.archive) as archive:
        check(archive.testzip() is None, "the archive has a damaged entry")
        check_dates(archive, epoch)
        check_entries(archive, args.folder, args.start_library, args.apply_library, pictures, args.pictures,
                      args.license)
        guide_entry = f"{args.folder}/{GUIDE_NAME}"
        if guide_entry in archive.namelist():
            text = decode_guide(archive.read(guide_entry))
            if text is not None:
                check_names(text)
                check_sections(text, args.folder.split("-", 1)[-1], pictures)
                check_same_as_source(text, source)
    check_readme(read(args.readme).decode("utf-8"), args.pictures)
    for failure in failures:
        print("FAIL:", failure)
    print(f"{len(failures)} failure(s)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
