"""FTP, FTPS, SCP and SFTP as a user of the command meets them."""

import os
import pathlib
import socket

import pytest

import servers.sshd
import servers.tls_ftp
import servers.vsftpd
from servers.scripted_http import PATIENCE

CONTENT = os.urandom(300_000)


def trust(wexa, sshd, key_file="host_ed25519.pub"):
    (wexa.home / ".ssh").mkdir(exist_ok=True)
    key = (sshd.files / key_file).read_text()
    (wexa.home / ".ssh" / "known_hosts").write_text(f"[127.0.0.1]:{sshd.port} {key}")


@pytest.fixture
def site(request, wexa):
    """A server: `url` names its directory `root`, and `options` are what it takes to get in."""
    if request.param in ("scp", "sftp"):
        with servers.sshd.start() as sshd:
            trust(wexa, sshd)
            sshd.url, sshd.options = f"{request.param}://{sshd.authority}/~", ["--key", sshd.files / "key"]
            yield sshd
    else:
        tls = {"ftp": "none", "ftp-auth": "explicit", "ftps": "implicit"}[request.param]
        with servers.vsftpd.start(tls) as vsftpd:
            vsftpd.options = [] if tls == "none" else ["--ssl-reqd", "--cacert", vsftpd.ca]
            yield vsftpd


def on(*protocols):
    return pytest.mark.parametrize("site", protocols, indirect=True)


@on("ftp", "ftp-auth", "ftps", "scp", "sftp")
def test_files_go_up_and_come_down(wexa, site):
    files = {"full": CONTENT, "empty": b""}
    for name, content in files.items():
        pathlib.Path(name).write_bytes(content)
    wexa(*site.options, "-T", "{full,empty}", f"{site.url}/")
    wexa(*site.options, "-o", "#1.copy", f"{site.url}/{{full,empty}}")
    for name, content in files.items():
        assert (site.root / name).read_bytes() == pathlib.Path(f"{name}.copy").read_bytes() == content
    wexa(*site.options, f"{site.url}/missing", status=78)


@on("ftp", "sftp")
def test_half_a_file_is_completed_in_either_direction(wexa, site):
    local = pathlib.Path("file")
    local.write_bytes(CONTENT[:1000])
    wexa(*site.options, "--ftp-create-dirs", "-T", local, f"{site.url}/new/")
    local.write_bytes(CONTENT)
    sent = wexa(*site.options, "-C", "-", "-w", "%{size_upload}", "-T", local, f"{site.url}/new/")
    assert int(sent.stdout) == len(CONTENT) - 1000

    local.write_bytes(CONTENT[:2000])
    os.utime(site.root / "new" / "file", (1e9, 1e9))
    wexa(*site.options, "-C", "-", "--remote-time", "-O", f"{site.url}/new/file")
    assert local.read_bytes() == CONTENT
    assert local.stat().st_mtime == 1e9


@on("ftp")
def test_a_local_file_that_nothing_came_into_keeps_its_time(wexa, site):
    local, remote = pathlib.Path("file"), site.root / "file"
    remote.write_bytes(CONTENT[:1000])
    os.utime(remote, (1e9, 1e9))
    for content, condition in [(b"newer", ["-z", local]), (CONTENT[:1000], ["-C", "-"])]:
        local.write_bytes(content)
        os.utime(local, (2e9, 2e9))
        wexa(*site.options, "-R", *condition, "-o", local, f"{site.url}/file")
        assert (local.read_bytes(), local.stat().st_mtime) == (content, 2e9)


@on("ftp", "sftp")
def test_crlf_reaches_the_stored_file(wexa, site):
    pathlib.Path("lines").write_bytes(b"one\ntwo\r\nthree\n")
    wexa(*site.options, "--crlf", "-T", "lines", f"{site.url}/")
    assert (site.root / "lines").read_bytes() == b"one\r\ntwo\r\nthree\r\n"


@on("scp")
@pytest.mark.parametrize("option", ["--crlf", "--use-ascii"])
def test_scp_which_sends_the_size_first_converts_no_line_ends(wexa, site, option):
    pathlib.Path("lines").write_bytes(b"one\ntwo\n")
    (site.root / "lines").write_bytes(b"kept")
    errors = wexa(*site.options, option, "-T", "lines", f"{site.url}/", status=25).stderr
    assert errors.endswith("wexa: (25) SCP cannot convert the line ends of an upload\n")
    assert (site.root / "lines").read_bytes() == b"kept"


