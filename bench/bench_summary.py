#!/usr/bin/env python3
"""What scripts/bench.sh shows: a summary of fifteen lines, then the short
tables with a legend for each column, all read from the benchmarks' CSV files.

  bench_summary.py FOLDER CPU WHERE

FOLDER holds the CSV files; CPU is the processor's model; WHERE says on which
cores the benchmarks ran. A CSV file that is missing shows as n/a.
"""
import csv
import os
import sys
import textwrap

SIZES = {"1080p": ("1920", "1080"), "4K": ("3840", "2160")}  # the frame sizes of the milliseconds
SIZE = SIZES["1080p"]  # the frame size of the blends' and the loads' ratios
PLATFORMS = ("i386", "wine")
PIXEL_BYTES = 6  # Y, Cb and Cr of 16 bits
WIDTH = 110


def read(folder, name):
    path = os.path.join(folder, name)
    if not os.path.exists(path):
        return []
    with open(path, newline="") as f:
        return list(csv.DictReader(f))


def span(values, digits=2, unit="x"):
    """'1.23x' or '1.10-1.35x'; 'n/a' when there is nothing."""
    values = sorted(values)
    if not values:
        return "n/a"
    low, high = f"{values[0]:.{digits}f}", f"{values[-1]:.{digits}f}"
    return f"{low}{unit}" if low == high else f"{low}-{high}{unit}"


def legend(term, text):
    """A legend entry: the term, then its text wrapped under itself."""
    print(textwrap.fill(text, WIDTH, initial_indent=f"  {term:10}", subsequent_indent=" " * 12))


def note(text):
    print(textwrap.fill(text, WIDTH, initial_indent="  ", subsequent_indent="  "))


def size_name(size):
    return "x".join(size)


def kernels_by_size(rows):
    """{(width, height): {kernel: row}}, the stride equal to the width."""
    sizes = {}
    for r in rows:
        if r["stride"] == r["width"]:
            sizes.setdefault((r["width"], r["height"]), {})[r["kernel"]] = r
    return sizes


def frame_ms(row):
    return float(row["ns_per_pixel"]) * int(row["width"]) * int(row["height"]) / 1e6


# The per-frame kernels in groups, by the start of their names; the plain and SSE2 ones are left to the tables.
GROUPS = [
    ("snapshot", lambda k: k == "snapshot"),
    ("restores", lambda k: k.endswith("_restore") and not k.startswith(("plain_", "sse2_"))),
    ("blends", lambda k: k.startswith("white_")),
    ("mask previews", lambda k: k.startswith("mask_preview_")),
    ("outline", lambda k: k == "outline_preview"),
]


def group_cells(kernels, member):
    """The group's milliseconds at each size ('0.36-0.38 ms'), then its x memcpy at the last size."""
    cells = []
    for size in SIZES.values():
        rows = [r for k, r in kernels.get(size, {}).items() if member(k)]
        cells.append(span([frame_ms(r) for r in rows], unit=" ms"))
    return cells + [span([float(r["ratio_to_paired_memcpy"]) for r in rows])]


def blend_rows(rows, size=SIZE):
    return [r for r in rows if (r["width"], r["height"]) == size]


def load_ratio(rows, file_start, road):
    for r in rows:
        if r["file"].startswith(file_start) and r["road"] == road:
            return f"{float(r['ratio_to_read']):.2f}x"
    return "n/a"


def widest_level(rows):
    """The level of the first row: the blend program measures the widest level its CPU runs first."""
    return rows[0].get("level", "") if rows else ""


def worst_loads(rows):
    """{platform: (file, road)} of each platform's load the costliest over a plain read."""
    worst = {}
    for p, loads in rows.items():
        if loads:
            w = max(loads, key=lambda r: float(r["ratio_to_read"]))
            worst[p] = (w["file"], w["road"])
    return worst


def memcpy_by_both(kernels, blends, kernel="white_kept_blend_smooth", mask="smooth greys", blend="white kept"):
    """One blend's x memcpy in the per-frame table and in the blends' CSV, on each platform at each size, the
    blends' CSV at the widest level as the per-frame program runs it."""
    parts = []
    for p in PLATFORMS:
        for label, size in SIZES.items():
            k = kernels[p].get(size, {}).get(kernel)
            b = [r for r in blend_rows(blends[p], size) if r["mask"] == mask and r["blend"] == blend
                 and r.get("level", "") == widest_level(blends[p])]
            if k and b:
                parts.append(f"{p} {label} {float(k['ratio_to_paired_memcpy']):.2f}x and "
                             f"{float(b[0]['ratio_to_memcpy']):.2f}x")
    return ", ".join(parts) if parts else "n/a"


