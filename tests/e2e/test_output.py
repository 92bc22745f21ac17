"""Where bodies and headers go, and what happens to the files that are there."""

import os
import re
import select
import threading
import time
from pathlib import Path

import pytest

from servers.scripted_http import PATIENCE, response


def files():
    return {str(path): path.read_text() for path in Path().rglob("*") if path.is_file()}


def attachment(name):
    return response(b"new", headers=[f'Content-Disposition: attachment; filename="{name}"'])


def test_outputs_are_named_by_option_pattern_or_url(wexa, server):
    result = wexa(
        *["--no-progress-meter", "--output-dir", "out", "--create-dirs"],
        *[server.url("/{a,b}"), "-o", "#1//sub/file"],
        *[server.url("/dir/name?q"), "-O", server.url("/"), "-O"],
        *[server.url("/shown"), "-o", "-", "-o", "spare", "-o", "spare too"],
    )
    assert result.stdout == b"/shown"
    assert files() == {
        "out/a/sub/file": "/a",
        "out/b/sub/file": "/b",
        "out/name": "/dir/name?q",
        "out/wexa_response": "/",
    }
    assert result.stderr == (
        'Warning: No remote file name, uses "wexa_response"\n'
        "Warning: Got more output options than URLs\n"
    )


def test_only_a_success_replaces_a_file(wexa, server):
    Path("out").write_text("old")
    wexa("-f", server.on("/gone", response(b"page", 404)), "-o", "out", status=22)
    assert files() == {"out": "old"}
    wexa(server.on("/empty", response()), "-o", "out")
    assert files() == {"out": ""}

    errors = wexa("-sS", "--fail-with-body", server.url("/gone"), "-o", "out", status=22).stderr
    assert errors == "wexa: (22) The requested URL returned error: 404\n"
    assert files() == {"out": "page"}

    cut = server.on("/cut", response(b"half", length=8))
    wexa(cut, "-o", "out", status=18)
    assert files() == {"out": "half"}
    wexa(cut, "-o", "out", "--remove-on-error", status=18)
    assert files() == {}


def test_only_a_file_that_the_transfer_wrote_takes_the_remote_time(wexa, server):
    local_time, remote = 1_577_836_800, ["Last-Modified: Mon, 01 Jan 2001 00:00:00 GMT"]
    Path("tag").write_text('"v1"\n')
    untouched = [
        (["-z", "out"], response(b"older", headers=remote), 0),
        (["--etag-compare", "tag"], response(status=304, headers=remote), 0),
        (["-C", "-"], response(status=416, headers=[*remote, "Content-Range: bytes */3"]), 0),
        (["-f"], response(b"gone", 404, headers=remote), 22),
    ]
    for number, (options, answer, status) in enumerate(untouched):
        Path("out").write_text("old")
        os.utime("out", (local_time, local_time))
        wexa("-R", *options, "-o", "out", server.on(f"/{number}", answer), status=status)
        assert (Path("out").read_text(), Path("out").stat().st_mtime) == ("old", local_time), options

    wexa("-R", "-o", "out", server.on("/whole", response(b"new", headers=remote)))
    assert Path("out").stat().st_mtime == 978_307_200


def test_no_clobber_numbers_the_new_file(wexa, server):
    Path("out").write_text("old")
    Path("out.1").mkdir()
    result = wexa("--no-clobber", server.url("/new"), "-o", "out", "-w", "%{filename_effective}")
    assert result.stdout == b"out.2"
    assert files() == {"out": "old", "out.2": "/new"}

    for number in range(3, 100):
        Path(f"out.{number}").touch()
    errors = wexa("--no-clobber", server.url(), "-o", "out", status=23).stderr
    assert "Warning: Failed to open the file out: File exists" in errors


def test_the_reason_why_a_file_cannot_be_made_comes_with_the_error(wexa, server):
    Path("adir").mkdir()
    Path("taken").touch()
    long_name = "n" * 300
    cases = [
        (["-o", "adir", server.url()], "adir: Is a directory"),
        (["-OJ", server.on("/adir", attachment("adir"))], "adir: Is a directory"),
        (["-OJ", server.on("/taken", attachment("taken"))], "taken: File exists"),
        (["-o", long_name, server.url()], f"{long_name}: File name too long"),
    ]
    for arguments, reason in cases:
        errors = wexa("-sS", *arguments, status=23).stderr.splitlines()
        assert errors[0] == f"Warning: Failed to open the file {reason}"
        assert errors[1].startswith("wexa: (23) ")
        assert wexa("-s", *arguments, status=23).stderr == ""


