"""An FTP server over TLS for what vsftpd does not do: CCC, and refusing PROT P.

With `tls` "explicit" it starts in the clear and takes AUTH TLS; with "implicit" it speaks TLS from
the start, under a certificate that the file `ca` vouches for. After agreeing to CCC it reads on in
the clear only once both ends have sent their close notice, as TLS demands: with `ccc` "first" it
sends its own and waits for the client's answer, with "last" it waits for the client's first; a
client that does not answer loses the connection. PROT P gets the reply `prot`, and QUIT the reply
`quit_reply` (none when it is empty); the queue `farewells` then tells how each client that spoke
TLS to the end left: "close notify", "cut" or "more". The data connections are always in the
clear, so a test that downloads asks for PROT C. Every file holds `body`.
"""

import contextlib
import queue
import socket
import ssl
import threading

from servers import Server, directory
from servers.certificates import Authority

PATIENCE = 60  # seconds to wait for a client
BODY = "served over ftp"


def _secured(context, connection):
    return context.wrap_socket(connection, server_side=True, suppress_ragged_eofs=False)


class _Control:
    """One control connection, which reads lines itself so that nothing is read ahead of CCC."""

    def __init__(self, connection, context, settings):
        self.connection = connection
        self.context = context
        self.prot = settings.prot
        self.ccc = settings.ccc
        self.quit_reply = settings.quit_reply
        self.farewells = settings.farewells
        self.unread = b""
        self.data = None

    def say(self, reply):
        self.connection.sendall(reply.encode() + b"\r\n")

    def read_line(self):
        while b"\n" not in self.unread:
            more = self.connection.recv(4096)
            if not more:
                return None
            self.unread += more
        line, _, self.unread = self.unread.partition(b"\n")
        return line.decode().rstrip("\r")

    def serve(self):
        self.say("220 Ready")
        while (line := self.read_line()) is not None:
            verb, _, argument = line.partition(" ")
            if not self.answer(verb.upper(), argument):
                return

    def answer(self, verb, argument):
        replies = {"USER": "331 Password?", "PASS": "230 Logged in", "PBSZ": "200 OK", "TYPE": "200 OK",
                   "PWD": '257 "/"', "CWD": "250 OK", "SIZE": f"213 {len(BODY)}"}
        if verb in replies:
            self.say(replies[verb])
        elif verb == "AUTH":
            self.say("234 Go on")
            self.connection = _secured(self.context, self.connection)
        elif verb == "PROT":
            self.say(self.prot if argument == "P" else "200 OK")
        elif verb == "CCC":
            self.say("200 Clearing")
            if self.ccc == "last" and self.connection.recv(1):
                return False  # not a close notice
            self.connection = self.connection.unwrap()
        elif verb == "EPSV":
            self.data = socket.create_server(("127.0.0.1", 0))
            self.data.settimeout(PATIENCE)
            self.say(f"229 Here (|||{self.data.getsockname()[1]}|)")
        elif verb == "RETR" and self.data:
            self.say("150 Sending")
            with self.data, self.data.accept()[0] as carrier:
                carrier.sendall(BODY.encode())
            self.data = None
            self.say("226 Done")
        elif verb == "QUIT":
            if self.quit_reply:
                self.say(self.quit_reply)
            if isinstance(self.connection, ssl.SSLSocket):
                self.farewells.put(self._farewell())
            return False
        else:
            self.say("502 Not here")
        return True

    def _farewell(self):
        try:
            return "close notify" if self.connection.recv(1) == b"" else "more"
        except OSError:
            return "cut"


def _serve(connection, context, settings):
    control = None
    try:
        connection.settimeout(PATIENCE)
        if settings.tls == "implicit":
            connection = _secured(context, connection)
        control = _Control(connection, context, settings)
        control.serve()
    except OSError:
        pass  # the client hung up, or did not speak TLS as it should
    finally:
        (control.connection if control else connection).close()


def _accept_all(listener, context, settings):
    while True:
        try:
            connection, _ = listener.accept()
        except OSError:
            return  # the listener was closed
        threading.Thread(target=_serve, args=(connection, context, settings), daemon=True).start()


@contextlib.contextmanager
def start(tls="explicit", prot="200 OK", ccc="first", quit_reply="221 Bye"):
    with directory() as home, socket.create_server(("127.0.0.1", 0)) as listener:
        authority = Authority(home)
        identity = authority.issue("server")
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(identity.cert, identity.key)
        context.options &= ~ssl.OP_IGNORE_UNEXPECTED_EOF  # a connection that is cut was not closed
        port = listener.getsockname()[1]
        scheme = "ftps" if tls == "implicit" else "ftp"
        server = Server(port=port, url=f"{scheme}://127.0.0.1:{port}", ca=authority.cert, body=BODY,
                        tls=tls, prot=prot, ccc=ccc, quit_reply=quit_reply, farewells=queue.Queue())
        threading.Thread(target=_accept_all, args=(listener, context, server), daemon=True).start()
        try:
            yield server
        finally:
            listener.shutdown(socket.SHUT_RDWR)
