"""Several transfers in one run: their order, their retries and the exit status."""

import os
import re
import resource
import threading
from pathlib import Path

import pytest

import servers.vsftpd
from servers.scripted_http import PATIENCE, response

MODES = pytest.mark.parametrize("mode", ["--no-parallel", "--parallel"])


def test_serial_status_is_that_of_the_last_transfer(wexa, server):
    gone, good = server.on("/gone", response(status=404)), server.url("/good")
    assert wexa("-f", gone, good).stdout == b"/good"
    assert wexa("-f", good, gone, status=22).stdout == b"/good"
    assert wexa("-f", "--fail-early", gone, good, status=22).stdout == b""


def test_parallel_status_keeps_an_early_failure(wexa, server):
    gone = server.on("/gone", response(status=404))
    result = wexa("-fZ", "--parallel-max", "1", gone, server.url("/[1-3]"), status=22)
    assert result.stdout == b"/1/2/3"


def test_parallel_run_goes_on_after_a_missing_upload(wexa, server):
    for name in "124":
        Path(name).touch()
    wexa("-Z", "--parallel-max", "1", "-T", "[1-4]", server.url(), status=26)
    assert [request.target for request in server.requests] == ["/1", "/2", "/4"]


@MODES
def test_an_upload_that_cannot_be_opened_says_why(wexa, server, mode):
    for name in "13":
        Path(name).touch()
    errors = wexa(mode, "-T", "{1,missing,3}", server.url(), status=26).stderr
    assert "wexa: cannot open 'missing': No such file or directory\n" in errors
    sent = sorted(request.target for request in server.requests)
    assert sent == (["/1", "/3"] if mode == "--parallel" else ["/1"])  # serial runs stop there


# The undefined-behaviour sanitizer opens a pipe to check an object's type, and finds no descriptor.
NEEDS_NO_DESCRIPTOR_OF_ITS_OWN = pytest.mark.skipif(
    "undefined" in os.environ.get("WEXA_SANITIZE", ""),
    reason="the undefined-behaviour sanitizer needs descriptors of its own",
)


def few_descriptors(count):
    """Lets the command have `count` descriptors open at most."""
    _, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    return lambda: resource.setrlimit(resource.RLIMIT_NOFILE, (count, hard))


def many_hosts(server, count):
    """Names for `server` that the pool takes for as many hosts, the options that resolve them, and a
    URL on each whose body is the name."""
    hosts = [f"h{n}.test" for n in range(count)]
    options = [word for host in hosts for word in ("--resolve", f"{host}:{server.port}:127.0.0.1")]
    return hosts, options, [f"http://{host}:{server.port}/{host}" for host in hosts]


@NEEDS_NO_DESCRIPTOR_OF_ITS_OWN
def test_uploads_wait_for_the_descriptors_of_those_that_end(wexa, server):
    names = [str(n) for n in range(1, 301)]
    for name in names:
        Path(name).write_text(name)
    limit = few_descriptors(64)
    wexa("-sSZ", "--parallel-max", "300", "-T", "[1-300]", server.url("/up/"), preexec_fn=limit)
    assert sorted(request.body for request in server.requests) == sorted(n.encode() for n in names)


@NEEDS_NO_DESCRIPTOR_OF_ITS_OWN
def test_idle_connections_give_their_descriptors_to_new_ones(wexa, server):
    hosts, options, urls = many_hosts(server, 40)
    out = wexa("-sSZ", "--parallel-max", "2", *options, *urls, preexec_fn=few_descriptors(12)).stdout
    assert sorted(out.decode().split("/")[1:]) == sorted(hosts)


