#!/usr/bin/env python3
"""The release archive as a user gets it: both plug-ins exactly as built, the
licence, a guide that Japanese Windows shows as written (Shift-JIS, CRLF) and that
names every control the start filter's settings window shows, and the pictures
that the guide names, each where the text refers to it: among them the settings
window as a new user first opens it and after the first steps, in the section
that walks a first-time user through them with a filter whose effect shows, and
a mask's effect beside the one ordered procedure for a first mask. Everything
dated by the release's commit: the archive's entries, the plug-ins' time stamps,
and the year of the guide's 更新履歴 and of the licence; the version and the
information strings the guide quotes are those the plug-ins carry; and the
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
# The first try's filter, in the step that turns the filters on: one whose effect cannot
# be missed. Filters that show little at their defaults need a visible setting first.
FIRST_TRY_FILTER = "色を反転するフィルター"
FAINT_FILTERS = ["ぼかし", "色調の補正"]
VISIBLE_SETTING = "効果がはっきり見える"
# A first mask: under the masks' section, one procedure whose steps, in this order,
# size the region, choose the slot, pick the file and tick the check box; and the
# picture of a mask's effect, white kept and white restored.
MASK_SECTION, MASK_PROCEDURE = "ビットマップのマスク", "はじめてマスクを使うとき"
MASK_STEPS = ["「横幅」と「高さ」を0より大きく", "「BMP No.」", "「ファイル選択」を押し", "「ビットマップ」にチェックを入れ"]
MASK_PICTURE = "mask-effect.png"
# Where the guide warns against filters that change the frame's size between the pair.
SIZE_CHANGING = "映像の大きさを変えるフィルター(サイズ変更、切り抜き"
SIZE_WARNINGS = ["フィルターの順番", "うまくいかないとき"]
# The information string the editor shows, quoted whole: the filter's name up to the
# closing bracket; each plug-in holds it in Shift-JIS with its terminator.
INFORMATION = re.compile(r"「((ベルモラ開始|ベルモラ実行) version [^」]+)」")
LIBRARY_FILTERS = {"start": "ベルモラ開始", "apply": "ベルモラ実行"}
LICENSE_YEAR = re.compile(rb"^(Copyright \(c\) )(\d{4})( )", re.M)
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


def history_entry(version):
    """The 更新履歴 line of a version, its year the second group."""
    return re.compile(rf"^(- バージョン {re.escape(version)} \()(\d{{4}})(年\))", re.M)


def check_entries(archive, folder, start_library, apply_library, pictures, picture_folder, license_path, year):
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
    check(f"{folder}/pictures/{MASK_PICTURE}" in names, f"the archive has no picture of a mask's effect ({MASK_PICTURE})")
    entry = f"{folder}/{LICENSE_NAME}"
    if entry in names:
        source = read(license_path).replace(b"\r\n", b"\n")
        check(len(LICENSE_YEAR.findall(source)) == 1, "LICENSE has not exactly one line 'Copyright (c) YYYY NAME'")
        want = LICENSE_YEAR.sub(rb"\g<1>" + str(year).encode() + rb"\g<3>", source).replace(b"\n", b"\r\n")
        check(archive.read(entry) == want,
              f"{entry} is not LICENSE with CRLF line ends and the release's year {year}")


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


def version_string(data, key):
    """A string of a version block: the value after the UTF-16 key, aligned to 4 bytes
    as the block lays it out; None when the file has no such key."""
    name = (key + "\0").encode("utf-16-le")
    at = data.find(name)
    if at < 6:
        return None
    value_words = int.from_bytes(data[at - 4:at - 2], "little")
    start = (at + len(name) + 3) // 4 * 4
    return data[start:start + 2 * value_words].decode("utf-16-le").rstrip("\0")


def check_version_text(text, libraries, version):
    # What the guide asks users to read on the property page is what the block says.
    check("「製品バージョン」" in text, "the guide does not say where the 製品バージョン is read")
    for path in libraries.values():
        data = read(path)
        for key in ("FileVersion", "ProductVersion"):
            value = version_string(data, key)
            check(value == version, f"{path}: the version block's {key} reads {value!r}, the guide says {version}")
    # The information strings, quoted whole as the plug-ins hold them.
    quoted = {}
    for m in INFORMATION.finditer(text.replace("\r\n", "")):
        quoted.setdefault(m.group(2), set()).add(m.group(1))
    for kind, name in LIBRARY_FILTERS.items():
        check(name in quoted, f"the guide does not quote {name}'s information string")
        data = read(libraries[kind])
        for information in sorted(quoted.get(name, ())):
            check(information.encode("cp932") + b"\0" in data,
                  f"the guide quotes 「{information}」, which {libraries[kind]} does not hold whole")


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


def subsection_text(section, heading):
    """The lines under a ◆ heading of a section's text, up to the next one."""
    mark = f"◆ {heading}\r\n"
    if not (section.startswith(mark) or f"\r\n{mark}" in section):
        return None
    return section.split(mark, 1)[1].split("\r\n◆ ", 1)[0]