def test_a_name_from_the_server_stays_in_the_directory_and_replaces_nothing(wexa, server):
    url = server.on("/get", attachment("../up/name"))
    wexa("-OJ", url)
    assert files() == {"name": "new"}

    Path("name").write_text("old")
    wexa("-OJ", url, status=23)
    wexa("-OJ", "--no-clobber", url)
    wexa("-OJ", server.on("/nameless", attachment("dir/")))
    assert files() == {"name": "old", "name.1": "new", "nameless": "new"}
    wexa("-OJ", "--clobber", url)
    assert files()["name"] == "new"


def test_no_control_byte_from_outside_reaches_a_file_name_or_the_terminal(wexa, server):
    url = server.on("/evil", attachment("x\x1b]0;PWNED\x07\x7f.txt"))
    wexa("-OJ", url)
    assert files() == {"x_]0;PWNED__.txt": "new"}
    errors = wexa("-sS", "-OJ", url, status=23).stderr
    assert errors.startswith("Warning: Failed to open the file x_]0;PWNED__.txt: File exists\n")

    errors = wexa("-sS", "-o", "a\x1b]0;T\x07/b", server.url(), status=23).stderr
    assert errors.startswith("Warning: Failed to open the file a\\x1b]0;T\\x07/b: No such file")
    errors = wexa("-sS", "--unix-socket", "/\x1b[2J" + "x" * 200, server.url(), status=6).stderr
    assert errors.startswith("wexa: (6) Unix socket path too long: '/\\x1b[2Jxxx")
    glob = server.url("/[")
    errors = wexa("-sS", glob + "\x1b", status=3).stderr
    assert errors.endswith(f" in URL position {len(glob) + 1}:\n{glob}\\x1b\n{' ' * len(glob)}^\n")


@pytest.mark.parametrize("mode", [[], ["-Z", "--parallel-max", "1"]])
def test_existing_files_are_skipped_and_the_rest_fetched(wexa, server, mode):
    for number in [1, 2, 3, 4, 5, 7]:
        Path(str(number)).touch()
    result = wexa(*mode, "--skip-existing", "-O", server.url("/[1-8]"), "-w", "%{exitcode}")
    assert result.stdout == b"0" * 8
    assert [request.target for request in server.requests] == ["/6", "/8"]


@pytest.mark.parametrize("mode", [[], ["-Z", "--parallel-max", "1"]])
def test_the_header_dump_holds_one_operation(wexa, server, mode):
    Path("heads").write_text("old")
    wexa(*mode, "-D", "heads", server.url("/[1-5]"))
    assert Path("heads").read_bytes() == response(b"/1").removesuffix(b"/1") * 5
    assert wexa("-i", server.url("/1")).stdout == response(b"/1")


def test_each_request_carries_one_etag(wexa, server):
    url = server.on("/doc", response(b"body", headers=['ETag:  "v2" ']))
    Path("tag").write_text('"v1"\n')
    wexa("--etag-compare", "tag", "--etag-save", "tag", "-H", "Own: 1", url, url, url)
    conditions = [request.headers.get_all("If-None-Match") for request in server.requests]
    assert conditions == [['"v1"'], ['"v2"'], ['"v2"']]
    assert server.requests[-1].headers.get_all("Own") == ["1"]

    wexa("--etag-save", "tag", server.on("/gone", response(status=404, headers=["ETag: x"])))
    assert files() == {"tag": '"v2"\n'}
    assert wexa("--etag-save", "-", url).stdout == b'"v2"\nbody'


def test_only_the_first_line_of_the_etag_file_is_read(wexa, server):
    Path("tag").write_bytes(b'"v1"\r\n"v2"\n')
    Path("long").write_bytes(b"x" * (64 * 1024 + 1) + b"\n")
    for name, condition in [("tag", '"v1"'), ("long", '""'), ("/dev/zero", '""')]:
        errors = wexa("--no-progress-meter", "--etag-compare", name, server.url()).stderr
        assert server.requests.pop().headers.get_all("If-None-Match") == [condition]
        warned = f"Warning: --etag-compare: the first line of {name} is longer than 65536 bytes\n"
        assert errors == ("" if name == "tag" else warned)


def test_a_resume_offset_belongs_to_its_own_file(wexa, server):
    Path("out").write_text("ab")
    url = server.on("/rest", response(b"cd", 206, ["Content-Range: bytes 2-3/4"]))
    assert wexa("-C", "-", url, "-o", "out", server.url("/whole")).stdout == b"/whole"
    assert [request.headers["Range"] for request in server.requests] == ["bytes=2-", None]
    assert files() == {"out": "abcd"}


