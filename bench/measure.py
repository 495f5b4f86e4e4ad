"""Measure listpi and fixedpi in each build mode against the C reference
program: instructions per run (cachegrind), wall time per run (hyperfine),
peak resident memory, executable size; then the cost of blanks before the
value. Prints the tables, checks the targets, and exits 1 if one is missed.

Run through bench/run, which installs the tools; it builds each preset
that it measures with script/build.
"""

import argparse
import concurrent.futures
import datetime
import json
import os
import platform
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

# The suite's reading of a process's peak memory.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
from programs import peak_memory_kib

PROGRAMS = ("listpi", "fixedpi")
# The build modes measured: the presets they are built with.
PRESETS = ("default", "shared", "static-pie")
# The C program's build that every ratio is taken against.
BASE = ("reference", "default")
# Every run gets the same small environment, so that instruction counts
# repeat from run to run.
ENVIRONMENT = {"PATH": "/usr/bin:/bin", "LC_ALL": "C"}
SCALING_MB = (10, 50, 100)
# Targets: instructions per run relative to the C program's default build.
# Most of the default build's excess is the loader binding, at start-up, each
# C library function that libf2c and the programs call, about four times as
# many as the C program calls. The default's target leaves room for the six
# that the programs call themselves, to hold the signals and to read through
# a stream of their own that lets them in, which take listpi to about 1.24
# of the C program and fixedpi to about 1.27.
TARGETS = {"default": 1.28, "static-pie": 0.55}


def executable(preset, name):
    sub = "bench" if name == "reference" else name
    return os.path.join("build", preset, sub, name)


def instructions(path, stdin_path):
    with open(stdin_path, "rb") as stdin:
        result = subprocess.run(
            ["valgrind", "--tool=cachegrind", "--cache-sim=no", "--cachegrind-out-file=/dev/null",
             path], stdin=stdin, capture_output=True, env=ENVIRONMENT, check=True)
    match = re.search(rb"I\s+refs:\s+([\d,]+)", result.stderr)
    if not match:
        sys.exit(f"cachegrind gave no count for {path}:\n{result.stderr.decode()}")
    return int(match.group(1).replace(b",", b""))


def peak_memory(path, megabytes=0):
    """Peak resident memory (VmHWM) of a run, in KiB, taken once the program
    has written its record and read the given megabytes of blanks, just
    before it gets its value. (The rusage of a child would also count the
    memory of the process that started it, up to its exec.)"""
    child = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                             env=ENVIRONMENT)
    child.stdout.readline()
    block = b" " * (1 << 20)
    for _ in range(megabytes):
        child.stdin.write(block)
    child.stdin.flush()
    # A pipe holds at most 64 KiB: once the write is done, the program has
    # read all but the last of it. Let it drain before sampling.
    time.sleep(0.05)
    peak = peak_memory_kib(child.pid)
    child.communicate(b"1\n")
    if child.returncode != 0:
        sys.exit(f"{path} ended with {child.returncode}")
    return peak


def wall_times(paths, stdin_path, runs):
    """Mean and standard deviation of the wall time per run, in ms."""
    with tempfile.NamedTemporaryFile(suffix=".json") as export:
        command = ["hyperfine", "--style=none", "--warmup=10", f"--runs={runs}",
                   f"--export-json={export.name}"]
        command += [f"{path} < {stdin_path} > /dev/null" for path in paths]
        # hyperfine warns that runs this short are near its resolution of
        # the shell's start-up, which it subtracts: shown only on failure.
        result = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                env=ENVIRONMENT, check=False)
        if result.returncode != 0:
            sys.exit(result.stderr.decode())
        results = json.load(export)["results"]
    return [(r["mean"] * 1000, r["stddev"] * 1000) for r in results]


def blanks_then_one(directory, megabytes):
    path = os.path.join(directory, f"blanks-{megabytes}MB")
    with open(path, "wb") as file:
        block = b" " * (1 << 20)
        for _ in range(megabytes):
            file.write(block)
        file.write(b"1\n")
    return path


def best_times(paths, stdin_path, repeats=5):
    """The shortest processor time (user and system) of a few runs of each
    program, in seconds, for the table: it moves with the machine's load
    less than wall time, but it moves. The programs take turns, after one
    run each to warm up."""
    best = [None] * len(paths)
    for round_ in range(repeats + 1):
        for i, path in enumerate(paths):
            with open(stdin_path, "rb") as stdin:
                child = subprocess.Popen([path], stdin=stdin, stdout=subprocess.DEVNULL,
                                         env=ENVIRONMENT)
                _, status, usage = os.wait4(child.pid, 0)
                child.returncode = os.waitstatus_to_exitcode(status)
            if child.returncode != 0:
                sys.exit(f"{path} ended with {child.returncode}")
            elapsed = usage.ru_utime + usage.ru_stime
            if round_ > 0:
                best[i] = elapsed if best[i] is None else min(best[i], elapsed)
    return best


def table(header, rows):
    lines = ["| " + " | ".join(header) + " |",
             "|" + "|".join("---:" if i else "---" for i in range(len(header))) + "|"]
    lines += ["| " + " | ".join(row) + " |" for row in rows]
    return "\n".join(lines)


