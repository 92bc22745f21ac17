"""What the command sends: methods, data and uploads."""

import os
import socket
import subprocess
import threading
from pathlib import Path

import pytest

import servers.dnsmasq
from servers.scripted_http import PATIENCE, response

CONTENT = os.urandom(300_000)
BAD_ARGUMENT = "A libwexa function was given a bad argument"


@pytest.fixture
def upload(wexa):
    Path("up load").write_bytes(CONTENT)
    return "up load"


@pytest.mark.parametrize(
    "arguments, method, target, headers, body",
    [
        (["-da=1", "-db"], "POST", "/p?q", {}, b"a=1&b"),
        (["-d", ""], "POST", "/p?q", {"Content-Length": "0"}, b""),
        (["-G", "-da=1"], "GET", "/p?q&a=1", {}, b""),
        (["-IG", "-da=1"], "HEAD", "/p?q&a=1", {}, b""),
        (["-G", "-da=1", "--url-query", "b=2", "-db"], "GET", "/p?q&a=1&b&b=2", {}, b""),
        (["-G", "-d", "", "--url-query", "b=2"], "GET", "/p?q&b=2", {}, b""),
        (["--url-query", "a=b c", "-dx"], "POST", "/p?q&a=b+c", {}, b"x"),
        (
            ["--json", "{}", "-H", "accept: text/x"],
            "POST",
            "/p?q",
            {"Content-Type": "application/json", "Accept": "text/x"},
            b"{}",
        ),
        (
            ["-XPURGE", "-A", "", "-e", "here", "-r", "1-2", "--request-target", "*"],
            "PURGE",
            "*",
            {"User-Agent": None, "Referer": "here", "Range": "bytes=1-2"},
            b"",
        ),
        (
            ["-z", "-no date or file", "--cookie", "a=b", "--compressed"],
            "GET",
            "/p?q",
            {"If-Unmodified-Since": None, "Cookie": None, "Accept-Encoding": "deflate, gzip"},
            b"",
        ),
    ],
)
def test_options_shape_the_request(wexa, server, arguments, method, target, headers, body):
    wexa(*arguments, server.url("/p?q"))
    [request] = server.requests
    assert (request.method, request.target, request.body) == (method, target, body)
    assert {name: request.headers[name] for name in headers} == headers


@pytest.mark.parametrize(
    "arguments, target",
    [
        ([], "/b/c"),
        (["--path-as-is"], "/a/../b/./c"),
        (["--path-as-is", "--no-path-as-is"], "/b/c"),
    ],
)
def test_dots_in_the_path_are_kept_on_request(wexa, server, arguments, target):
    wexa(*arguments, server.url("/a/../b/./c"))
    assert [request.target for request in server.requests] == [target]


def test_crlf_ends_each_line_of_an_upload_with_cr_lf(wexa, server):
    Path("lines").write_bytes(b"one\ntwo\r\nthree\n\n")
    wexa("--crlf", "-T", "lines", server.url("/up"))
    wexa("-T", "lines", server.url("/up"))
    assert [request.body for request in server.requests] == [
        b"one\r\ntwo\r\nthree\r\n\r\n",
        b"one\ntwo\r\nthree\n\n",
    ]


def test_each_upload_goes_to_each_url(wexa, server):
    for name in "ab":
        Path(name).write_text(name)
    wexa("-T", "{a,b}", server.url("/[1-2]/"), server.url("/plain"))
    assert [(request.method, request.target, request.body) for request in server.requests] == [
        ("PUT", "/1/a", b"a"),
        ("PUT", "/2/a", b"a"),
        ("PUT", "/1/b", b"b"),
        ("PUT", "/2/b", b"b"),
        ("GET", "/plain", b""),
    ]


@pytest.mark.parametrize("mode", ["--no-parallel", "--parallel"])
@pytest.mark.parametrize("from_stdin", [False, True])
@pytest.mark.parametrize(
    "first",
    [response(status=307, headers=["Location: /up"]), response(status=503), b""],
    ids=["redirect", "retry", "dead connection"],
)
def test_an_upload_that_is_sent_again_is_whole(wexa, server, upload, mode, from_stdin, first):
    url = server.on("/up", first, response())
    with open(upload, "rb") as file:
        wexa(
            *[mode, "--parallel-max", "1", server.url("/opens-the-connection"), "--next"],
            *["-L", "-HExpect:", "--retry", "1", "-T", "-" if from_stdin else upload, url],
            stdin=file,
        )
    assert [request.body == CONTENT for request in server.requests[1:]] == [True, True]