@on("ftp", "scp", "sftp")
@pytest.mark.parametrize("name", ["directory", "-"])
def test_an_unreadable_upload_leaves_the_remote_file_alone(wexa, site, name):
    pathlib.Path("directory").mkdir()
    (site.root / "directory").write_text("kept")
    (site.root / "directory").chmod(0o666)  # so that the server could spoil it
    stdin = os.open("directory", os.O_RDONLY)
    try:
        errors = wexa(*site.options, "-T", name, f"{site.url}/directory", stdin=stdin, status=26).stderr
    finally:
        os.close(stdin)
    assert (site.root / "directory").read_text() == "kept"
    assert errors.startswith(f"wexa: cannot open '{name}': Is a directory\n")


@pytest.mark.parametrize("mode", ["active", "passive"])
@pytest.mark.parametrize("server_notice", ["first", "last"])
def test_the_command_channel_is_cleared_in_either_mode_of_ccc(wexa, mode, server_notice):
    with servers.tls_ftp.start(ccc=server_notice) as server:
        login = ["--ftp-ssl-control", "--cacert", server.ca, "--ftp-ssl-ccc", "--ftp-ssl-ccc-mode", mode]
        assert wexa(*login, f"{server.url}/file").stdout == server.body.encode()


@pytest.mark.parametrize("reply", ["221 Bye", ""])
def test_a_private_command_channel_ends_with_its_close_notice_though_quit_goes_unanswered(wexa, reply):
    with servers.tls_ftp.start(quit_reply=reply) as server:
        login = ["--ftp-ssl-control", "--cacert", server.ca]
        assert wexa(*login, f"{server.url}/file").stdout == server.body.encode()
        assert server.farewells.get(timeout=PATIENCE) == "close notify"


@on("ftp")
@pytest.mark.parametrize("driver", [[], ["-Z"]])
def test_the_farewells_of_connections_that_stay_open_to_the_end_are_shown(wexa, site, driver):
    (site.root / "file").write_text("kept")
    # Two connections, since the second name is another host's to the pool.
    names = ["--resolve", f"localhost:{site.port}:127.0.0.1", f"{site.url}/file", f"ftp://localhost:{site.port}/file"]
    shown = wexa(*driver, "-v", *names).stderr
    assert shown.count("> QUIT") == 2 and shown.count("< 221 ") == 2
    assert shown.rindex("< 221 ") > shown.rindex("left intact")
    wexa(*driver, "--trace-ascii", wexa.home / "trace", *names)
    assert (wexa.home / "trace").read_text().count("0000: QUIT") == 2


@pytest.mark.parametrize("level", [[], ["--ssl"], ["--ssl-reqd"]])
def test_an_ftps_url_wants_its_data_private_too(wexa, level):
    with servers.tls_ftp.start("implicit", prot="536 Not here") as server:
        wexa(*level, "--cacert", server.ca, f"{server.url}/file", status=64)


@on("scp")
def test_scp_spoils_no_file_by_resuming_or_appending(wexa, site):
    local, remote = pathlib.Path("file"), site.root / "file"
    local.write_text("first")
    remote.write_text("first and second")
    wexa(*site.options, "-C", "-", "-O", f"{site.url}/file", status=36)
    wexa(*site.options, "--append", "-T", local, f"{site.url}/", status=25)
    assert (local.read_text(), remote.read_text()) == ("first", "first and second")


@on("sftp")
def test_a_changed_host_key_is_refused_unless_it_is_vouched_for(wexa, site):
    (site.root / "file").touch()
    trust(wexa, site, "stranger.pub")
    login = ["-u", f"{servers.sshd.USER}:{site.password}", "--list-only", f"sftp://127.0.0.1:{site.port}/~/"]
    wexa(*login, status=60)
    assert b"file" in wexa(*login, "--hostpubsha256", site.ed25519_sha256).stdout.split()


def test_a_server_that_hangs_up_is_not_blamed_on_an_old_errno(wexa):
    with socket.create_server(("127.0.0.1", 0)) as listener:
        with wexa.start("-s", "-S", f"ftp://127.0.0.1:{listener.getsockname()[1]}/") as process:
            listener.accept()[0].close()
            errors = process.communicate(timeout=PATIENCE)[1].decode()
    assert (process.returncode, errors) == (56, "wexa: (56) response reading failed (connection closed)\n")
