#!/usr/bin/python3
"""Start-up time to first paint and peak memory of the real `test` and `Korvane`, as ratios to a Qt
window that shows one label (bench_bare_window, built beside them), measured round by round in the
same run on the offscreen platform and on an X server (Xvfb, the xcb platform).

Usage: bench/startup.py [BUILD_DIR] [ROUNDS]   (default build/release, 30 rounds)
Each round starts the baseline and both programs once, in turn; a ratio is a program's figure over
the baseline's of the same round. Printed: min / median / max of the ratios, and the medians in ms
and MiB. The first paint is the moment the first frame has been flushed to the platform, told by
bench_first_paint_probe, preloaded into each program alike (Qt's painting log would cost a line per
painted widget, and so charge a window for each control it has); the peak memory is the process's
VmHWM at that moment.
"""

import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def first_paint(argv, folder, env):
    env = dict(env, XDG_RUNTIME_DIR=folder)
    begin = time.perf_counter()
    process = subprocess.Popen(argv, cwd=folder, env=env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    try:
        for line in process.stderr:
            if line == "first frame flushed\n":
                elapsed = time.perf_counter() - begin
                with open(f"/proc/{process.pid}/status") as status:
                    peak_kib = next(int(l.split()[1]) for l in status if l.startswith("VmHWM:"))
                return elapsed, peak_kib
        raise RuntimeError(f"{argv[0]} ended before its first paint")
    finally:
        process.kill()
        process.wait()
        process.stderr.close()


def start_xvfb():
    """An X server on a free display, or None when Xvfb is not installed."""
    if not shutil.which("Xvfb"):
        return None, None
    read_fd, write_fd = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-noreset", "-nolisten", "tcp",
                               "-screen", "0", "1280x1024x24"], pass_fds=(write_fd,),
                              stdin=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_fd)
    with os.fdopen(read_fd) as pipe:
        number = pipe.readline().strip()
    return server, ":" + number


def measure(programs, folder, env, rounds):
    for argv in programs.values():  # warm the page cache and the font cache once
        first_paint(argv, folder, env)
    results = {name: [] for name in programs}
    for _ in range(rounds):
        for name, argv in programs.items():
            results[name].append(first_paint(argv, folder, env))
    return results


def report(platform, results, rounds):
    base = results["one label"]
    print(f"{platform}: {rounds} rounds; ratio to the one-label window, min / median / max")
    for name, runs in results.items():
        time_ratios = [t / b[0] for (t, _), b in zip(runs, base)]
        memory_ratios = [m / b[1] for (_, m), b in zip(runs, base)]
        t = statistics.median(r[0] for r in runs)
        m = statistics.median(r[1] for r in runs)
        print(f"  {name:10s} first paint {t * 1000:6.1f} ms  {min(time_ratios):.2f} / "
              f"{statistics.median(time_ratios):.2f} / {max(time_ratios):.2f}x   "
              f"peak memory {m / 1024:5.1f} MiB  {min(memory_ratios):.2f} / "
              f"{statistics.median(memory_ratios):.2f} / {max(memory_ratios):.2f}x")


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(REPO, "build", "release"))
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 30
    programs = {
        "one label": [os.path.join(build, "bench", "bench_bare_window")],
        "test": [os.path.join(build, "bin", "test")],
        "Korvane": [os.path.join(build, "bin", "Korvane")],
    }
    folder = tempfile.mkdtemp(prefix="kit-bench-")
    os.chmod(folder, 0o700)
    shutil.copy(os.path.join(REPO, "examples", "sample.tst"), os.path.join(folder, "test.tst"))
    base_env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    base_env["LD_PRELOAD"] = os.path.join(build, "bench", "libbench_first_paint_probe.so")
    server = None
    try:
        report("offscreen", measure(programs, folder, dict(base_env, QT_QPA_PLATFORM="offscreen"), rounds), rounds)
        server, display = start_xvfb()
        if server:
            env = dict(base_env, QT_QPA_PLATFORM="xcb", DISPLAY=display)
            report("xcb (Xvfb)", measure(programs, folder, env, rounds), rounds)
        else:
            print("xcb: Xvfb is not installed, not measured")
    finally:
        if server:
            server.terminate()
            server.wait()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
