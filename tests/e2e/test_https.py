"""HTTPS as a user of the command meets it."""

import pathlib

import pytest

import servers.late_client_cert
import servers.nginx
import servers.s_server
from servers.certificates import Authority, self_signed


@pytest.fixture
def https():
    with servers.nginx.start(https=True) as running:
        yield running


def test_an_unknown_authority_is_refused_until_it_is_trusted(wexa, https):
    url = f"{https.https_url}/tls"
    refused = wexa("-sS", "--cacert", self_signed(".", "other").cert, url, status=60)
    assert refused.stderr.startswith("wexa: (60) SSL certificate problem: unable to get local issuer certificate\n")
    assert "certificates.md" in refused.stderr
    assert https.access_log.read_text() == ""

    wexa("--cacert", https.ca, url)
    wexa(url, env={"WEXA_CA_BUNDLE": str(https.ca)})
    wexa("--insecure", url)


def test_the_urls_of_one_run_share_their_session(wexa, https):
    url = f"{https.https_url}/tls"
    done = wexa("--cacert", https.ca, "-H", "Connection: close", "-w", r"\n", url, url)
    assert [line.split()[1] for line in done.stdout.splitlines()] == [b".", b"r"]


def test_the_report_can_show_the_certificates(wexa, https):
    done = wexa("--cacert", https.ca, "-o", "/dev/null", "-w", "%{num_certs} %{certs}", f"{https.https_url}/tls")
    assert done.stdout.startswith(b"1 Subject:CN = server\n")
    assert done.stdout.count(b"-----BEGIN CERTIFICATE-----") == 1


@pytest.mark.parametrize("version, count", [("1.2", 1), ("1.3", 5)])
def test_the_key_log_has_the_secrets_that_the_server_has(wexa, tmp_path, version, count):
    identity = self_signed(tmp_path, "server")
    with servers.s_server.start(tmp_path, "-cert server.crt -key server.key -keylogfile theirs") as server:
        wexa("--cacert", identity.cert, "--tls-max", version, server.url, env={"SSLKEYLOGFILE": "ours"})
    theirs = [line for line in pathlib.Path("theirs").read_text().upper().splitlines() if not line.startswith("#")]
    assert len(theirs) == count
    assert sorted(pathlib.Path("ours").read_text().splitlines()) == sorted(theirs)


def test_a_client_certificate_is_sent_when_asked_for_after_the_handshake(wexa, tmp_path):
    authority = Authority(tmp_path)
    authority.issue("good")
    client = authority.issue("client")
    with servers.late_client_cert.start(tmp_path) as server:
        trusted = ["--cacert", authority.cert, server.url]
        assert wexa("--cert", client.cert, "--key", client.key, *trusted).stdout == b"commonName=client"
        assert wexa(*trusted).stdout == b"no post-handshake authentication"


def test_tls13_cipher_suites_are_ignored_with_a_warning(wexa, tmp_path):
    identity = self_signed(tmp_path, "server")
    with servers.s_server.start(tmp_path, "-cert server.crt -key server.key") as server:
        done = wexa("--cacert", identity.cert, "--tls13-ciphers", "TLS_AES_128_GCM_SHA256", server.url)
    assert done.stderr.startswith("Warning: ignoring --tls13-ciphers, not supported by libwexa with OpenSSL/")
    assert b"Protocol  : TLSv1.3\n" in done.stdout
