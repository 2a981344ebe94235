#!/usr/bin/python3
"""korvane-results on a folder of 1,000, 10,000 and 100,000 simulated reports, against reading the
same files with cat, measured in the same run and printed as ratios, best of three.

Usage: bench/results_speed.py [BUILD_DIR] [MOST]   (default build/release, 100000)
"""

import os
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def best(argv, **kwargs):
    times = []
    for _ in range(3):
        start = time.monotonic()
        subprocess.run(argv, check=True, stdout=subprocess.DEVNULL, **kwargs)
        times.append(time.monotonic() - start)
    return min(times)


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build/release"
    most = int(sys.argv[2]) if len(sys.argv) > 2 else 100000
    tool = os.path.join(build, "bin", "korvane-results")
    test = os.path.join(HERE, "..", "examples", "sample.tst")
    with tempfile.TemporaryDirectory() as folder:
        for count in (n for n in (1000, 10000, 100000) if n <= most):
            reports = os.path.join(folder, str(count))
            subprocess.run([sys.executable, os.path.join(HERE, "class_reports.py"), test, reports, str(count)],
                           check=True)
            files = sorted(os.path.join(reports, name) for name in os.listdir(reports))
            size = sum(os.path.getsize(f) for f in files)
            # cat over every file, started as few times as the argument list allows: the baseline.
            base = best(["xargs", "-0", "cat"], input=b"\0".join(f.encode() for f in files))
            results = best([tool, reports])
            print(f"{count:7d} reports ({size / 2**20:.1f} MiB): korvane-results {results:.3f} s, cat {base:.3f} s: "
                  f"{results / base:.2f}x; {results / count * 1e6:.1f} us a report")


if __name__ == "__main__":
    main()
