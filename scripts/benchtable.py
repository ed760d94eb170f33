#!/usr/bin/env python3
"""Prints the ratio table of scripts/bench from Google Benchmark JSON files.

usage: benchtable.py RATIOS FILE.json...

Each line of RATIOS (blank lines and # comments aside) names one comparison:

    speed|cost  GOAL  OURS  REFERENCE  TEXT...

GOAL is a ratio, or - for a comparison shown without a goal.

OURS and REFERENCE are benchmark names, or name prefixes ending in '/': a prefix pairs every
run of OURS with the run of REFERENCE that has the same arguments after it. 'speed' prints
our throughput over the reference's and is met at GOAL or above; 'cost' prints our time per
item over the reference's and is met at GOAL or below. Throughput is items per second, else
bytes per second, else runs per second, each from the median of the repeated runs.
"""

import json
import os
import sys


def load_medians(paths):
    """Median throughput by run name, and the context of the first file."""
    medians, context = {}, None
    for path in paths:
        # A program none of whose benchmarks the filter names writes an empty file.
        if os.path.getsize(path) == 0:
            continue
        with open(path, encoding="utf-8") as f:
            data = json.load(f)
        context = context or data.get("context", {})
        for b in data.get("benchmarks", []):
            if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
                continue
            name = b.get("run_name", b["name"])
            for key in ("items_per_second", "bytes_per_second"):
                if key in b:
                    medians[name] = b[key]
                    break
            else:
                seconds = b["real_time"] * {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[
                    b.get("time_unit", "ns")]
                medians[name] = 1.0 / seconds if seconds > 0 else 0.0
    return medians, context or {}


def pairs(ours, reference, medians):
    """(arguments, ours, reference) for every run of ours that has its reference."""
    if not ours.endswith("/"):
        if ours in medians and reference in medians:
            yield "", medians[ours], medians[reference]
        return
    for name in sorted(medians):
        if name.startswith(ours):
            args = name[len(ours):]
            if reference + args in medians:
                yield args, medians[name], medians[reference + args]


def cpu_model():
    try:
        with open("/proc/cpuinfo", encoding="utf-8") as f:
            for line in f:
                if line.startswith("model name"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return "unknown CPU"


def rate(value):
    for unit, scale in (("G", 1e9), ("M", 1e6), ("k", 1e3)):
        if value >= scale:
            return f"{value / scale:.2f}{unit}/s"
    return f"{value:.1f}/s"


def main(argv):
    if len(argv) < 3:
        sys.stderr.write(__doc__)
        return 2
    medians, context = load_medians(argv[2:])
    rows, missing = [], []
    with open(argv[1], encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            fields = line.split(None, 4)
            if len(fields) < 5 or fields[0] not in ("speed", "cost"):
                sys.stderr.write(f"{argv[1]}:{number}: expected speed|cost GOAL OURS REF TEXT\n")
                return 2
            kind, goal, ours, reference, text = fields
            goal = None if goal == "-" else float(goal)
            found = False
            for args, our_rate, ref_rate in pairs(ours, reference, medians):
                found = True
                if our_rate <= 0 or ref_rate <= 0:
                    continue
                ratio = our_rate / ref_rate if kind == "speed" else ref_rate / our_rate
                if goal is None:
                    target, result = "-", "-"
                else:
                    met = ratio >= goal if kind == "speed" else ratio <= goal
                    target = ("≥" if kind == "speed" else "≤") + f"{goal:g}x"
                    result = "met" if met else "MISSED"
                rows.append((text, args.strip("/") or "-", rate(our_rate), rate(ref_rate),
                             f"{ratio:.2f}x", target, result))
            if not found:
                missing.append(f"{ours} / {reference}")

    print(f"Benchmarks on {cpu_model()}, {os.cpu_count()} cores, {context.get('date', '')}")
    print("speed: our throughput / the reference's; cost: our time per item / the reference's")
    heading = ("comparison", "case", "ours", "reference", "ratio", "goal", "result")
    widths = [max(len(str(r[i])) for r in rows + [heading]) for i in range(len(heading))]
    for row in [heading, tuple("-" * w for w in widths)] + rows:
        print("  ".join(str(c).ljust(w) for c, w in zip(row, widths)).rstrip())
    for m in missing:
        print(f"(not measured: {m})")
    goals = [r for r in rows if r[6] != "-"]
    shortfalls = [r for r in goals if r[6] == "MISSED"]
    print(f"{len(shortfalls)} of {len(goals)} goals missed")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