def test_an_upload_from_a_pipe_is_not_retried_empty(wexa, server):
    url = server.on("/up", response(status=503), response())
    errors = wexa("-f", "--retry", "1", "-T", "-", url, input=b"once", status=22).stderr
    assert "Warning: Cannot retry: the upload cannot be read again." in errors
    assert len(server.requests) == 1


@pytest.mark.parametrize(
    "name, reason",
    [
        ("directory", "Is a directory"),
        ("socket", "No such device or address"),
        ("-", "Is a directory"),
        (".", "Is a directory"),
    ],
)
def test_an_unreadable_upload_is_refused_before_any_request(wexa, server, name, reason):
    Path("directory").mkdir()
    with socket.socket(socket.AF_UNIX) as listener:
        listener.bind("socket")  # which open() refuses to anyone
        stdin = os.open("directory", os.O_RDONLY)
        try:
            errors = wexa("-T", name, server.url("/up"), stdin=stdin, status=26).stderr
        finally:
            os.close(stdin)
    assert errors.startswith(f"wexa: cannot open '{name}': {reason}\n")
    assert not server.requests


@pytest.mark.parametrize("arguments", [["-T", "-"], ["-T", "."], ["-d", "@-"]])
def test_a_closed_standard_input_fails_at_once(wexa, server, arguments):
    url = server.url("/up")
    wexa(*arguments, url, stdin=subprocess.DEVNULL, preexec_fn=lambda: os.close(0), status=26)
    assert not server.requests


@pytest.mark.parametrize("name", ["-", "."])
def test_running_out_of_time_fails_the_upload(wexa, server, name):
    with wexa.start("-m", "0.5", "-T", name, server.url("/up")) as process:
        process.stdin.write(b"only the start")
        process.stdin.flush()
        assert process.wait(PATIENCE) == 28
    assert not any(request.complete for request in server.requests)


@pytest.mark.parametrize("mode", ["-s", "-#", "-Z"])
def test_an_upload_that_never_waits_goes_on_when_input_comes(wexa, mode):
    with socket.create_server(("127.0.0.1", 0)) as listener:
        url = f"http://127.0.0.1:{listener.getsockname()[1]}/up"
        with wexa.start(mode, "-m0", "-T.", "-HExpect:", url, bufsize=0) as process:
            connection, _ = listener.accept()
            connection.settimeout(PATIENCE)
            with connection, connection.makefile("rb") as received:
                for line in [b"first\n", b"second\n"]:
                    process.stdin.write(line)
                    assert line in iter(received.readline, b"")
                process.stdin.close()
                assert b"0\r\n" in iter(received.readline, b"")
                connection.sendall(response())
                assert process.wait(PATIENCE) == 0


def test_a_secret_is_gone_from_the_process_listing(wexa, server):
    asked = threading.Event()
    url = server.on("/", lambda *_: asked.set() or server.stall(*_))
    with wexa.start("-suname:secret", "--pass", "secret", url) as process:
        assert asked.wait(PATIENCE)
        listing = Path(f"/proc/{process.pid}/cmdline").read_bytes()
        process.kill()
    assert url.encode() in listing and b"secret" not in listing


@pytest.mark.parametrize("arguments", [["sftp://{}"], ["--proto-default", "scp", "{}"]])
def test_ssh_without_known_hosts_is_refused(wexa, refused_url, arguments):
    # The last place searched is the account's real home, so give the command another account.
    Path("passwd").write_text(f"user:x:{os.geteuid()}:0::{wexa.home}:/bin/sh\n")
    Path("group").write_text("group:x:0:\n")
    wexa.env |= {
        "LD_PRELOAD": "libnss_wrapper.so",
        "NSS_WRAPPER_DISABLE_DEEPBIND": "1",
        "NSS_WRAPPER_PASSWD": "passwd",
        "NSS_WRAPPER_GROUP": "group",
    }
    arguments = [word.format(refused_url.removeprefix("http://")) for word in arguments]
    missing = "Couldn't find a known_hosts file\n"
    assert wexa(*arguments, status=60).stderr.startswith("wexa: " + missing)
    assert "Warning: " + missing in wexa(*arguments, "--hostpubsha256", "x", status=7).stderr
    assert missing not in wexa(*arguments, "--insecure", status=7).stderr


