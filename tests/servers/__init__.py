"""Real servers for the tests, each run from a temporary directory on free loopback ports.

Module NAME has a context manager `start()` that gives a `Server`. pytest uses it directly; the C++
tests go through `python3 -m servers NAME`.
"""

import contextlib
import os
import shutil
import socket
import subprocess
import tempfile
import time
import types
from pathlib import Path

START_TIMEOUT = 30


class Server(types.SimpleNamespace):
    """What a test needs to know of a running server: its ports, directories and so on."""


# Where scripts/test unpacks the servers that it does not install.
UNPACKED = Path(__file__).resolve().parents[2] / "build" / "servers"


def program(name):
    """The path of a server program: an unpacked one, else one on the PATH or in /usr/sbin."""
    unpacked = f"{UNPACKED}/usr/sbin:{UNPACKED}/usr/bin"
    path = shutil.which(name, path=f"{unpacked}:{os.environ['PATH']}:/usr/sbin:/sbin")
    if not path:
        raise FileNotFoundError(f"{name} is missing; scripts/test provides it")
    return path


def _with_unpacked_libraries():
    """The environment for an unpacked program, which finds the libraries unpacked with it first."""
    folders = sorted({str(library.parent) for library in UNPACKED.glob("**/lib*.so*")})
    environment = dict(os.environ)
    environment["LD_LIBRARY_PATH"] = ":".join(filter(None, [*folders, os.environ.get("LD_LIBRARY_PATH")]))
    return environment


@contextlib.contextmanager
def directory():
    with tempfile.TemporaryDirectory(prefix="wexa-server-") as name:
        yield Path(name)


@contextlib.contextmanager
def free_ports(count):
    """Ports that nobody else is given until the block ends.

    Each is held by a socket that is bound but does not listen. A server that sets SO_REUSEADDR,
    as all of ours do, can still take it, so tests that run side by side never race for one.
    """
    with contextlib.ExitStack() as stack:
        holders = [stack.enter_context(socket.socket()) for _ in range(count)]
        for holder in holders:
            holder.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
            holder.bind(("127.0.0.1", 0))
        yield [holder.getsockname()[1] for holder in holders]


def _accepts(port):
    with socket.socket() as probe:
        return probe.connect_ex(("127.0.0.1", port)) == 0


@contextlib.contextmanager
def running(command, ports, log, **popen_arguments):
    """Runs a server until the block ends, once it listens on `ports`. Its output goes to `log`."""
    popen_arguments.setdefault("stdin", subprocess.DEVNULL)
    if UNPACKED in Path(command[0]).parents:
        popen_arguments.setdefault("env", _with_unpacked_libraries())
    with open(log, "ab") as output:
        process = subprocess.Popen(command, stdout=output, stderr=output, **popen_arguments)
    try:
        deadline = time.monotonic() + START_TIMEOUT
        while not all(map(_accepts, ports)):
            if process.poll() is not None or time.monotonic() > deadline:
                raise RuntimeError(f"{command[0]} did not start:\n{Path(log).read_text()}")
            time.sleep(0.005)
        yield process
    finally:
        process.terminate()
        process.wait()
