"""Everyday use against a real server."""

import os
from pathlib import Path

import pytest

import servers
import servers.nginx
from servers.certificates import Authority

CONTENT = os.urandom(3_000_000)
MODIFIED = 1_600_000_000


@pytest.fixture
def file_url(nginx):
    (nginx.root / "file").write_bytes(CONTENT)
    os.utime(nginx.root / "file", (MODIFIED, MODIFIED))
    return nginx.url + "/file"


def test_download_with_the_meter_through_a_redirect_and_compression(wexa, nginx, file_url):
    errors = wexa("-OL", "--compressed", nginx.url + "/redirect/302/gzip/file").stderr
    assert Path("file").read_bytes() == CONTENT
    assert "% Total" in errors and errors.endswith("\n")
    assert wexa("-s", file_url).stdout == CONTENT
    # The meter of an upload that never waits for its input ends its line too.
    errors = wexa("-T", ".", nginx.url + "/put", input=b"up").stderr
    assert "% Total" in errors and errors.endswith("\n")


def test_resume_adds_the_rest_once(wexa, file_url):
    wexa("-r", "0-99999", file_url, "-o", "out")
    for status in [b"206", b"416"]:
        assert wexa("-C-", file_url, "-oout", "-w%{http_code}").stdout == status
        assert Path("out").read_bytes() == CONTENT


@pytest.mark.parametrize(
    "condition", [["-z", "out"], ["-z", "Sun, 13 Sep 2020 12:26:40 GMT"], ["--etag-compare", "tag"]]
)
def test_an_unchanged_file_is_left_alone(wexa, file_url, condition):
    wexa("-R", "--etag-save", "tag", file_url, "-o", "out")
    assert Path("out").stat().st_mtime == MODIFIED
    assert wexa(*condition, file_url, "-oout", "-w%{http_code}").stdout == b"304"
    assert Path("out").read_bytes() == CONTENT


def test_many_files_go_up_in_turn_and_come_down_in_parallel(wexa, nginx):
    contents = [CONTENT[n : 500 * n] for n in range(200)]
    for n, content in enumerate(contents):
        Path(str(n)).write_bytes(content)
    connects = wexa("-fT", "[0-199]", nginx.url + "/dir/", "-w", "%{num_connects}").stdout
    assert connects == b"1" + b"0" * 199

    wexa("-fZ", "--parallel-max", "20", nginx.url + "/dir/[0-199]", "-o", "#1.copy")
    assert [Path(f"{n}.copy").read_bytes() for n in range(200)] == contents


def test_https_trusts_what_options_or_the_environment_name(wexa, tmp_path):
    authority = Authority(tmp_path)
    identity = authority.issue("server")
    with servers.directory() as home, servers.free_ports(1) as ports:
        listen = f"""listen 127.0.0.1:{ports[0]} ssl;
            ssl_certificate {identity.cert}; ssl_certificate_key {identity.key};"""
        with servers.nginx.serve(home, ports, servers.nginx.site(home, listen)):
            url = f"https://127.0.0.1:{ports[0]}/"
            assert "\nMore details here: " in wexa(url, status=60).stderr
            wexa(url, "--insecure")
            wexa(url, "--cacert", authority.cert, env={"WEXA_CA_BUNDLE": "none"})
            wexa(url, env={"WEXA_CA_BUNDLE": str(authority.cert), "SSL_CERT_FILE": "none"})
            wexa(url, env={"SSL_CERT_FILE": str(authority.cert)})
            wexa(url, "--insecure", "--pinnedpubkey", authority.pin(), status=90)
