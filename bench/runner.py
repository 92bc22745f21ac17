"""Runs programs under `measure`, and sums up their runs."""

import os
import statistics
import subprocess
from dataclasses import dataclass

ROUNDS = 5
PIPE_READ = 1 << 20  # what a reader of the pipe asks for at a time


@dataclass
class Cost:
    wall: float  # seconds
    cpu: float  # seconds
    memory: float  # MiB at the peak


class Runner:
    def __init__(self, build, home, ca):
        self._build, self._report = build, home / "report"
        (home / ".wexarc").touch()  # or the search would go on to the real account's
        self.environment = {"PATH": os.environ["PATH"], "HOME": home, "SSL_CERT_FILE": ca}

    def wexa(self, *arguments):
        return [self._build / "wexa", "--silent", "--fail", *map(str, arguments)]

    def floor(self, name, *arguments):
        return [self._build / "bench" / f"floor_{name}", *map(str, arguments)]

    def cost(self, command, times=1, status=0, pipe=False):
        """The mean of `times` runs, with the output thrown away: at /dev/null, or read from a pipe."""
        measure = [self._build / "bench" / "measure", self._report, str(times)]
        output = subprocess.PIPE if pipe else subprocess.DEVNULL
        with subprocess.Popen(measure + command, env=self.environment, stdout=output) as process:
            while pipe and os.read(process.stdout.fileno(), PIPE_READ):
                pass
        if process.returncode != 0:
            raise subprocess.CalledProcessError(process.returncode, command)
        ended_with, wall, cpu, kib = self._report.read_text().split()
        if int(ended_with) != status:
            raise subprocess.CalledProcessError(int(ended_with), command)
        return Cost(float(wall), float(cpu), int(kib) / 1024)

    def compare(self, *commands, times=1, pipe=False):
        """Takes turns, so that all meet the same noise. Gives median times and the highest memory."""
        rounds = [[self.cost(command, times, pipe=pipe) for command in commands] for _ in range(ROUNDS)]
        return [
            Cost(
                statistics.median(run.wall for run in runs),
                statistics.median(run.cpu for run in runs),
                max(run.memory for run in runs),
            )
            for runs in zip(*rounds)
        ]

    def verify(self, command, digest, expected):
        """Checks a command's output; `digest` is given the stream."""
        with subprocess.Popen(command, env=self.environment, stdout=subprocess.PIPE) as process:
            found = digest(process.stdout)
        if process.returncode != 0:
            raise subprocess.CalledProcessError(process.returncode, command)
        if found != expected:
            raise RuntimeError(f"the wrong bytes came from {command}")