def numbered_steps(section):
    """[(number, text)] of a numbered list, each step with its indented lines."""
    steps = []
    for line in section.split("\r\n"):
        if m := re.match(r"(\d+)\. (.*)", line):
            steps.append((int(m.group(1)), m.group(2)))
        elif steps and line.startswith("   ") and not line.lstrip().startswith("- "):
            steps[-1] = (steps[-1][0], steps[-1][1] + line.strip())
        elif steps and line == "":
            continue
        elif steps and not line.startswith(TEXT_PICTURE.format("")):
            break
    return steps


def check_first_try(first_use):
    steps = dict(numbered_steps(first_use))
    turning_on = next((step for step in steps.values() if "オンにします" in step), "")
    check(FIRST_TRY_FILTER in turning_on,
          f"the first try's step that turns the filters on does not suggest {FIRST_TRY_FILTER}")
    for faint in FAINT_FILTERS:
        check(faint not in turning_on or VISIBLE_SETTING in turning_on,
              f"the first try suggests {faint} without a setting whose effect shows ({VISIBLE_SETTING})")


def check_mask_procedure(text, pictures):
    masks = section_text(text, MASK_SECTION) or ""
    procedure = subsection_text(masks, MASK_PROCEDURE)
    check(procedure is not None, f"「{MASK_SECTION}」 has no 「{MASK_PROCEDURE}」")
    procedure = procedure or ""
    steps = numbered_steps(procedure)
    check([number for number, _ in steps] == list(range(1, len(steps) + 1)),
          f"「{MASK_PROCEDURE}」 numbers its steps {[number for number, _ in steps]}")
    # Each action first said in its own step, in order.
    first = [next((number for number, step in steps if action in step), None) for action in MASK_STEPS]
    check(first == list(range(1, len(MASK_STEPS) + 1)),
          f"「{MASK_PROCEDURE}」 takes {MASK_STEPS} at steps {first}, expected one each, in that order")
    check(TEXT_PICTURE.format(MASK_PICTURE) in procedure.split("\r\n"),
          f"「{MASK_PROCEDURE}」 does not show {MASK_PICTURE}")
    check(MASK_PICTURE in pictures, f"the guide names no {MASK_PICTURE}")


def check_size_warnings(text):
    for heading in SIZE_WARNINGS:
        check(SIZE_CHANGING in (section_text(text, heading) or "").replace("\r\n", ""),
              f"「{heading}」 does not warn against {SIZE_CHANGING}…")


def check_sections(text, version, pictures, year):
    headings = [line[2:] for line in text.split("\r\n") if line.startswith("■ ")]
    for section in SECTIONS:
        check(section in headings, f"the guide has no section 「{section}」")
    history = section_text(text, "更新履歴") or ""
    check(version in history, f"the guide's 更新履歴 has no entry for version {version}")
    entry = history_entry(version).search(history.replace("\r\n", "\n"))
    check(entry and entry.group(2) == str(year),
          f"the guide's 更新履歴 dates version {version} {entry and entry.group(2)}, the release is of {year}")
    check(version in text.split("\r\n", 1)[0], f"the guide's title does not give version {version}")
    check(pictures, "the guide names no picture")
    follows_install = "インストール" in headings and headings[headings.index("インストール") + 1:][:1] == [FIRST_USE]
    check(follows_install, f"the guide has no section 「{FIRST_USE}」 right after 「インストール」")
    first_use = section_text(text, FIRST_USE) or ""
    shown = [line[len(TEXT_PICTURE.format("")):] for line in first_use.split("\r\n")
             if line.startswith(TEXT_PICTURE.format(""))]
    check(shown == FIRST_USE_PICTURES, f"「{FIRST_USE}」 shows {shown}, expected {FIRST_USE_PICTURES}")
    check_first_try(first_use)
    check_mask_procedure(text, pictures)
    check_size_warnings(text)


def without_heading_marks(lines, marks):
    return [re.sub(marks, "", line) for line in lines]


def check_same_as_source(text, source, version, year):
    # The text is the source with marks for the headings, the file named for each
    # picture and the release's year in this version's 更新履歴 entry, nothing lost
    # or garbled.
    check(len(history_entry(version).findall(source)) == 1,
          f"docs/user-guide.ja.md has not exactly one 更新履歴 line for version {version}")
    source = history_entry(version).sub(rf"\g<1>{year}\g<3>", source)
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
    year = time.gmtime(epoch).tm_year
    version = args.folder.split("-", 1)[-1]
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
                      args.license, year)
        guide_entry = f"{args.folder}/{GUIDE_NAME}"
        if guide_entry in archive.namelist():
            text = decode_guide(archive.read(guide_entry))
            if text is not None:
                check_names(text)
                check_sections(text, version, pictures, year)
                check_same_as_source(text, source, version, year)
                check_version_text(text, {"start": args.start_library, "apply": args.apply_library}, version)
    check_readme(read(args.readme).decode("utf-8"), args.pictures)
    for failure in failures:
        print("FAIL:", failure)
    print(f"{len(failures)} failure(s)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
