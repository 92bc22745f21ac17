"""The command on a pseudo-terminal."""

import fcntl
import os
import select
import signal
import termios
from pathlib import Path

import pytest

from servers.scripted_http import PATIENCE, response


class Terminal:
    def __init__(self):
        self.master, self.slave = os.openpty()

    def start(self, wexa, *arguments, **options):
        """Starts the command with this as its controlling terminal and all three streams."""
        streams = dict.fromkeys(["stdin", "stdout", "stderr"], self.slave)
        return wexa.start(
            *arguments,
            start_new_session=True,
            preexec_fn=lambda: fcntl.ioctl(2, termios.TIOCSCTTY, 0),
            **(streams | options),
        )

    def read_until(self, end):
        shown = b""
        while not shown.endswith(end):
            assert select.select([self.master], [], [], PATIENCE)[0], shown
            shown += os.read(self.master, 1)
        return shown

    def finish(self, process, status=0):
        """Gives what the command showed and has not been read."""
        assert process.wait(PATIENCE) == status
        os.write(self.slave, b"<end>")
        return self.read_until(b"<end>").removesuffix(b"<end>")

    def echoes(self):
        return bool(termios.tcgetattr(self.slave)[3] & termios.ECHO)


@pytest.fixture
def terminal():
    try:
        opened = Terminal()
    except OSError as error:  # a machine or container with no pseudo-terminals to give
        pytest.skip(f"no pseudo-terminal: {error.strerror}")
    yield opened
    os.close(opened.master)
    os.close(opened.slave)


def test_the_password_is_read_from_the_terminal_without_echo(wexa, server, terminal):
    Path("upload").write_text("not the password\n")
    with open("upload") as upload:
        arguments = ["-s", "-u", "me;options", "-T-", server.url("/up"), "--libwexa", "source"]
        process = terminal.start(wexa, *arguments, stdin=upload)
    assert terminal.read_until(b":") == b"Enter host password for user 'me':"
    os.write(terminal.master, b"s3cret\n")
    assert terminal.finish(process) == b"\r\n/up"
    assert terminal.echoes()
    assert '"me;options:s3cret"' in Path("source").read_text()
    assert server.requests[0].body == b"not the password\n"


def test_an_interrupted_prompt_gives_the_echo_back(wexa, terminal):
    process = terminal.start(wexa, "h", "--next", "-u", "me", "h")
    assert terminal.read_until(b":") == b"Enter host password for user 'me' on URL #2:"
    assert not terminal.echoes()
    os.write(terminal.master, b"\x03")
    terminal.finish(process, -signal.SIGINT)
    assert terminal.echoes()


def test_binary_output_needs_to_be_asked_for(wexa, server, terminal):
    url = server.on("/binary", response(b"a\0b"))
    shown = terminal.finish(terminal.start(wexa, url), 23)
    assert shown.startswith(b"Warning: Binary output can mess up") and b"(23)" not in shown
    assert terminal.finish(terminal.start(wexa, url, "-o-")) == b"a\0b"


def test_a_file_after_terminal_output_is_written_as_it_is(wexa, server, terminal):
    url = server.on("/binary", response(b"a\0b"))
    process = terminal.start(wexa, server.url("/text"), "--next", "-i", url, "-o", "out")
    assert terminal.finish(process) == b"/text"
    assert Path("out").read_bytes() == response(b"a\0b")


def test_headers_are_bold_and_a_location_is_a_link(wexa, server, terminal):
    url = server.on("/dir/old", response(status=302, headers=["Location: new"]))

    def shown(*options, **env):
        return terminal.finish(terminal.start(wexa, "-i", url, *options, env=env)).decode()

    bold = "\033[1mLocation\033[0m: "
    assert f"{bold}\033]8;;{server.url('/dir/new')}\033\\new" in shown()
    assert f"{bold}new" in shown(VTE_VERSION="4801")
    assert "\033" not in shown("--no-styled-output")
