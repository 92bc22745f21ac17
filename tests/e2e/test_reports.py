"""The write-out report, the command's own meters and the generated source."""

import json
import os
import re
import subprocess
import tempfile
from pathlib import Path

import pytest

from servers.scripted_http import PATIENCE, response

INCLUDE = Path(__file__).resolve().parents[2] / "include"


def test_every_variable_in_json_and_as_text(wexa, server):
    server.on("/old", response(status=302, headers=["Location: /new?b"]))
    server.on("/new", response(b"body", headers=["Content-Type: a/b"]))
    url = f"http://me:pw@127.0.0.1:{server.port}/old?a#top"
    names = list(json.loads(wexa(url, "-oout", "-w%{json}").stdout))[:-1]
    form = "%{json}" + "".join(f"\\n%{{{name}}}" for name in names)
    first, *texts = wexa(url, "-L", "-oout", "-e", "ref", "-d", "xyz", "-w", form).stdout.decode().split("\n")
    facts = json.loads(first)

    assert len(names) == 65 and facts["wexa_version"].startswith("libwexa/")
    for name, text in zip(names, texts, strict=True):
        value = facts[name]
        assert text == (value or "") if value is None or isinstance(value, str) else float(text) == value, name
    expected = {
        "content_type": "a/b", "errormsg": None, "exitcode": 0, "filename_effective": "out",
        "http_code": 200, "response_code": 200, "http_version": "1.1", "method": "GET",
        "num_certs": 0, "num_connects": 1, "num_headers": 2, "num_redirects": 1, "num_retries": 0,
        "referer": "ref", "remote_ip": "127.0.0.1", "remote_port": server.port, "size_download": 4,
        "url": url, "url.fragment": "top", "url.host": "127.0.0.1", "url.password": "pw",
        "url.path": "/old", "url.port": str(server.port), "url.query": "a", "url.scheme": "http",
        "url.user": "me", "url.zoneid": None, "urle.path": "/new", "urle.query": "b", "urlnum": 0,
    }
    assert {name: facts[name] for name in expected} == expected


def test_json_stays_valid_for_long_and_ill_formed_texts(wexa, server):
    url = server.on("/", response(headers=["Content-Type: @"]).replace(b"@", b'"caf\xe9"')) + "#" + '"' * 60_000
    facts = json.loads(wexa(url, "-w%{json}").stdout)
    assert (facts["url"], facts["content_type"]) == (url, '"café"')


def test_write_out_syntax_and_directives(wexa, server, refused_url):
    url = server.on("/", response())
    done = wexa("-s", url, "-w", r"%%%a\t\x%header{a}%{header_json}%{nope}%{stderr}e%{stdout}%{url %")
    assert done.stdout == b"%%a\t\\x{\n}%{url %"
    assert done.stderr == "wexa: unknown --write-out variable: 'nope'\ne"

    wexa(refused_url, url, "-w", r"%output{>>log}%{http_code} %{onerror}%{exitcode}\n%output{last}%{url}")
    assert (Path("log").read_text(), Path("last").read_text()) == ("000 7\n200 ", refused_url)


def test_the_meters_end_complete(wexa, server):
    url = server.on("/", response(b"x" * 1000))
    assert wexa("-#", url, "-oout", env={"COLUMNS": "30"}).stderr.endswith("\r" + "#" * 23 + " 100.0%\n")
    assert re.fullmatch(r"DL% .*\r100 --   3000     0     3     0 [^\r]*\n", wexa("-Z", url + "?[1-3]").stderr, re.S)


def without_boundaries(request):
    sent = f"{request.method} {request.target}\n{request.headers.items()}\n".encode() + request.body
    return re.sub(rb"-{20,}\w+", b"BOUNDARY", sent)


def build_and_run(source):
    sanitize = [f"-fsanitize={kinds}" for kinds in [os.environ.get("WEXA_SANITIZE")] if kinds]
    library = Path(os.environ["WEXA_BUILD_DIR"], "lib", "libwexa.a")
    subprocess.run(
        ["cc", "-std=c99", "-Wall", "-Wextra", "-Wpedantic", "-Werror", *sanitize, f"-I{INCLUDE}", source, library]
        + [f"-l{name}" for name in ["ssh2", "cares", "ssl", "crypto", "z", "stdc++", "m"]],
        check=True,
    )
    subprocess.run(["./a.out"], check=True, timeout=PATIENCE)