@pytest.mark.parametrize("size", [10, 1 << 20])
def test_a_full_disk_or_closed_pipe_gives_23(wexa, server, size):
    url = server.on("/body", response(bytes(size)))
    errors = wexa(url, "-o", "/dev/full", status=23).stderr
    assert "wexa: (23) " in errors and "wexa: wexa: " not in errors
    wexa(url, "-D", "/dev/full", status=23)
    with open("/dev/full", "wb") as full:
        wexa(url, stdout=full, status=23)
    reader, writer = os.pipe()
    os.close(reader)
    with open(writer, "wb") as closed:
        wexa(url, stdout=closed, status=23)


def test_no_buffer_passes_on_each_piece(wexa, server):
    seen = threading.Event()

    def in_two_steps(_request, out):
        out.write(response(b"one", length=6))
        return b"two" if seen.wait(PATIENCE) else None

    with wexa.start("-sN", server.on("/slow", in_two_steps)) as process:
        assert process.stdout.read(3) == b"one"
        seen.set()
        assert process.stdout.read() == b"two"


CONTENT = bytes(range(256)) * 40
ARRIVED = 5000  # before the server stalls


def stalls(server):
    """Sends the start of CONTENT and then nothing. A request for the rest gets it."""

    def answer(request, out):
        if request.headers["Range"] == f"bytes={ARRIVED}-":
            ranges = f"Content-Range: bytes {ARRIVED}-{len(CONTENT) - 1}/{len(CONTENT)}"
            return response(CONTENT[ARRIVED:], 206, [ranges])
        out.write(response(CONTENT[:ARRIVED], length=len(CONTENT)))
        return server.stall(request, out)

    return server.on("/stalls", answer)


def read_while_waiting(process, count):
    """The first `count` bytes of the standard output of a process that does not end."""
    got = b""
    while len(got) < count:
        assert select.select([process.stdout], [], [], PATIENCE)[0], got
        got += os.read(process.stdout.fileno(), count - len(got))
    assert process.poll() is None
    return got


def has_arrived():
    return Path("out").exists() and Path("out").stat().st_size >= ARRIVED


def test_what_came_before_a_stall_is_in_the_file_and_resumed_from(wexa, server):
    url = stalls(server)
    with wexa.start("-s", url, "-o", "out") as process:
        deadline = time.monotonic() + PATIENCE
        while not has_arrived() and time.monotonic() < deadline:
            time.sleep(0.01)
        assert Path("out").read_bytes() == CONTENT[:ARRIVED] and process.poll() is None
        process.terminate()
    wexa("-s", "-C", "-", url, "-o", "out")
    assert Path("out").read_bytes() == CONTENT


def test_standard_output_gets_what_came_and_the_reports_of_ended_transfers(wexa, server):
    with wexa.start("-s", stalls(server)) as process:
        assert read_while_waiting(process, ARRIVED) == CONTENT[:ARRIVED]
        process.kill()

    quick = server.url("/quick")
    arguments = ["-sZ", "-w", "%{url_effective}\\n", quick, "-o", "quick", stalls(server)]
    with wexa.start(*arguments) as process:
        shown = read_while_waiting(process, len(quick) + 1 + ARRIVED)
        process.kill()
    assert shown.replace(f"{quick}\n".encode(), b"", 1) == CONTENT[:ARRIVED]


def test_the_three_trace_formats(wexa, server):
    url = server.url("/traced")
    plain = wexa("-sv", url).stderr
    assert "> GET /traced HTTP/1.1\r\n> Host: " in plain
    assert "< HTTP/1.1 200 Scripted\r\n" in plain and "{ [7 bytes data]\n" in plain
    assert re.search(r"^\d\d:\d\d:\d\d\.\d{6} \[0-0\] > GET ", wexa("-svv", url).stderr, re.M)

    assert wexa("-s", "--trace", "dump", url).stderr == ""
    unopened = wexa("--trace", "no/dir", "--no-progress-meter", url).stderr.splitlines()
    assert unopened[0] == "Warning: Failed to open no/dir, the trace goes to the error output"
    assert unopened[1].startswith("== Info: ") and "Warning: " not in "".join(unopened[1:])
    assert "<= Recv data, 7 bytes (0x7)\n0000: 2f 74 72 61 63 65 64 " in files()["dump"]
    assert b"\n0000: GET /traced HTTP/1.1\n0016: " in wexa("--trace-ascii", "-", url).stdout
