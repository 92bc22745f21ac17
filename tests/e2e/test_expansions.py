"""Globs, variables, forms and IPFS, from the command line to the request."""

import email
import email.policy
from pathlib import Path

import pytest

from servers.scripted_http import response

BINARY = bytes(range(256)) * 400


def form_parts(request):
    head = f"Content-Type: {request.headers['Content-Type']}\r\n\r\n".encode()
    form = email.message_from_bytes(head + request.body, policy=email.policy.HTTP)
    assert request.complete and not form.defects
    return form.get_payload()


def summary(part):
    content = [*map(summary, part.get_payload())] if part.is_multipart() else part.get_payload(decode=True)
    return part.get_param("name", header="Content-Disposition"), part.get_filename(), content


def test_globs_name_their_outputs(wexa, server):
    wexa(server.url("/{a,b}/[09-10]"), "-o", "#2#1#3")
    assert {path.name: path.read_text() for path in Path().iterdir()} == {
        "09a#3": "/a/09", "10a#3": "/a/10", "09b#3": "/b/09", "10b#3": "/b/10",
    }


@pytest.mark.parametrize("mode", [[], ["-Z"]])
def test_a_huge_range_starts_at_once(wexa, refused_url, mode):
    wexa(*mode, "--fail-early", refused_url + "[1-1000000000000]", status=7)


def test_a_bad_pattern_gets_a_caret(wexa):
    assert wexa("http://h/a{b", status=3).stderr == (
        "wexa: (3) unmatched brace in URL position 11:\nhttp://h/a{b\n          ^\n"
    )
    assert wexa("-s", "[" * 100_000, status=3).stderr == ""


def test_variables_reach_the_request(wexa, server):
    arguments = ["--variable", "%WHO", "--variable", "text@-", "--expand-data", '"{{text:json}}"']
    wexa(*arguments, "--expand-url", server.url("/{{WHO:trim:url}}"), env={"WHO": " a b "}, input=b'"\n')
    assert (server.requests[0].target, server.requests[0].body) == ("/a%20b", rb'"\"\n"')
    assert "variable expansion failure" in wexa("--expand-url", "{{a:upper}}", status=2).stderr


def test_a_form_reads_back(wexa, server):
    Path("a.bin").write_bytes(BINARY)
    Path("b.txt").write_text("bee")
    fields = [
        "text=hello;type=text/x-a; charset=utf-8;headers=X-Part: 1",
        "files=@a.bin;encoder=base64,b.txt;filename=other",
        "nested=(;type=multipart/alternative", "=<b.txt", "=)",
    ]
    wexa(*(f"-F{field}" for field in fields), "--form-string", "plain=@b.txt;x", server.url())
    text, _, nested, _ = parts = form_parts(server.requests[0])
    assert [*map(summary, parts)] == [
        ("text", None, b"hello"),
        ("files", None, [(None, "a.bin", BINARY), (None, "other", b"bee")]),
        ("nested", None, [(None, None, b"bee")]),
        ("plain", None, b"@b.txt;x"),
    ]
    assert (text.get_content_type(), text.get_param("charset"), text["X-Part"]) == ("text/x-a", "utf-8", "1")
    assert nested.get_content_type() == "multipart/alternative"


@pytest.mark.parametrize("mode", [[], ["-Z"]])
@pytest.mark.parametrize("piped", [True, False])
def test_standard_input_goes_whole_into_every_request(wexa, server, mode, piped):
    Path("input").write_bytes(b"skip" + BINARY)
    server.on("/1", response(status=307, headers=["Location: /again"]))
    with open("input", "rb", buffering=0) as file:
        file.seek(4)
        source = {"input": BINARY} if piped else {"stdin": file}
        wexa(*mode, "-LF", "q=<-", "-F", "in=@-;encoder=base64", server.url("/[1-2]"), **source)
    sent = [[*map(summary, form_parts(request))] for request in server.requests]
    assert sent == [[("q", None, BINARY), ("in", "-", BINARY)]] * 3


@pytest.mark.parametrize("piped", [True, False])
def test_standard_input_reads_the_same_from_a_pipe_as_from_a_file(wexa, server, piped):
    # A form part takes what is left of it without reading it off; --data-binary reads it off.
    Path("input").write_bytes(BINARY)
    sections = [["-F", "a=<-"], ["-F", "b=@-"], ["--data-binary", "@-"], ["-F", "c=<-"]]
    arguments = [word for number, section in enumerate(sections, 1)
                 for word in ["--next", *section, server.url(f"/{number}")]]
    with open("input", "rb", buffering=0) as file:
        wexa(*arguments[1:], **({"input": BINARY} if piped else {"stdin": file}))
    forms, data, last = server.requests[:2], server.requests[2], server.requests[3]
    assert [summary(*form_parts(request)) for request in forms] == [("a", None, BINARY), ("b", "-", BINARY)]
    assert (data.body, summary(*form_parts(last))) == (BINARY, ("c", None, b""))


@pytest.mark.parametrize("field, status", [("a", 2), ("a=@missing", 26), ("a=b;encoder=rot13", 43)])
def test_a_bad_form_sends_nothing(wexa, server, field, status):
    wexa("-F", field, server.url(), status=status)
    assert not server.requests


def test_the_ipfs_gateway_is_found(wexa, server):
    for directory, path in [(wexa.home / ".ipfs", "/home"), (Path("repo"), "/repo/")]:
        directory.mkdir()
        (directory / "gateway").write_text(server.url(path) + "\r\nsecond line")
    both = {"IPFS_PATH": "repo", "IPFS_GATEWAY": server.url("")}
    assert wexa("ipfs://Cid/").stdout == b"/home/ipfs/Cid"
    assert wexa("ipns://name/a%20b?x=1", env={"IPFS_PATH": "repo"}).stdout == b"/repo/ipns/name/a%20b?x=1"
    assert wexa("ipfs://Cid", env=both).stdout == b"/ipfs/Cid"
    assert wexa("--ipfs-gateway", f"127.0.0.1:{server.port}/own", "ipfs://Cid", env=both).stdout == b"/own/ipfs/Cid"


@pytest.mark.parametrize(
    "options, status, message",
    [
        ([], 37, "IPFS automatic gateway detection failed"),
        (["--ipfs-gateway", "http://h:port"], 43, "--ipfs-gateway was given a malformed URL"),
        (["--ipfs-gateway", "http://h/?q"], 3, "malformed target URL"),
    ],
)
def test_a_bad_ipfs_gateway(wexa, options, status, message):
    errors = wexa(*options, "ipfs://Cid", status=status).stderr
    assert errors == f"wexa: {message}\nwexa: try 'wexa --help' for more information\n"


@pytest.mark.parametrize("url", ["ipfs://Cid/%2e%2e/%2e%2e/api", "ipfs://Cid/..%2f..", "ipns://../api"])
def test_an_ipfs_url_stays_below_its_content(wexa, refused_url, url):
    assert "malformed target URL" in wexa("--ipfs-gateway", refused_url, url, status=3).stderr
