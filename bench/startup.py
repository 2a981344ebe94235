#!/usr/bin/python3
"""Start-up time to first paint and peak memory of the real `test` and `Korvane`, paired round by
round with a bare Qt window built beside them, all on the offscreen platform.

Usage: bench/startup.py [BUILD_DIR] [ROUNDS]   (default build/release, 30 rounds)
Ratios are given to the bare window and to the same window drawing one line of text, which loads
the font system as every window that shows text must.
The first paint is Qt's own "Flushing top level" line of the qt.widgets.painting log; the peak memory
is the process's VmHWM at that moment.
"""

import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def first_paint(argv, folder):
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", QT_LOGGING_RULES="qt.widgets.painting=true",
               QT_MESSAGE_PATTERN="%{category} %{message}", XDG_RUNTIME_DIR=folder)
    begin = time.perf_counter()
    process = subprocess.Popen(argv, cwd=folder, env=env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    try:
        for line in process.stderr:
            if "Flushing top level" in line:
                elapsed = time.perf_counter() - begin
                with open(f"/proc/{process.pid}/status") as status:
                    peak_kib = next(int(l.split()[1]) for l in status if l.startswith("VmHWM:"))
                return elapsed, peak_kib
        raise RuntimeError(f"{argv[0]} ended before its first paint")
    finally:
        process.kill()
        process.wait()
        process.stderr.close()


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(REPO, "build", "release"))
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 30
    bare = os.path.join(build, "bench", "bench_bare_window")
    programs = {
        "bare window": [bare],
        "bare + text": [bare, "text"],
        "test": [os.path.join(build, "bin", "test")],
        "Korvane": [os.path.join(build, "bin", "Korvane")],
    }
    folder = tempfile.mkdtemp(prefix="kit-bench-")
    os.chmod(folder, 0o700)
    shutil.copy(os.path.join(REPO, "examples", "sample.tst"), os.path.join(folder, "test.tst"))
    results = {name: ([], []) for name in programs}
    try:
        for name, argv in programs.items():  # warm the page cache once
            first_paint(argv, folder)
        for _ in range(rounds):
            for name, argv in programs.items():
                seconds, kib = first_paint(argv, folder)
                results[name][0].append(seconds)
                results[name][1].append(kib)
    finally:
        shutil.rmtree(folder, ignore_errors=True)

    def median(name, i):
        return statistics.median(results[name][i])

    print(f"{rounds} paired rounds, offscreen platform, medians; ratios to the bare window / to bare + text")
    for name in results:
        t, m = median(name, 0), median(name, 1)
        print(f"{name:12s} first paint {t * 1000:6.1f} ms ({t / median('bare window', 0):.2f}x / "
              f"{t / median('bare + text', 0):.2f}x)   peak memory {m / 1024:5.1f} MiB "
              f"({m / median('bare window', 1):.2f}x / {m / median('bare + text', 1):.2f}x)")


if __name__ == "__main__":
    main()