def test_the_resolver_and_the_local_address_are_the_ones_given(wexa, server):
    with servers.dnsmasq.start() as dns:
        url = server.url("/").replace("127.0.0.1", "site.test")
        resolver = ["--dns-servers", dns.address, "--dns-ipv4-addr", "127.0.0.2"]
        wexa(*resolver, "--interface", "host!127.0.0.2", url)
        senders = servers.dnsmasq.senders(dns)
    assert senders and set(senders) == {"127.0.0.2"}
    [request] = server.requests
    assert request.client == "127.0.0.2"


@pytest.mark.parametrize(
    "option, value, status",
    [
        ("--dns-servers", "x", 43),
        ("--dns-servers", "127.0.0.1:99999", 43),
        ("--dns-ipv4-addr", "x", 43),
        ("--dns-ipv6-addr", "x", 4),
        ("--interface", "host!", 43),
        ("--interface", "if!", 43),
    ],
)
@pytest.mark.parametrize("mode", ["--no-parallel", "--parallel"])
def test_a_refused_resolver_or_local_address_stops_the_run(wexa, server, mode, option, value, status):
    errors = wexa(mode, option, value, server.url("/"), status=status).stderr
    assert errors.startswith(f"wexa: ({status}) cannot use {option} '{value}': ")
    assert errors.count("\n") == 1 and not server.requests


@pytest.mark.parametrize(
    "option, value",
    [
        ("--header", "X-Own: 1\r\nX-Injected: 1"),
        ("--user-agent", "agent\r\nX-Injected: 1"),
        ("--referer", "here\nX-Injected: 1"),
        ("--range", "0-1\rX-Injected: 1"),
        ("--request", "GET / HTTP/1.1\r\nX-Injected: 1\r\n\r\nGET"),
        ("--request-target", "/\nX-Injected: 1"),
    ],
)
@pytest.mark.parametrize("mode", ["--no-parallel", "--parallel"])
def test_a_line_end_in_a_request_text_stops_the_run_unsent(wexa, mode, option, value):
    assert refused_unconnected(wexa, mode, option, value) == refusal(option, value)


@pytest.mark.parametrize(
    "field, refused",
    [
        ("a=b;type=text/plain\r\nX-Injected: 1", "text/plain\r\nX-Injected: 1"),
        ('a=b;headers="X-Own: 1\nX-Injected: 1"', "X-Own: 1\nX-Injected: 1"),
        ("a=@up load;headers=X-Own: 1\rX-Injected: 1", "X-Own: 1\rX-Injected: 1"),
    ],
)
@pytest.mark.parametrize("mode", ["--no-parallel", "--parallel"])
def test_a_line_end_in_a_form_part_stops_the_run_unsent(wexa, upload, mode, field, refused):
    assert refused_unconnected(wexa, mode, "--form", field) == refusal("--form", refused)
    inner = ["-F", "g=(;type=multipart/mixed", "-F", field, "-F", "=)"]
    assert refused_unconnected(wexa, mode, *inner) == refusal("--form", refused)


def refused_unconnected(wexa, mode, *arguments):
    """The last message of a run that must end with 43 before it connects."""
    with socket.create_server(("127.0.0.1", 0)) as listener:
        url = f"http://127.0.0.1:{listener.getsockname()[1]}/"
        errors = wexa(mode, "--max-time", "10", *arguments, url, status=43).stderr
        listener.setblocking(False)
        with pytest.raises(BlockingIOError):
            listener.accept()
    return errors.splitlines()[-1]


def refusal(option, value):
    shown = value.replace("\r", "\\r").replace("\n", "\\n")
    return f"wexa: (43) cannot use {option} '{shown}': {BAD_ARGUMENT}"
