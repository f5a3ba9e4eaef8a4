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
    times = []
    for _ in range(repeats):
        start = time.perf_counter()
        run()
        times.append(time.perf_counter() - start)
    return min(times) * 1000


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
    print(f"python json.load             {best(repeats, load):8.1f} ms")
    print(f"python json.dump(indent=2)   {best(repeats, dump):8.1f} ms")


if __name__ == "__main__":
    main()
