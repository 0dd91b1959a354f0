#!/usr/bin/env python3
"""What scripts/bench.sh shows: a summary of ten lines at most, then the short
tables with a legend for each column, all read from the benchmarks' CSV files.

  bench_summary.py FOLDER CPU WHERE

FOLDER holds the CSV files; CPU is the processor's model; WHERE says on which
cores the benchmarks ran. A CSV file that is missing shows as n/a.
"""
import csv
import os
import sys

SIZE = ("1920", "1080")  # the frame size the summary and the short tables show


def read(folder, name):
    path = os.path.join(folder, name)
    if not os.path.exists(path):
        return []
    with open(path, newline="") as f:
        return list(csv.DictReader(f))


def span(values, digits=2):
    """'1.23x' or '1.10-1.35x'; 'n/a' when there is nothing."""
    values = sorted(values)
    if not values:
        return "n/a"
    low, high = f"{values[0]:.{digits}f}", f"{values[-1]:.{digits}f}"
    return f"{low}x" if low == high else f"{low}-{high}x"


def kernels_at_size(rows):
    return {r["kernel"]: r for r in rows if (r["width"], r["height"]) == SIZE and r["stride"] == r["width"]}


# The per-frame kernels in groups, by the start of their names; the plain and SSE2 ones are left to the tables.
GROUPS = [
    ("snapshot", lambda k: k == "snapshot"),
    ("restores", lambda k: k.endswith("_restore") and not k.startswith(("plain_", "sse2_"))),
    ("blends", lambda k: k.startswith("white_")),
    ("mask previews", lambda k: k.startswith("mask_preview_")),
    ("outline", lambda k: k == "outline_preview"),
]


def group_ratios(kernels):
    parts = []
    for name, member in GROUPS:
        ratios = [float(r["ratio_to_paired_memcpy"]) for k, r in kernels.items() if member(k)]
        parts.append(f"{name} {span(ratios)}")
    return ", ".join(parts)


def blend_rows(rows):
    return [r for r in rows if (r["width"], r["height"]) == SIZE]


def load_ratio(rows, file_start, road):
    for r in rows:
        if r["file"].startswith(file_start) and r["road"] == road:
            return f"{float(r['ratio_to_read']):.2f}x"
    return "n/a"


def worst_load(rows):
    worst = max(rows, key=lambda r: float(r["ratio_to_read"]), default=None)
    return f"{float(worst['ratio_to_read']):.2f}x ({worst['file']}, {worst['road']})" if worst else "n/a"


