#!/usr/bin/python3
"""Starts Orca for a test: its debug file line-buffered, so that the test can read what Orca speaks
while it runs (Orca opens the file with Python's default block buffering, and its SPEECH OUTPUT lines
would reach the file only in 8 KiB pieces), and without its refusal to start beside another Orca of
the same user, which here runs on another bus (a person's own, or another test's).

Usage: orca_line_buffered.py ORCA-ARGUMENTS... (with --debug-file FILE among them)
"""

import builtins
import runpy
import sys

debug_file = sys.argv[sys.argv.index("--debug-file") + 1]
real_open = builtins.open


def open_line_buffered(file, mode="r", *args, **kwargs):
    if file == debug_file and "w" in mode and not args and "buffering" not in kwargs:
        return real_open(file, mode, buffering=1, **kwargs)
    return real_open(file, mode, *args, **kwargs)


builtins.open = open_line_buffered
sys.argv[0] = "/usr/bin/orca"
main = runpy.run_path("/usr/bin/orca", run_name="orca_for_a_test")["main"]
main.__globals__["otherOrcas"] = lambda: []
sys.exit(main())
