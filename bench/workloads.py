"""The races between the command and a floor."""

from dataclasses import dataclass
from functools import partial
from typing import Callable

from servers import sshd
from stage import GIB, MIB, SMALL_FILES, checksum, sorted_files


@dataclass
class Race:
    command: list
    floor: list
    expected: object  # what `digest` makes of the right output
    digest: Callable = checksum
    times: int = 1  # how many runs make one sample
    into: str = "stdout"  # where the timed runs put the output: "stdout", "null" or "pipe"

    def timed_command(self):
        """The floor writes to standard output in every case; `-o /dev/null` is the command's own."""
        return self.command + ["-o", "/dev/null"] if self.into == "null" else self.command


@dataclass
class Workload:
    title: str
    target: float | None  # the most that the wall time may be, in multiples of the floor's
    prepare: Callable[..., Race]


def key_options(stage):
    return ["--key", stage.ssh.files / "key", "--hostpubsha256", stage.ssh.ecdsa_sha256]


def web_bulk(scheme, stage, run, into="stdout"):
    expected = stage.serve_noise(stage.web.root / "bulk" / "0", GIB)
    command = run.wexa(f"{stage.web.urls[scheme]}/bulk/0")
    return Race(command, run.floor(scheme, stage.web.ports[scheme], "/bulk/", 1, 1), expected, into=into)


def ftp_bulk(stage, run, into="stdout"):
    expected = stage.serve_noise(stage.ftp.root / "bulk", GIB)
    floor = run.floor("ftp", stage.ftp.port, "bulk")
    return Race(run.wexa(f"{stage.ftp.url}/bulk"), floor, expected, into=into)


def sftp_bulk(stage, run):
    server, path = stage.ssh, stage.ssh.root / "bulk"
    expected = stage.serve_noise(path, 256 * MIB)
    command = run.wexa(*key_options(stage), f"sftp://{server.authority}{path}")
    return Race(command, run.floor("sftp", server.port, sshd.USER, server.files / "key", path), expected)


def packed(stage, run):
    expected = stage.serve_packed(stage.web.root / "packed" / "text", 256 * MIB)
    command = run.wexa("--compressed", f"{stage.web.urls['http']}/packed/text")
    return Race(command, run.floor("gzip", stage.web.ports["http"], "/packed/text"), expected)


def many_files(scheme, width, stage, run):
    parallel = ["--parallel", "--parallel-max", width] if width > 1 else []
    command = run.wexa(*parallel, f"{stage.web.urls[scheme]}/small/[0-{SMALL_FILES - 1}]")
    floor = run.floor(scheme, stage.web.ports[scheme], "/small/", SMALL_FILES, width)
    return Race(command, floor, sorted(stage.small_files), sorted_files)


def one_file(floor_name, stage, run):
    command = run.wexa(f"{stage.web.urls['http']}/small/0")
    floor = run.floor(floor_name, stage.web.ports["http"], "/small/", 1, 1)
    return Race(command, floor, stage.small_files[:1], sorted_files, times=100)


WORKLOADS = {
    "http": Workload("HTTP, 1 GiB", 1.5, partial(web_bulk, "http")),
    "http-null": Workload("the same, -o /dev/null", 1.15, partial(web_bulk, "http", into="null")),
    "http-pipe": Workload("the same, into a pipe", 1.15, partial(web_bulk, "http", into="pipe")),
    "ftp": Workload("FTP, 1 GiB", 1.5, ftp_bulk),
    "ftp-null": Workload("the same, -o /dev/null", 1.15, partial(ftp_bulk, into="null")),
    "ftp-pipe": Workload("the same, into a pipe", 1.15, partial(ftp_bulk, into="pipe")),
    "https": Workload("HTTPS, 1 GiB", 1.05, partial(web_bulk, "https")),
    "https-null": Workload("the same, -o /dev/null", 1.05, partial(web_bulk, "https", into="null")),
    "https-pipe": Workload("the same, into a pipe", 1.05, partial(web_bulk, "https", into="pipe")),
    "gzip": Workload("gzip, 256 MiB decoded", 1.05, packed),
    "sftp": Workload("SFTP, 256 MiB", 1.05, sftp_bulk),
    "http-files": Workload("5,000 files of 1 KiB, HTTP", 2, partial(many_files, "http", 1)),
    "https-files": Workload("5,000 files of 1 KiB, HTTPS", 2, partial(many_files, "https", 1)),
    "parallel": Workload("the same, HTTP, 50 at a time", 2, partial(many_files, "http", 50)),
    "process": Workload("one file, the whole process", 1.8, partial(one_file, "http")),
    "linked": Workload("the same, floor with our libraries", None, partial(one_file, "linked")),
}
