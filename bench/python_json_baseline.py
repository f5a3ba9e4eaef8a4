#!/usr/bin/env python3
"""Python's own JSON reader and writer on a project file, as the yardstick for opening and
saving: json.load, and json.dump with indent=2 (the layout of a .harv file).

Usage: python3 bench/python_json_baseline.py FILE.harv [repeats]
Prints the best time of each in milliseconds.
"""
import io
import json
import sys
import time


def best(repeats, run):
    """Best wall time and best CPU time in ms (CPU time for a busy machine, as Google
    Benchmark's CPU column)."""
    walls, cpus = [], []
    for _ in range(repeats):
        start, cpu = time.perf_counter(), time.process_time()
        run()
        walls.append(time.perf_counter() - start)
        cpus.append(time.process_time() - cpu)
    return min(walls) * 1000, min(cpus) * 1000


def main():
    path = sys.argv[1]
    repeats = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    with open(path, "rb") as f:
        raw = f.read()

    def load():
        with open(path, encoding="utf-8") as f:
            return json.load(f)

    record = load()

    def dump():
        out = io.StringIO()
        json.dump(record, out, indent=2, ensure_ascii=False)
        return out.getvalue()

    print(f"{path}: {len(raw) / 1e6:.1f} MB, {len(record.get('elements', {}))} elements")
    for name, run in (("json.load", load), ("json.dump(indent=2)", dump)):
        wall, cpu = best(repeats, run)
        print(f"python {name:22} {wall:8.1f} ms wall {cpu:8.1f} ms CPU")


if __name__ == "__main__":
    main()