@NEEDS_NO_DESCRIPTOR_OF_ITS_OWN
@MODES
@pytest.mark.parametrize(
    "last",
    [
        [["-T", "up.txt"]],
        [["-o", "out.txt"]],
        [["-o", "oa"], ["-o", "ob"]],
        [["-D", "hdr", "-o", "out.txt"]],
        [["-w", "%output{report}%{http_code}"]],
        [["--etag-compare", "old.tag", "--etag-save", "a.tag"], ["--etag-save", "b.tag"]],
    ],
    ids=["upload", "output", "two-outputs", "headers-and-output", "report", "etags"],
)
def test_idle_connections_give_way_to_the_files_of_the_command(wexa, server, mode, last):
    # The pool keeps more idle connections than the limit leaves descriptors for, and each of the
    # last transfers goes to a host of its own, so that it needs a socket besides its files.
    hosts, options, urls = many_hosts(server, 20)
    run = ["-sS", mode, "--parallel-max", "2", *options, *urls]
    for n, files in enumerate(last):
        host = f"last{n}.test"
        resolve = f"{host}:{server.port}:127.0.0.1"
        run += ["--next", "--resolve", resolve, *files, f"http://{host}:{server.port}/{host}"]
        server.on(f"/{host}", response(f"/{host}".encode(), headers=[f'ETag: "{host}"']))
    Path("up.txt").write_text("uploaded")
    Path("old.tag").write_text('"old"\n')
    out = wexa(*run, preexec_fn=few_descriptors(8)).stdout
    assert sorted(out.decode().split("/")[1 : len(hosts) + 1]) == sorted(hosts)
    for n, files in enumerate(last):
        named = dict(zip(files[::2], files[1::2]))
        target = f"/last{n}.test"
        if "-T" in named:
            sent = [(got.method, got.body) for got in server.requests if got.target == target]
            assert sent == [("PUT", b"uploaded")]
        if "-o" in named:
            assert Path(named["-o"]).read_text() == target
        if "-D" in named:
            assert Path(named["-D"]).read_text().startswith("HTTP/1.1 200")
        if "-w" in named:
            assert Path("report").read_text() == "200"
        if "--etag-compare" in named:
            sent = [got.headers["If-None-Match"] for got in server.requests if got.target == target]
            assert sent == ['"old"']
        if "--etag-save" in named:
            assert Path(named["--etag-save"]).read_text() == f'"{target[1:]}"\n'


@NEEDS_NO_DESCRIPTOR_OF_ITS_OWN
def test_idle_connections_give_way_to_the_data_connection_that_an_ftp_server_makes(wexa, server):
    _, options, urls = many_hosts(server, 20)
    with servers.vsftpd.start() as ftp:
        (ftp.root / "file").write_text("over ftp")
        run = ["-sS", *options, *urls, "--next", "--ftp-port", "127.0.0.1", f"{ftp.url}/file"]
        assert wexa(*run, preexec_fn=few_descriptors(8)).stdout.endswith(b"/h19.testover ftp")


@NEEDS_NO_DESCRIPTOR_OF_ITS_OWN
def test_a_run_short_of_descriptors_says_so_at_each_step_of_an_active_ftp_transfer(wexa):
    with servers.vsftpd.start() as ftp:
        (ftp.root / "file").write_text("over ftp")
        active, refusals = ["-sS", "--ftp-port", "127.0.0.1", f"{ftp.url}/file"], set()
        # From too few for the control connection up to enough for the file.
        for count in range(4, 10):
            with wexa.start(*active, preexec_fn=few_descriptors(count)) as run:
                out, errors = run.communicate(timeout=PATIENCE)
            if run.returncode == 0:
                break
            refusals.add(errors.decode())
        assert out == b"over ftp"
        assert "wexa: (30) Error accept()ing server connect: Too many open files\n" in refusals
        assert all(refusal.endswith(": Too many open files\n") for refusal in refusals), refusals


def test_fail_early_aborts_the_others_and_keeps_its_own_status(wexa, server):
    stalled = server.on("/stalled", server.stall)
    gone = server.on("/gone", response(status=404))
    options = ["-fsSZ", "--fail-early", "--parallel-max", "2"]
    errors = wexa(*options, stalled, gone, server.url("/[1-1000000000]"), status=22).stderr
    assert "wexa: (42) Transfer aborted due to critical error in another transfer\n" in errors
    assert {request.target for request in server.requests} <= {"/stalled", "/gone"}


def test_parallel_max_transfers_run_at_once(wexa, server):
    width = 4
    all_here = threading.Barrier(width, timeout=PATIENCE)
    places = threading.Semaphore(width)

    def together(request, _out):
        if not places.acquire(blocking=False):
            return response(b"one too many")
        all_here.wait()
        places.release()
        return response(request.target.encode())

    url = server.on("/n", together) + "?[1-20]"
    errors = wexa("-Z", "--parallel-max", width, url, "-o", "#1").stderr
    assert all(Path(str(n)).read_text() == f"/n?{n}" for n in range(1, 21))
    assert errors.startswith("DL% UL%  Dled  Uled  Xfers  Live Total")
    assert re.search(r" 91 +0 +20 +0 .*\n$", errors)