@pytest.mark.parametrize("mode", [[], ["-Z", "--parallel-max", "1"]])
def test_generated_source_sends_the_same_requests(wexa, server, mode):
    Path("binary").write_bytes(bytes(range(256)) + b"\0a??/")
    wexa(
        *mode, "--libwexa", "main.c",
        "-H", 'X-Odd: "a\\b?', "-A", "agent", "--data-binary", "@binary", server.url("/data"), "--next",
        "-Fa=(;type=multipart/mixed", "-F=@binary;headers=X: 1", "-F=<binary;encoder=base64", "-F=)",
        "-Fb=é;filename=f", server.url("/form"), "--next",
        "--http1.0", "--tlsv1.2", server.url("/plain"),
    )
    build_and_run("main.c")
    sent = [*map(without_boundaries, server.requests)]
    assert len(sent) == 6 and sent[3:] == sent[:3]
    assert Path("main.c").read_text().count("WEXAOPT_WRITEFUNCTION was set to a function pointer") == 1


def test_generated_source_sets_the_request_texts_in_the_commands_order(wexa, server):
    wexa("--libwexa", "main.c", "-X", "PUT", "-e", "here", "-A", "agent", "-H", "X: 1", "-r", "0-1",
         "--request-target", "/t", server.url())
    named = ["REQUEST_TARGET", "RANGE", "HTTPHEADER", "REFERER", "USERAGENT", "CUSTOMREQUEST"]
    found = re.findall(r"wexa_easy_setopt\(hnd, WEXAOPT_(\w+),", Path("main.c").read_text())
    assert [name for name in found if name in named] == named


def test_generated_source_keeps_zeros_and_stays_within_a_cut_text(wexa, server):
    wexa("--libwexa", "main.c", "--max-redirs", "0", "-d", "x" * 3000, server.url())
    assert "wexa_easy_setopt(hnd, WEXAOPT_MAXREDIRS, 0L);" in Path("main.c").read_text()
    build_and_run("main.c")
    assert server.requests[1].body == b"x" * 2000 + b"..."


def test_generated_source_with_a_password_is_for_its_owner_only(wexa, server):
    wexa("--libwexa", "main.c", "-u", "me:secret", server.url())
    assert "me:secret" in Path("main.c").read_text()
    assert Path("main.c").stat().st_mode & 0o777 == 0o600


@pytest.mark.parametrize("option", [["--libwexa"], ["--trace"], ["--trace-ascii"], ["-v", "--stderr"]])
def test_files_with_the_passwords_sent_become_their_owners_only(wexa, server, option):
    Path("old").write_text("from before")
    Path("old").chmod(0o644)
    for name in ["new", "old"]:
        wexa(*option, name, "-su", "me:secret", server.url())
        assert Path(name).stat().st_mode & 0o777 == 0o600
        assert "from before" not in Path(name).read_text()
    wexa(*option, "/dev/null", "-s", server.url())
    assert Path("/dev/null").stat().st_mode & 0o777 == 0o666

    wexa("--stderr", "messages", "-s", server.url())
    assert Path("messages").stat().st_mode & 0o777 == 0o666 & ~current_umask()


def current_umask():
    mask = os.umask(0)
    os.umask(mask)
    return mask


def test_a_program_that_cannot_be_written_is_an_error(wexa, server, refused_url):
    for name, error in [("no/dir/main.c", "open no/dir/main.c to write"), ("/dev/full", "write")]:
        assert wexa("-s", "--libwexa", name, server.url(), status=23).stderr == ""
        errors = wexa("-sS", "--libwexa", name, server.url(), status=23).stderr
        assert errors.startswith(f"wexa: Failed to {error} libwexa code")
    wexa("-s", "--libwexa", "no/dir/main.c", refused_url, status=7)


@pytest.mark.skipif(os.geteuid() != 0, reason="needs root to run the command as another user")
@pytest.mark.parametrize("option", ["--libwexa", "--trace", "--trace-ascii"])
def test_a_file_that_cannot_be_made_its_owners_only_keeps_its_text(wexa, server, option):
    with tempfile.TemporaryDirectory() as folder:  # pytest's own is closed to other users
        os.chmod(folder, 0o755)
        shared = Path(folder, "shared")
        shared.write_text("from before")
        shared.chmod(0o666)  # another user may write it, but not change its mode
        subprocess.run(["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", wexa.path,
                        "-q", option, shared, "-so", "/dev/null", server.url()],
                       env=wexa.env, stderr=subprocess.DEVNULL, timeout=PATIENCE, check=False)
        assert shared.read_text() == "from before"
        assert shared.stat().st_mode & 0o777 == 0o666


def test_generated_source_turns_off_what_the_command_turns_off(wexa, server):
    wexa("--libwexa", "main.c", "--no-tcp-nodelay", server.url())
    assert "wexa_easy_setopt(hnd, WEXAOPT_TCP_NODELAY, 0L);" in Path("main.c").read_text()
