#!/usr/bin/python3
"""Peak memory of korvane-convert on a 30,000-question test in each format, less that of a run on a
test of two questions measured in the same run, as a ratio to the input's size (and to the input and
the output together, as the output is held whole before it is written).

Usage: bench/convert_memory.py [BUILD_DIR] [QUESTIONS]   (default build/release, 30000)
"""

import os
import subprocess
import sys
import tempfile


def peak_of(tool, args):
    """Peak resident memory (KiB) of one run of the tool, read from its own wait status."""
    process = subprocess.Popen([tool, *args], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(process.pid, 0)
    process.returncode = os.waitstatus_to_exitcode(status)
    errors = process.stderr.read().decode()
    process.stderr.close()
    if process.returncode != 0:
        sys.exit(f"korvane-convert {' '.join(args)} failed: {errors}")
    return usage.ru_maxrss


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build/release"
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 30000
    tool = os.path.join(build, "bin", "korvane-convert")
    with tempfile.TemporaryDirectory() as folder:
        def at(name):
            return os.path.join(folder, name)
        # Written as it is made: a child's peak counts this process's size at the moment it starts.
        def question(k):
            return (f"? Вопрос {k}: какой город — столица, «и почему»?\n+ Москва\n- Санкт-Петербург\n"
                    "- Казань\n- Новосибирск, & другие\n\n")
        for name, questions in (("test.txt", count), ("small.txt", 2)):
            with open(at(name), "w", encoding="utf-8") as f:
                f.write("ask 1\n\n")
                for k in range(1, questions + 1):
                    f.write(question(k))
        formats = ["txt", "gift", "xml", "csv"]
        for name in formats[1:]:
            peak_of(tool, [at("test.txt"), at(f"test.{name}")])
        base = max(peak_of(tool, [at("small.txt"), at(f"small.{name}")]) for name in formats[1:])
        print(f"baseline: a two-question run peaks at {base / 1024:.1f} MiB")
        for source in formats:
            for target in formats:
                if source == target:
                    continue
                out = at(f"out.{target}")
                peak = peak_of(tool, [at(f"test.{source}"), out])
                size_in = os.path.getsize(at(f"test.{source}"))
                size_out = os.path.getsize(out)
                extra = (peak - base) * 1024
                print(f"{count} questions, {source:>4} -> {target:<4}: {extra / size_in:4.1f}x the input "
                      f"({size_in / 2**20:.1f} MiB), {extra / (size_in + size_out):4.1f}x input and output")


if __name__ == "__main__":
    main()
