#!/usr/bin/env python3
"""Joins the micro benchmarks' JSON and corvane-bench's figure lines into one list of figures:
prints them as "name: value unit" and writes them as JSON.

    bench-collect.py MICRO.json E2E.txt OUT.json
"""
import json
import re
import sys


def snake(name):
    return re.sub(r"(?<!^)(?=[A-Z])", "_", name).lower()


def micro_figures(path):
    with open(path) as f:
        data = json.load(f)
    figures = []
    by_name = {}
    for b in data.get("benchmarks", []):
        if b.get("error_occurred"):
            continue
        # Repeated benchmarks: take the median of the repetitions.
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
            continue
        if b.get("run_type") == "iteration" and b.get("repetitions", 1) > 1:
            continue
        parts = b["run_name"].split("/")
        base = snake(parts[0][3:] if parts[0].startswith("BM_") else parts[0])
        args = [p for p in parts[1:] if p.isdigit()]
        name = "_".join([base] + args)
        unit = b.get("time_unit", "ns")
        figures.append((name + "_" + unit, b["real_time"], unit))
        by_name[name] = b
        for key in sorted(k for k in b if k.startswith("median_ns_")):
            figures.append((name + "_" + key[len("median_ns_"):] + "_median_ns", b[key], "ns"))
        if "median_100k_over_1" in b:
            figures.append((name + "_100k_over_1", b["median_100k_over_1"], ""))
        if "ns_per_byte" in b:
            figures.append((name + "_ns_per_byte", b["ns_per_byte"], "ns"))
    data_context = data.get("context", {})
    report = by_name.get("write_report_100000")
    if report:
        scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[report.get("time_unit", "ns")]
        figures.append(("write_report_100k_s", report["real_time"] * scale, "s"))
    return figures, data_context


def e2e_figures(path):
    figures = []
    with open(path) as f:
        for line in f:
            m = re.match(r"^([A-Za-z0-9_]+): (\S+)(?: (.*))?$", line.rstrip("\n"))
            if not m:
                continue
            name, value, unit = m.group(1), m.group(2), m.group(3) or ""
            try:
                figures.append((name, float(value), unit))
            except ValueError:
                figures.append((name, None, (value + " " + unit).strip()))
    return figures


def main():
    micro, context = micro_figures(sys.argv[1])
    e2e = e2e_figures(sys.argv[2])
    out = {"machine": {"cores": context.get("num_cpus"), "mhz": context.get("mhz_per_cpu")},
           "figures": {}}
    for name, value, unit in micro + e2e:
        if value is None:
            print("%s: %s" % (name, unit))
            out["figures"][name] = {"value": None, "note": unit}
        else:
            print(("%s: %.6g %s" % (name, value, unit)).rstrip())
            out["figures"][name] = {"value": value, "unit": unit}
    with open(sys.argv[3], "w") as f:
        json.dump(out, f, indent=2)
        f.write("\n")


if __name__ == "__main__":
    main()
