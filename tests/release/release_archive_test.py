#!/usr/bin/env python3
"""The release archive as a user gets it: both plug-ins exactly as built, and a
guide that Japanese Windows shows as written (Shift-JIS, CRLF) and that names
every control the start filter's settings window shows."""
import argparse
import re
import sys
import zipfile

GUIDE_NAME = "Velmora-guide-ja.txt"
TRACKS = [("X座標", "0～1024"), ("Y座標", "0～720"), ("横幅", "0～1024"), ("高さ", "0～720"), ("BMP No.", "0～100")]
CHECK_BOXES = ["範囲内のみフィルター", "白い部分のみフィルター", "範囲チェック", "ビットマップ"]
OTHER_TEXTS = ["ファイル選択", "番号:ファイル名", "ビットマップを開く", "読み込んだファイルの形式が正しくありません。",
               "Velmora.auf", "VelmoraExe.auf", "ベルモラ開始", "ベルモラ実行"]
README_START = "<!-- user-guide:start -->"  # the markers of the copy the README once carried

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def read(path):
    with open(path, "rb") as file:
        return file.read()


def check_entries(archive, folder, start_library, apply_library):
    names = sorted(info.filename for info in archive.infolist() if not info.is_dir())
    expected = sorted(f"{folder}/{name}" for name in ("Velmora.auf", "VelmoraExe.auf", GUIDE_NAME))
    check(names == expected, f"archive holds {names}, expected {expected}")
    for name, built in (("Velmora.auf", start_library), ("VelmoraExe.auf", apply_library)):
        entry = f"{folder}/{name}"
        if entry in names:
            check(archive.read(entry) == read(built), f"{entry} differs from the built {built}")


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
    for name, value_range in TRACKS:
        # Each track's own line gives its range.
        own = [line for line in lines if f"「{name}」" in line]
        check(own, f"the guide never names the track 「{name}」")
        check(any(value_range in line for line in own), f"the guide gives no range {value_range} for 「{name}」")
    for name in CHECK_BOXES:
        check(f"「{name}」" in text, f"the guide never names the check box 「{name}」")
    for name in OTHER_TEXTS:
        check(name in text, f"the guide never says {name}")


def without_heading_marks(lines, marks):
    return [re.sub(marks, "", line) for line in lines]


def check_same_as_source(text, source):
    # The text is the source with marks for the headings, nothing lost or garbled.
    got = without_heading_marks(text.split("\r\n"), r"^[■◆] ")
    want = without_heading_marks(source.split("\n"), r"^#{1,3} ")
    check(got == want, "the guide in the archive is not the text of docs/user-guide.ja.md: "
          + next((f"line {i + 1}: {g[:80]!r} != {w[:80]!r}" for i, (g, w) in enumerate(zip(got, want)) if g != w),
                 f"{len(got)} lines against {len(want)}"))


def check_readme(readme):
    # The README points to the guide rather than carrying a copy of it.
    quick_start = readme.find("## Quick start")
    layout = readme.find("## Layout")
    guide = readme.find("## 使い方 (User guide)")
    check(0 <= quick_start < layout < guide, "README.md should show Quick start, Layout, then 使い方 (User guide)")
    section = readme[guide:].split("\n## ", 1)[0] if guide >= 0 else ""
    check("(docs/user-guide.ja.md)" in section, "README.md's user guide section does not link docs/user-guide.ja.md")
    check(README_START not in readme and "### これは何か" not in readme,
          "README.md still carries a copy of the guide")


def main():
    parser = argparse.ArgumentParser()
    for option in ("--archive", "--folder", "--start-library", "--apply-library", "--guide-source", "--readme"):
        parser.add_argument(option, required=True)
    args = parser.parse_args()
    source = read(args.guide_source).decode("utf-8")
    with zipfile.ZipFile(args.archive) as archive:
        check(archive.testzip() is None, "the archive has a damaged entry")
        check_entries(archive, args.folder, args.start_library, args.apply_library)
        guide_entry = f"{args.folder}/{GUIDE_NAME}"
        if guide_entry in archive.namelist():
            text = decode_guide(archive.read(guide_entry))
            if text is not None:
                check_names(text)
                check_same_as_source(text, source)
    check_readme(read(args.readme).decode("utf-8"))
    for failure in failures:
        print("FAIL:", failure)
    print(f"{len(failures)} failure(s)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
