#!/usr/bin/env python3
"""Times commands in turns and prints their figures and ratios (not a test).

  timed_runs.py [--reported] [--before COMMAND] RUNS NAME=COMMAND...
                [--ratio NAME/NAME<=GOAL]...

Each COMMAND (a shell command line, its output thrown away unless it says
otherwise) runs once to warm the page cache, then RUNS times, the commands
taking turns in each round (in reverse order every other round) so that a
change in the machine's load falls on all alike. Prints, for each, the median
wall time with its minimum and maximum, the median user and system time and
the largest peak memory (RSS); for each --ratio the ratio of the medians of
the wall times, the ratios of the paired runs of the same round (median, min,
max), the ratio of the fastest runs (those the machine's load disturbed
least) and whether the goal, on the medians, is met. With --reported the time compared is the
one each command prints itself ("... 1.234 s ..." in its output: the work
alone, without the start of the process), the wall time is still shown.
--before names a command run ahead of every run, untimed (e.g. removing the
output of the run before, whose truncation would be timed otherwise).
Exits with a message when a command fails.
"""
import os
import re
import statistics
import subprocess
import sys
import time


PEAK = f"/tmp/timed_runs.{os.getpid()}"


def run(command, reported, before=None):
    if before is not None:
        subprocess.run(before, shell=True, check=True)
    # GNU time reports the command's own peak memory (a child of this
    # process would count the memory of the forked interpreter).
    start = time.perf_counter()
    child = subprocess.Popen(["/usr/bin/time", "-f", "%M", "-o", PEAK, "sh", "-c", command],
                             stdout=subprocess.PIPE if reported else subprocess.DEVNULL)
    output = child.stdout.read().decode() if reported else ""
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - start
    code = os.waitstatus_to_exitcode(status)
    if code != 0:
        sys.exit(f"timed_runs: '{command}' failed with status {code}")
    with open(PEAK) as peak:
        kilobytes = int(peak.read().split()[-1])
    os.unlink(PEAK)
    if reported:
        said = re.search(r"([0-9.]+) s\b", output)
        if said is None:
            sys.exit(f"timed_runs: '{command}' printed no time")
        return float(said.group(1)), usage.ru_utime, usage.ru_stime, kilobytes, wall
    return wall, usage.ru_utime, usage.ru_stime, kilobytes, wall


def main(argv):
    reported = argv[0] == "--reported"
    if reported:
        argv = argv[1:]
    before = None
    if argv[0] == "--before":
        before, argv = argv[1], argv[2:]
    runs = int(argv[0])
    commands, ratios = {}, []
    args = argv[1:]
    while args:
        arg = args.pop(0)
        if arg == "--ratio":
            ratios.append(args.pop(0))
        else:
            name, command = arg.split("=", 1)
            commands[name] = command
    names = list(commands)
    for name in names:
        run(commands[name], reported, before)
    found = {name: [] for name in names}
    for i in range(runs):
        for name in names if i % 2 == 0 else reversed(names):
            found[name].append(run(commands[name], reported, before))
    width = max(len(name) for name in names)
    what = "time the command reported" if reported else "wall time"
    print(f"median {what} of {runs} runs taking turns (min-max):")
    for name in names:
        walls = [r[0] for r in found[name]]
        whole = (f", wall {statistics.median(r[4] for r in found[name]):.3f} s" if reported
                 else "")
        print(f"  {name:{width}} {statistics.median(walls):8.3f} s "
              f"({min(walls):.3f}-{max(walls):.3f}){whole}, "
              f"user {statistics.median(r[1] for r in found[name]):.3f} s, "
              f"system {statistics.median(r[2] for r in found[name]):.3f} s, "
              f"peak {max(r[3] for r in found[name]):,} KiB")
    met = True
    for ratio in ratios:
        pair, goal = ratio.split("<=")
        a, b = pair.split("/")
        medians = statistics.median(r[0] for r in found[a]) / statistics.median(
            r[0] for r in found[b])
        paired = [x[0] / y[0] for x, y in zip(found[a], found[b])]
        ok = medians <= float(goal)
        met = met and ok
        fastest = min(r[0] for r in found[a]) / min(r[0] for r in found[b])
        print(f"  ratio {a} / {b}: {medians:.3f} (paired runs {statistics.median(paired):.3f}, "
              f"{min(paired):.3f}-{max(paired):.3f}; of the fastest runs {fastest:.3f}); "
              f"goal <= {goal}: {'met' if ok else 'NOT met'}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
