"""asyncssh's SCP and SFTP server: an SSH server of another make than OpenSSH's.

Any user logs in with the key `files/key`, into `root`. Its host key is `files/host_ed25519`. It
waits for each acknowledgement that SCP owes it, and `log` tells each SCP step and failure. With
`owner`, the long entries of a listing name that text as every file's owner: they can be longer than
the 1023 bytes at which OpenSSH's server cuts them.
"""

import contextlib
import sys

USER = "tester"


def _serve(root, port, files, owner=""):
    """Runs in a program of its own, which sees none of the package."""
    import asyncio
    import logging

    import asyncssh

    class SFTPServer(asyncssh.SFTPServer):
        def format_user(self, uid):
            return owner or super().format_user(uid)

    logging.basicConfig(level=logging.DEBUG, stream=sys.stderr, format="%(name)s: %(message)s")
    asyncssh.set_debug_level(1)

    async def serve():
        await asyncssh.listen(
            "127.0.0.1",
            int(port),
            server_host_keys=[f"{files}/host_ed25519"],
            authorized_client_keys=f"{files}/key.pub",
            sftp_factory=lambda channel: SFTPServer(channel, chroot=root),
            allow_scp=True,
            reuse_address=True,
        )
        await asyncio.Future()

    asyncio.run(serve())


@contextlib.contextmanager
def start(owner=""):
    from servers import Server, directory, free_ports, running
    from servers.sshd import make_key

    with directory() as home, free_ports(1) as (port,):
        files = home / "files"
        server = Server(port=port, root=home / "root", files=files, log=home / "log")
        server.authority = f"{USER}@127.0.0.1:{port}"
        files.mkdir()
        server.root.mkdir()
        make_key(files / "host_ed25519")
        make_key(files / "key")
        command = [sys.executable, "-B", __file__, server.root, str(port), files, owner]
        with running(command, [port], server.log):
            yield server


if __name__ == "__main__":
    _serve(*sys.argv[1:])
