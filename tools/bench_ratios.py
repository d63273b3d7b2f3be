#!/usr/bin/env python3
"""Runs the hot-path benchmarks and prints each figure as a ratio to its baseline in the same run.

Usage: tools/bench_ratios.py [BENCH_DIR]   (default build/release/bench)

Each row names a benchmark program, the measured row, its baseline row and a goal. "time" rows
give the measured time over the baseline's (lower is better, goal is a ceiling); "speed" rows give
the baseline's time over the measured one (higher is better, goal is a floor). Medians of five
repetitions, wall time. Exits 1 when a row misses its goal or a row is missing.
"""
import json
import os
import subprocess
import sys

HEAP = "bench_runtime_heap"
ROWS = [
    # (label, program, measured, baseline, kind, goal)
    ("heap, 16 B batches, one thread", HEAP, "ZefAlloc+ZefFree/small/16", "malloc+free/small (baseline)/16", "time", 1.0),
    ("heap, 64 B batches, one thread", HEAP, "ZefAlloc+ZefFree/small/64", "malloc+free/small (baseline)/64", "time", 1.0),
    ("heap, alloc/free pair, 16 B", HEAP, "ZefAlloc+ZefFree/pair/16", "malloc+free/pair (baseline)/16", "time", 1.5),
    ("heap, alloc/free pair, 64 B", HEAP, "ZefAlloc+ZefFree/pair/64", "malloc+free/pair (baseline)/64", "time", 1.5),
    ("heap, pair, second thread alive", HEAP, "ZefAlloc+ZefFree/pair, thread alive/64",
     "malloc+free/pair, thread alive (baseline)/64", "time", 1.5),
    ("heap, 64 B batches, two threads", HEAP, "ZefAlloc+ZefFree/small, two threads/64/threads:2",
     "malloc+free/small, two threads (baseline)/64/threads:2", "time", 2.0),
    ("heap, mix, two threads", HEAP, "ZefAlloc+ZefFree/mix, two threads/threads:2",
     "malloc+free/mix, two threads (baseline)/threads:2", "time", 2.0),
    ("object file load vs memcpy", "bench_runtime_objectfile", "BM_LoadFromMemory", "BM_MemcpySameBytes", "speed", 0.3),
    ("XML archive load vs two expat parses", "bench_runtime_xml", "BM_XmlArchiveLoad", "BM_RawExpatParse/2", "speed", 0.8),
    ("loading phase, vsync on, vs bare work", "bench_flow_startup", "BM_LoadingPhase/1/real_time",
     "LoadingPhase without screen (baseline)/-1/real_time", "time", 1.5),
]


def medians(program):
    out = subprocess.run(
        [program, "--benchmark_repetitions=5", "--benchmark_report_aggregates_only=true", "--benchmark_format=json"],
        check=True, capture_output=True, text=True).stdout
    result = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("aggregate_name") == "median":
            result[b["run_name"]] = float(b["real_time"])
    return result


def main():
    bench_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join("build", "release", "bench")
    figures = {}
    ok = True
    print(f"{'hot path':42} {'ratio':>7}  {'goal':>8}")
    for label, program, measured, baseline, kind, goal in ROWS:
        if program not in figures:
            figures[program] = medians(os.path.join(bench_dir, program))
        m = figures[program].get(measured)
        b = figures[program].get(baseline)
        if m is None or b is None or m <= 0 or b <= 0:
            print(f"{label:42} {'missing':>7}")
            ok = False
            continue
        ratio = m / b if kind == "time" else b / m
        met = ratio <= goal if kind == "time" else ratio >= goal
        ok = ok and met
        bound = f"<= {goal:.1f}x" if kind == "time" else f">= {goal:.1f}x"
        print(f"{label:42} {ratio:6.2f}x  {bound:>8}  {'met' if met else 'MISSED'}")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