def ratio(value, base):
    """VALUE as a multiple of BASE; none where BASE is nothing: hyperfine,
    which takes the shell's start-up off each run, can leave a run this
    short at no time at all on a busy machine."""
    return f"{value / base:.2f}×" if base > 0 else "—"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--runs", type=int, default=200, help="hyperfine runs per command")
    parser.add_argument("--markdown", metavar="FILE", help="also write the report here")
    args = parser.parse_args()

    for preset in PRESETS:
        subprocess.run(["script/build", preset], stdout=subprocess.DEVNULL, check=True)
    subjects = [(name, preset) for preset in PRESETS for name in PROGRAMS]
    subjects += [("reference", "default"), ("reference", "static-pie")]
    paths = {s: executable(s[1], s[0]) for s in subjects}

    with tempfile.TemporaryDirectory() as directory:
        one = os.path.join(directory, "one")
        with open(one, "wb") as file:
            file.write(b"1\n")

        counts = {s: instructions(paths[s], one) for s in subjects}
        # Wall times where the release has hyperfine; none are a target.
        times = None
        if shutil.which("hyperfine"):
            times = dict(zip(subjects, wall_times([paths[s] for s in subjects], one, args.runs)))
        memory = {s: statistics.median(peak_memory(paths[s]) for _ in range(5))
                  for s in subjects}
        sizes = {s: os.path.getsize(paths[s]) for s in subjects}

        names = (*PROGRAMS, "reference")
        blanks = {mb: blanks_then_one(directory, mb) for mb in SCALING_MB}
        with concurrent.futures.ThreadPoolExecutor() as pool:
            counted = {(name, mb): pool.submit(instructions, paths[(name, "default")], blanks[mb])
                       for name in names for mb in SCALING_MB}
        scaling = {}
        for mb in SCALING_MB:
            seconds = best_times([paths[(name, "default")] for name in names], blanks[mb])
            for name, elapsed in zip(names, seconds):
                scaling[(name, mb)] = (elapsed * 1000 / mb, counted[(name, mb)].result(),
                                       peak_memory(paths[(name, "default")], mb))

    rows = []
    for s in subjects:
        name, mode = s
        label = "C reference" if name == "reference" else name
        wall = ["—", "—"]
        if times:
            mean, stddev = times[s]
            wall = [f"{mean:.2f} ± {stddev:.2f}", ratio(mean, times[BASE][0])]
        rows.append([label, mode,
                     f"{counts[s]:,}", ratio(counts[s], counts[BASE]), *wall,
                     f"{memory[s]:,.0f}", ratio(memory[s], memory[BASE]),
                     f"{sizes[s]:,}", ratio(sizes[s], sizes[BASE])])
    per_run = table(["program", "build", "instructions", "×C", "wall ms", "×C",
                     "peak KiB", "×C", "size bytes", "×C"], rows)

    rows = []
    linear = True
    for name in (*PROGRAMS, "reference"):
        label = "C reference" if name == "reference" else name
        per_mb = [scaling[(name, mb)][0] for mb in SCALING_MB]
        counts_at = [scaling[(name, mb)][1] for mb in SCALING_MB]
        peaks = [scaling[(name, mb)][2] for mb in SCALING_MB]
        # Linear: each megabyte of the last 50 takes at most 1.1 times the
        # instructions that each of the 40 before did. The differences take
        # out the fixed cost of a run; a cost that grew with the square of
        # the input would give 2.5 times. Instructions, not times, which move
        # with the machine's load.
        steps = [(counts_at[i + 1] - counts_at[i]) / (SCALING_MB[i + 1] - SCALING_MB[i])
                 for i in range(len(SCALING_MB) - 1)]
        growth = steps[-1] / steps[0]
        linear &= growth <= 1.1
        rows.append([label] + [f"{t:.2f}" for t in per_mb] + [f"{step:,.0f}" for step in steps]
                    + [f"{growth:.2f}×"] + [f"{p:,}" for p in peaks])
    spans = [f"{a} to {b} MB" for a, b in zip(SCALING_MB, SCALING_MB[1:])]
    scale = table(["program (default build)"] + [f"CPU ms/MB at {mb} MB" for mb in SCALING_MB]
                  + [f"instructions/MB from {span}" for span in spans] + ["growth"]
                  + [f"peak KiB at {mb} MB" for mb in SCALING_MB], rows)

    verdicts = []
    missed = False
    for mode, limit in TARGETS.items():
        for name in PROGRAMS:
            value = counts[(name, mode)] / counts[BASE]
            met = value <= limit
            missed |= not met
            verdicts.append(f"- {name}, {mode} build: {value:.2f}× the C program's "
                            f"instructions (target at most {limit:.2f}×): "
                            f"{'met' if met else 'MISSED'}")
    verdicts.append(f"- blanks before the value: cost {'linear' if linear else 'NOT linear'} "
                    "(growth at most 1.1×)")
    missed |= not linear

    machine = (f"{datetime.date.today().isoformat()}, {platform.machine()}, "
               f"{os.cpu_count()} cores, {platform.platform()}")
    report = "\n\n".join([
        f"Measured on {machine}. Input 1. Ratios (×C) are to the C reference "
        "program's default build. Instructions by cachegrind; wall time by "
        "hyperfine, shell start-up subtracted"
        + ("" if times else " (this release has no hyperfine: none measured)")
        + "; peak memory is VmHWM while the program waits for its value.",
        per_run, scale, "Targets:\n\n" + "\n".join(verdicts)]) + "\n"
    print(report)
    if args.markdown:
        with open(args.markdown, "w", encoding="utf-8") as file:
            file.write(report)
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
