"""Fixtures that drive the built command as a script would."""

import os
import pathlib
import subprocess

import pytest

import servers.nginx
from servers.scripted_http import PATIENCE, ScriptedHttp

SANITIZER_STATUS = 199


class Command:
    """Runs the command in the current directory, with a home and an environment of its own."""

    def __init__(self, home):
        self.path = pathlib.Path(os.environ["WEXA_BUILD_DIR"], "wexa").resolve()
        self.home = home
        (home / ".wexarc").touch()  # or the search would go on to the real account's
        self.env = {
            "HOME": str(home),
            "COLUMNS": "400",  # no message is wrapped
            "ASAN_OPTIONS": f"exitcode={SANITIZER_STATUS}:verify_asan_link_order=0",
            "UBSAN_OPTIONS": f"exitcode={SANITIZER_STATUS}",
        }

    def start(self, *arguments, env=None, **options):
        """Gives a Popen. Each stream that `options` does not name is a pipe."""
        pipes = dict.fromkeys(["stdin", "stdout", "stderr"], subprocess.PIPE)
        return subprocess.Popen(
            [self.path, *map(str, arguments)], env=self.env | (env or {}), **(pipes | options)
        )

    def __call__(self, *arguments, status=0, input=None, **options):
        """Runs to the end and checks the exit status. Gives stdout as bytes, stderr as text."""
        with self.start(*arguments, **options) as process:
            try:
                out, errors = process.communicate(input, timeout=PATIENCE)
            finally:
                process.kill()
        errors = (errors or b"").decode(errors="replace")
        assert process.returncode == status, errors
        return subprocess.CompletedProcess(process.args, process.returncode, out, errors)


@pytest.fixture
def wexa(tmp_path_factory, tmp_path, monkeypatch):
    """The command. The test, and so the command, works in the empty `tmp_path`."""
    command = Command(tmp_path_factory.mktemp("home"))
    monkeypatch.chdir(tmp_path)
    return command


@pytest.fixture
def server():
    with ScriptedHttp() as scripted:
        yield scripted


@pytest.fixture
def nginx():
    with servers.nginx.start() as running:
        yield running


@pytest.fixture
def refused_url():
    """The URL of a port that is reserved, but on which nobody listens."""
    with servers.free_ports(1) as (port,):
        yield f"http://127.0.0.1:{port}/"