def main():
    folder, cpu, where = sys.argv[1], sys.argv[2], sys.argv[3]
    kernels = {p: kernels_by_size(read(folder, f"kernels-{p}.csv")) for p in PLATFORMS}
    blends = {p: read(folder, f"blends-{p}.csv") for p in PLATFORMS}
    loads = {p: read(folder, f"loads-{p}.csv") for p in PLATFORMS}
    builds = read(folder, "mask-build-i386.csv")

    def both(figure):
        return f"i386 {figure('i386')} | wine {figure('wine')}"

    def load_figures(file_start):
        return lambda p: f"{load_ratio(loads[p], file_start, 'reader')}, {load_ratio(loads[p], file_start, 'Velmora.auf')}"

    def blend_span(column, masks=None):
        # At the widest level; the rows at SSE2 forced are in the table.
        return lambda p: span([float(r[column]) for r in blend_rows(blends[p]) if (masks is None or r["mask"] in masks)
                               and r.get("level", "") == widest_level(blends[p])])

    widths = (13, 13, 11)
    summary = [
        f"CPU: {cpu}; {where}",
        "Per frame, each kernel over the whole frame: ms at 1080p and 4K, and x memcpy of the same frame at 4K",
        "  " + " " * 13 + " |".join("".join(f"{(f'{p} ' if i == 0 else '') + label:>{w}}"
                                             for i, (label, w) in enumerate(zip(("1080p", "4K", "x memcpy"), widths)))
                                     for p in PLATFORMS),
    ]
    for name, member in GROUPS:
        cells = [group_cells(kernels[p], member) for p in PLATFORMS]
        summary.append(f"  {name:13}" + " |".join("".join(f"{c:>{w}}" for c, w in zip(platform, widths))
                                                    for platform in cells))
    levels = " or ".join(sorted({widest_level(blends[p]) for p in PLATFORMS if blends[p]})) or "n/a"
    drawn = ["ellipse with grey rim", "rectangle mostly white", "rectangle mostly black"]
    blend_lines = [
        (f"Blends at {size_name(SIZE)} ({levels}) over their peer (its arithmetic on every pixel):",
         blend_span("ratio_to_peer")),
        ("  over the traffic floor (bytes moved, no arithmetic), smooth mask:",
         blend_span("ratio_to_floor", ["smooth greys"])),
        ("  over the traffic floor, drawn masks (ellipse, rectangles):", blend_span("ratio_to_floor", drawn)),
    ]
    label_width = max(len(label) for label, _ in blend_lines)
    summary += [f"{label:{label_width}} {both(figure)}" for label, figure in blend_lines]
    summary += [
        "Loads of 64 MiB, colour table cut short, over a plain read of the file (by the reader, through Velmora.auf):",
        f"  1 bit: {both(load_figures('1-bit 32768x16384'))};  RLE8 runs: {both(load_figures('RLE8'))}",
    ]
    # The costliest load of each platform, with the other's figure for the same file and road.
    worst = worst_loads(loads)
    keys = list(dict.fromkeys(worst.values()))
    if not keys:
        summary.append("  worst of all files: n/a")
    for file, road in keys:
        whose = "" if len(keys) == 1 else " on " + " and ".join(p for p in worst if worst[p] == (file, road))
        figures = both(lambda p: load_ratio(loads[p], file, road))
        summary.append(f"  worst of all files{whose}: {file} ({road}): {figures}")
    summary += [
        f"Every row: the CSV files in {folder} (README, Benchmarks); the rest: build/logs/bench.log",
    ]
    print("\n".join(summary))

    megabytes = {label: f"{int(w) * int(h) * PIXEL_BYTES / 1e6:.0f} MB" for label, (w, h) in SIZES.items()}
    print(f"\nPer-frame kernels, stride = width (every size and stride: kernels-i386.csv, kernels-wine.csv)")
    legend("ms", "the kernel's median time for one frame of 1920x1080 (1080p) or 3840x2160 (4K). Each kernel runs "
           "over the whole frame: the rectangle or the mask covers every pixel (the mask builds make a 1024x720 "
           "mask from a BMP file of the frame's size)")
    legend("x memcpy", "that time over the median of a memcpy of the same frame, the two timed in turn frame after "
           f"frame (each kernel has its own memcpy, so the memcpy row shows about 1.00). At 4K ({megabytes['4K']} a "
           f"frame) nothing stays in the cache. At 1080p ({megabytes['1080p']} a frame) a memcpy's frame and copy "
           "may fit a cache that a blend's frame, saved frame and mask do not, and x memcpy there hangs on how much "
           "of them stays in it from one memcpy to the next: on what ran between, and on what the other cores put "
           "in a cache they share")
    columns = " |".join("".join(f"{label + ' ms':>9}{'x memcpy':>9}" for label in SIZES) for p in PLATFORMS)
    print(f"  {'kernel (i386 | wine)':33}{columns}")
    names = list(kernels["i386"].get(SIZE, {})) or list(kernels["wine"].get(SIZE, {}))
    for name in names:
        cells = []
        for p in PLATFORMS:
            for i, size in enumerate(SIZES.values()):
                r = kernels[p].get(size, {}).get(name)
                ms, ratio = (f"{frame_ms(r):.3f}", f"{float(r['ratio_to_paired_memcpy']):.2f}") if r else ("n/a", "n/a")
                cells.append(f"{ms:>9}{ratio:>9}" + (" |" if i and p == "i386" else ""))
        print(f"  {name:33}{''.join(cells)}")

    print(f"\nMask blends at {size_name(SIZE)} against their peer and the traffic floor "
          "(all sizes: blends-i386.csv, blends-wine.csv)")
    legend("x peer", "over the peer: the same exact arithmetic on 16-bit lanes for every pixel, no look at the runs")
    legend("x floor", "over the traffic floor: frame, saved frame and mask read and the frame written, no "
           "arithmetic; below 1 only where the mask's black and white runs let the blend skip pixels")
    legend("level", "the blend, its peer and the floor at the widest level the CPU runs, and again at SSE2 forced")
    note("Each ratio is the median of the rounds' ratios, the blend, the peer, the floor and a memcpy timed in turn. "
         "The blends' times and x memcpy: the per-frame table (white_*). The CSV's own ratio_to_memcpy comes from a "
         "memcpy that follows the peer's and the floor's passes, which leave less of its frame and copy in the cache "
         "than one blend does, so it differs where those fit the cache (1080p). White kept over smooth greys, x "
         f"memcpy in the table and in the CSV: {memcpy_by_both(kernels, blends)}")
    rows = {p: blend_rows(blends[p]) for p in PLATFORMS}
    levels = list(dict.fromkeys(r.get("level", "") for p in PLATFORMS for r in rows[p]))
    cell = {(p, r["mask"], r["blend"], r.get("level", "")): r for p in PLATFORMS for r in rows[p]}

    def ratios(r):
        return f"{float(r['ratio_to_peer']):>8.2f}{float(r['ratio_to_floor']):>8.2f}" if r else f"{'n/a':>8}" * 2

    print(f"  {'':23} {'':14}" + " |".join("".join(f"{p + ' ' + level:>16}" for level in levels) for p in PLATFORMS))
    print(f"  {'mask':23} {'blend':14}" + " |".join(f"{'x peer':>8}{'x floor':>8}" * len(levels) for p in PLATFORMS))
    for mask, blend in dict.fromkeys((r["mask"], r["blend"]) for p in PLATFORMS for r in rows[p]):
        groups = ["".join(ratios(cell.get((p, mask, blend, level))) for level in levels) for p in PLATFORMS]
        print(f"  {mask:23} {blend:14}" + " |".join(groups))

    print("\nMask build from a held 24-bit file, Linux i386 (mask-build-i386.csv)")
    print("  whole: every pixel decoded and converted, then scaled; mask's size: only the rows and columns taken")
    print("  calls, pixels  host colour conversions and the pixels they convert; x whole: how many times faster")
    print(f"  {'picture':11} {'mask':10} {'road':12} {'calls':>8} {'pixels':>10} {'ms':>9} {'x whole':>8}")
    for r in builds:
        print(f"  {r['picture_width'] + 'x' + r['picture_height']:11} {r['mask_width'] + 'x' + r['mask_height']:10}"
              f" {r['road']:12} {r['host_calls']:>8} {r['pixels_converted']:>10} {float(r['median_ms']):>9.2f}"
              f" {float(r['ratio_to_whole']):>8.1f}")

    print("\nLoads of large files into a 640x360 mask (loads-i386.csv, loads-wine.csv)")
    print("  reader: the file read, its headers checked, the mask built; Velmora.auf: the start library in our")
    print("  host, ticking the bitmap check box on a slot that holds the file; x read: the load over a plain")
    print("  read of the same file into new memory, timed in turn with it (median of the rounds' ratios)")
    print(f"  {'file':48} {'road':12} {'MiB':>5} {'i386 ms':>8} {'x read':>7} {'wine ms':>8} {'x read':>7}")
    for i, r in enumerate(loads["i386"] or loads["wine"]):
        cells = []
        for p in PLATFORMS:
            w = loads[p][i] if i < len(loads[p]) else None
            cells += [f"{float(w['load_ms']):.1f}", f"{float(w['ratio_to_read']):.2f}"] if w else ["n/a", "n/a"]
        print(f"  {r['file']:48} {r['road']:12} {float(r['mib']):>5.0f} {cells[0]:>8} {cells[1]:>7} {cells[2]:>8}"
              f" {cells[3]:>7}")


if __name__ == "__main__":
    main()
