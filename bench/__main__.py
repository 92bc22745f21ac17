"""Times the command against the floors, and prints a Markdown table. scripts/bench runs this."""

import argparse
from pathlib import Path

from checks import CHECKS
from runner import Runner
from stage import Stage
from workloads import WORKLOADS

MEMORY_LIMIT = 12  # MiB
HEADING = "| workload | wall ms | floor's | CPU ms | floor's | peak MiB | ratio | target |\n|---|--:|--:|--:|--:|--:|--:|--:|"


def marked(text, good):
    return text if good else f"{text} (missed)"


def milliseconds(seconds):
    return f"{seconds * 1e3:.{2 if seconds < 0.01 else 0}f}"


def row(workload, stage, run):
    race = workload.prepare(stage, run)
    for command in race.command, race.floor:  # which warms the caches too
        run.verify(command, race.digest, race.expected)
    pipe = race.into == "pipe"
    ours, floor = run.compare(race.timed_command(), race.floor, times=race.times, pipe=pipe)
    ratio = ours.wall / floor.wall
    cells = [
        workload.title,
        *map(milliseconds, (ours.wall, floor.wall, ours.cpu, floor.cpu)),
        marked(f"{ours.memory:.1f}", ours.memory <= MEMORY_LIMIT),
        f"{ratio:.2f}",
        marked(str(workload.target), ratio <= workload.target) if workload.target else "",
    ]
    return f"| {' | '.join(cells)} |"


def parse_arguments():
    known = [*WORKLOADS, *CHECKS]
    parser = argparse.ArgumentParser(prog="scripts/bench")
    parser.add_argument("--build", type=Path, required=True, help=argparse.SUPPRESS)
    parser.add_argument("names", nargs="*", default=known, metavar="NAME", help=f"by default all of: {' '.join(known)}")
    arguments = parser.parse_args()
    if unknown := [name for name in arguments.names if name not in known]:
        parser.error(f"no such workload: {' '.join(unknown)}; there are: {' '.join(known)}")
    return arguments.build.resolve(), arguments.names


def main():
    build, names = parse_arguments()
    with Stage() as stage:
        run = Runner(build, stage.home, stage.authority.cert)
        if chosen := [WORKLOADS[name] for name in names if name in WORKLOADS]:
            print(HEADING)
            for workload in chosen:
                print(row(workload, stage, run))
            print()
        for check in (CHECKS[name] for name in names if name in CHECKS):
            for text, good in check(stage, run):
                print("-", marked(text, good))


main()