def main():
    folder, cpu, where = sys.argv[1], sys.argv[2], sys.argv[3]
    kernels = {p: kernels_at_size(read(folder, f"kernels-{p}.csv")) for p in ("i386", "wine")}
    blends = {p: blend_rows(read(folder, f"blends-{p}.csv")) for p in ("i386", "wine")}
    loads = {p: read(folder, f"loads-{p}.csv") for p in ("i386", "wine")}
    builds = read(folder, "mask-build-i386.csv")

    def both(figure):
        return f"i386 {figure('i386')} | wine {figure('wine')}"

    def load_figures(file_start):
        return lambda p: f"{load_ratio(loads[p], file_start, 'reader')}, {load_ratio(loads[p], file_start, 'Velmora.auf')}"

    def blend_span(column, mask=None):
        # At the widest level; the rows at SSE2 forced are in the table.
        return lambda p: span([float(r[column]) for r in blends[p] if (mask is None or r["mask"] in mask)
                               and r.get("level", "") == (blends[p][0].get("level", "") if blends[p] else "")])

    size = "x".join(SIZE)
    summary = [
        f"CPU: {cpu}; {where}",
        f"Per frame at {size}, over a memcpy of the same frame timed beside each kernel:",
        f"  i386: {group_ratios(kernels['i386'])}",
        f"  wine: {group_ratios(kernels['wine'])}",
        f"Blends over their peer (its arithmetic on every pixel): {both(blend_span('ratio_to_peer'))}",
        "Blends over the traffic floor (their bytes moved, no arithmetic), smooth mask: "
        + both(blend_span("ratio_to_floor", ["smooth greys"])) + "; drawn (ellipse, rectangles): "
        + both(blend_span("ratio_to_floor", ["ellipse with grey rim", "rectangle mostly white",
                                              "rectangle mostly black"])),
        "Loads over a plain read of the file (by the reader, through Velmora.auf):",
        "  64 MiB, 1 bit, colour table cut short: " + both(load_figures("1-bit 32768x16384")),
        "  64 MiB of RLE8 runs, table cut short:  " + both(load_figures("RLE8")),
        "  the worst file: " + both(lambda p: worst_load(loads[p])),
        f"Every row: the CSV files in {folder} (README, Benchmarks); the rest: build/logs/bench.log",
    ]
    print("\n".join(summary))

    print(f"\nPer-frame kernels at {size}, stride = width (all sizes and strides: kernels-i386.csv, kernels-wine.csv)")
    print("  ns/px     the kernel's median time for one frame, over the frame's pixels")
    print("  x memcpy  that time over the median of a memcpy of the same frame, timed alternately with the kernel")
    print("            (each kernel has its own memcpy, so the memcpy row itself shows about 1.00)")
    print(f"  {'kernel':34} {'i386 ns/px':>10} {'x memcpy':>9} {'wine ns/px':>11} {'x memcpy':>9}")
    names = list(kernels["i386"]) or list(kernels["wine"])
    for name in names:
        cells = []
        for p in ("i386", "wine"):
            r = kernels[p].get(name)
            cells.append((f"{float(r['ns_per_pixel']):.4f}", f"{float(r['ratio_to_paired_memcpy']):.3f}") if r
                         else ("n/a", "n/a"))
        print(f"  {name:34} {cells[0][0]:>10} {cells[0][1]:>9} {cells[1][0]:>11} {cells[1][1]:>9}")

    print(f"\nMask blends at {size} (all sizes: blends-i386.csv, blends-wine.csv), each ratio the median of the "
          "rounds' ratios")
    print("  x peer    over the peer: the same exact arithmetic on 16-bit lanes for every pixel, no look at the runs")
    print("  x floor   over the traffic floor: frame, saved frame and mask read and the frame written, no arithmetic;")
    print("            below 1 only where the mask's black and white runs let the blend skip pixels")
    print("  x memcpy  over a memcpy of the frame in the same round")
    print(f"  {'mask':23} {'blend':14} {'level':5} {'i386 ns/px':>10} {'x peer':>7} {'x floor':>8} {'x memcpy':>9}"
          f" {'wine ns/px':>11} {'x peer':>7} {'x floor':>8} {'x memcpy':>9}")
    for i, r in enumerate(blends["i386"] or blends["wine"]):
        cells = []
        for p in ("i386", "wine"):
            w = blends[p][i] if i < len(blends[p]) else None
            cells += ([f"{float(w['ns_per_pixel']):.3f}", f"{float(w['ratio_to_peer']):.2f}",
                       f"{float(w['ratio_to_floor']):.2f}", f"{float(w['ratio_to_memcpy']):.2f}"] if w
                      else ["n/a"] * 4)
        print(f"  {r['mask']:23} {r['blend']:14} {r.get('level', ''):5} {cells[0]:>10} {cells[1]:>7} {cells[2]:>8} {cells[3]:>9}"
              f" {cells[4]:>11} {cells[5]:>7} {cells[6]:>8} {cells[7]:>9}")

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
        for p in ("i386", "wine"):
            w = loads[p][i] if i < len(loads[p]) else None
            cells += [f"{float(w['load_ms']):.1f}", f"{float(w['ratio_to_read']):.2f}"] if w else ["n/a", "n/a"]
        print(f"  {r['file']:48} {r['road']:12} {float(r['mib']):>5.0f} {cells[0]:>8} {cells[1]:>7} {cells[2]:>8}"
              f" {cells[3]:>7}")


if __name__ == "__main__":
    main()