def test_parallel_transfers_each_send_the_whole_form(wexa, server):
    wexa("-Z", "-F", "name=value", server.url("/[1-6]"))
    assert [b"\r\n\r\nvalue\r\n" in request.body for request in server.requests] == [True] * 6


def test_rate_waits_between_transfers_only(wexa, server):
    errors = wexa("-v", "--rate", "1/d", server.url()).stderr
    assert "as set by --rate" not in errors
    with wexa.start("-v", "--rate", "1/d", server.url("/[1-2]")) as process:
        notes = (line for line in process.stderr if line.startswith(b"Note: "))
        note = next(notes).decode()
        process.kill()
    took, waits = re.match(r"Note: Transfer took (\d+) ms, waits (\d+)ms as set", note).groups()
    assert int(took) + int(waits) == 24 * 3600 * 1000
    assert len(server.requests) == 2


@MODES
def test_a_retry_backs_off_and_throws_away_the_failed_body(wexa, server, mode):
    busy = response(b"a long error page", 503)
    url = server.on("/busy", busy, busy, response(b"good"))
    result = wexa(mode, "--no-progress-meter", "--retry", "3", url, "-oout", "-w%{num_retries}")
    assert result.stderr == (
        "Warning: Problem : HTTP error. Will retry in 1 seconds. 3 retries left.\n"
        "Warning: Problem : HTTP error. Will retry in 2 seconds. 2 retries left.\n"
    )
    assert (result.stdout, Path("out").read_text()) == (b"2", "good")


def test_a_retry_cuts_a_resumed_file_back_to_its_old_size(wexa, server):
    rest = ["Content-Range: bytes 2-5/6"]
    url = server.on("/rest", response(b"XX", 206, rest, length=4), response(b"cdef", 206, rest))
    Path("out").write_text("ab")
    wexa("-C-", "--retry", "1", "--retry-all-errors", url, "-o", "out")
    assert Path("out").read_text() == "abcdef"


def test_a_retry_needs_no_file_that_can_be_cut(wexa, server):
    wexa("--retry", "1", server.on("/busy", response(b"page", 503), response()), "-o", "/dev/null")
    assert len(server.requests) == 2


def test_a_retry_does_not_add_to_what_a_named_pipe_has_passed_on(wexa, server):
    long_page = bytes(100000)
    url = server.on("/busy", response(long_page, 503), response(b"good"))
    result = wexa("--retry", "1", url, "-o", "/dev/stdout", status=23)
    assert result.stdout == long_page and "Failed to truncate file" in result.stderr


def test_an_error_page_that_is_retried_replaces_no_file(wexa, server):
    Path("tag").write_text('"v1"\n')
    older = response(b"older", headers=["Last-Modified: Mon, 01 Jan 2001 00:00:00 GMT"])
    cases = [(["-z", "out"], older), (["--etag-compare", "tag"], response(status=304))]
    for number, (condition, answer) in enumerate(cases):
        Path("out").write_text("mine")
        os.utime("out", (1e9, 1e9))
        url = server.on(f"/{number}", response(b"page", 503), answer)
        wexa("--retry", "1", "-R", *condition, url, "-o", "out")
        assert (Path("out").read_text(), Path("out").stat().st_mtime) == ("mine", 1e9), condition


def test_retry_after_is_obeyed_within_the_time_allowed(wexa, server):
    url = server.on("/soon", response(status=429, headers=["Retry-After: 2"]), response(b"good"))
    assert "Will retry in 2 seconds" in wexa("--retry", "1", url).stderr

    url = server.on("/late", response(status=429, headers=["Retry-After: 7200"]))
    errors = wexa("-f", "--retry", "1", "--retry-max-time", "3600", url, status=22).stderr
    assert "Warning: The Retry-After: time would make this command line exceed" in errors


@MODES
def test_a_refused_connection_is_retried_on_request_only(wexa, refused_url, mode):
    assert "Problem" not in wexa(mode, "--retry", "1", refused_url, status=7).stderr
    errors = wexa(mode, "--retry", "1", "--retry-connrefused", refused_url, status=7).stderr
    assert "Problem : connection refused." in errors and errors.count("wexa: (7) ") == 2
