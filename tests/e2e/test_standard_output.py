"""Standard output gets each body whole, or the transfer fails: when it is tried again, and when
transfers share it."""

import resource
import signal
import threading
from pathlib import Path

import pytest

from servers.scripted_http import PATIENCE, response

WANTED = bytes(range(256)) * 390 + bytes(160)  # 100,000 bytes
FIRST_ANSWERS = {
    "cut": response(WANTED[:30000], length=len(WANTED)),
    "busy": response(b"busy", 503),
}


def run_into(wexa, into, *arguments, status=0):
    """Gives what standard output got, and the messages."""
    if into == "pipe":
        result = wexa(*arguments, status=status)
        return result.stdout, result.stderr
    Path("out").write_bytes(b"earlier\n")
    with open("out", "ab" if into == "appended file" else "wb") as out:
        errors = wexa(*arguments, stdout=out, status=status).stderr
    return Path("out").read_bytes(), errors


@pytest.mark.parametrize("first", FIRST_ANSWERS)
@pytest.mark.parametrize("into", ["file", "appended file", "pipe"])
def test_a_retry_gives_one_whole_copy_or_fails(wexa, server, first, into):
    url = server.on("/wanted", FIRST_ANSWERS[first], response(WANTED))
    cut_into_pipe = first == "cut" and into == "pipe"
    arguments = ["--no-progress-meter", "--retry", "1", "--retry-all-errors", server.url("/before")]
    out, errors = run_into(wexa, into, *arguments, url, status=18 if cut_into_pipe else 0)

    earlier = b"earlier\n" if into == "appended file" else b""
    if cut_into_pipe:
        assert out == b"/before" + WANTED[:30000]
        assert "Warning: Cannot retry: 30000 bytes have already gone to standard output" in errors
        assert "Will retry" not in errors and len(server.requests) == 2
    else:
        assert out == earlier + b"/before" + WANTED
        assert "Will retry in 1 seconds" in errors and len(server.requests) == 3


def test_an_error_page_that_is_not_retried_is_shown(wexa, server):
    busy = response(b"busy", 503, ["Retry-After: 7200"])
    url = server.on("/busy", busy, response(WANTED))
    result = wexa("-i", "--retry", "1", "--retry-max-time", "3600", url)
    assert result.stdout.startswith(b"HTTP/1.1 503 ") and result.stdout.endswith(b"\r\n\r\nbusy")

    long_page = response(bytes(100000), 503)
    url = server.on("/long", long_page, response(WANTED))
    result = wexa("--retry", "1", url)
    assert result.stdout == bytes(100000) and "Cannot retry: 100000 bytes " in result.stderr


def limit_file_size(size):
    """For a child: writes past `size` bytes fail, as on a disk that has filled up."""

    def limit():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (size, size))

    return limit


@pytest.mark.parametrize("room", [0, 600])
def test_side_by_side_each_transfer_tells_whether_its_body_arrived(wexa, server, room):
    count = 100
    all_asked = threading.Barrier(count, timeout=PATIENCE)

    def together(request, _out):
        # Bodies that come at once share the buffer of standard output.
        all_asked.wait()
        return response(request.target.encode())

    paths = [f"/body-{number:03}." for number in range(count)]
    urls = [server.on(path, together) for path in paths]
    report = "%{stderr}%{exitcode} %{url_effective}\\n"
    arguments = ["-sZ", "--parallel-max", count, "-w", report, *urls]
    if room:
        with open("out", "wb") as out:
            errors = wexa(*arguments, stdout=out, preexec_fn=limit_file_size(room), status=23).stderr
        arrived = Path("out").read_bytes()
    else:
        with open("/dev/full", "wb") as full:
            errors = wexa(*arguments, stdout=full, status=23).stderr
        arrived = b""

    codes = dict(line.split(" ")[::-1] for line in errors.splitlines())
    assert len(codes) == count and len(arrived) == room
    reported = {path for path in paths if codes[server.url(path)] == "0"}
    whole = {path for path in paths if path.encode() in arrived}
    assert reported == whole
