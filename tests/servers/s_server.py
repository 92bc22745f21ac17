"""`openssl s_server`, for handshakes that nginx will not make. It answers any GET with a status page."""

import contextlib

from servers import Server, directory, free_ports, program, running


@contextlib.contextmanager
def start(files, arguments):
    """File names in `arguments` are relative to the directory `files`."""
    with directory() as home, free_ports(1) as (port,):
        command = [program("openssl"), "s_server", "-www", "-accept", f"127.0.0.1:{port}", *arguments.split()]
        with running(command, [port], home / "log", cwd=files):
            yield Server(port=port, url=f"https://127.0.0.1:{port}/")
