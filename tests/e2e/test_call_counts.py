"""What a fast download costs in system calls: wherever its bytes go, they leave in large writes,
and over TLS they also come in large reads."""

import collections
import os
import re
import subprocess
from pathlib import Path

import pytest

import servers.nginx
import servers.vsftpd

SIZE = 64 << 20
MOST_CALLS = SIZE // (64 << 10)  # one for each 64 KiB
# A descriptor comes with what it names, since the sanitizers write to pipes whose numbers recur.
CALL = re.compile(r"^(?:\d+ +)?(write|recvfrom)\((\d+<.*?>),.*\) += (\d+)$", re.M)


@pytest.fixture(scope="module")
def urls():
    """The same bulk file over each scheme."""
    content = os.urandom(1 << 20) * (SIZE >> 20)
    with servers.nginx.start(https=True) as web, servers.vsftpd.start() as ftp:
        for root in web.root, ftp.root:
            (root / "bulk").write_bytes(content)
        yield {
            "http": (web.url + "/bulk", []),
            "https": (web.https_url + "/bulk", ["--cacert", web.ca]),
            "ftp": (ftp.url + "/bulk", []),
        }


def busiest(calls, name):
    """The count of calls of the descriptor that moved the most bytes, and those bytes."""
    counts, sizes = collections.Counter(), collections.Counter()
    for call, descriptor, size in calls:
        if call == name:
            counts[descriptor] += 1
            sizes[descriptor] += int(size)
    descriptor, size = sizes.most_common(1)[0]
    return counts[descriptor], size


def traced(wexa, arguments, into):
    """Runs the command under strace with its body going `into` a place. Gives the calls made."""
    log = Path("calls.log").resolve()
    trace = ["strace", "-f", "-qq", "-y", "-s0", "-e", "signal=none", "-e", "trace=write,recvfrom", "-o", log]
    output = {"regular file": ["-o", "out"], "null device": ["-o", "/dev/null"], "pipe": []}[into]
    command = [*trace, wexa.path, "-sS", *arguments, *output]
    # The leak checker cannot work under a tracer; the other tests look for leaks.
    env = wexa.env | {"ASAN_OPTIONS": wexa.env["ASAN_OPTIONS"] + ":detect_leaks=0"}
    with subprocess.Popen(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE) as process:
        piped = sum(len(piece) for piece in iter(lambda: process.stdout.read(1 << 20), b""))
        errors = process.stderr.read().decode()
    assert process.returncode == 0, errors
    assert piped == (SIZE if into == "pipe" else 0)
    if into == "regular file":
        assert Path("out").stat().st_size == SIZE
    return CALL.findall(log.read_text())


@pytest.mark.parametrize("into", ["regular file", "null device", "pipe"])
@pytest.mark.parametrize("scheme", ["http", "https", "ftp"])
def test_a_fast_download_moves_at_least_64_kib_a_call(wexa, urls, scheme, into):
    url, options = urls[scheme]
    calls = traced(wexa, [*options, url], into)
    writes, written = busiest(calls, "write")
    assert written == SIZE and writes <= MOST_CALLS
    receives, received = busiest(calls, "recvfrom")
    assert received >= SIZE and receives <= MOST_CALLS
