"""A TLS 1.3 server that asks for the client's certificate only once it has read a request.

It reads the request, asks for a certificate after the handshake, and answers 200 with the
certificate's subject when one came, or 403 when the client did not offer to send one. The files
are NAME.crt and NAME.key for the server, and the CA file for clients, in the directory `files`.
"""

import contextlib
import select
import socketserver
import ssl
import threading

from servers import Server

PATIENCE = 60  # seconds to wait for a client that has gone quiet


def _answer(status, body):
    head = f"HTTP/1.1 {status} Answered\r\nContent-Length: {len(body)}\r\nConnection: close\r\n\r\n"
    return head.encode() + body.encode()


def _subject(certificate):
    return ",".join(f"{key}={value}" for entry in certificate["subject"] for key, value in entry)


def _await_certificate(connection):
    """Reads the client's handshake messages until its certificate is among them."""
    connection.setblocking(False)
    try:
        while not connection.getpeercert():
            if not select.select([connection], [], [], PATIENCE)[0]:
                return None
            try:
                connection.recv(1)
            except ssl.SSLWantReadError:
                pass
        return connection.getpeercert()
    finally:
        connection.setblocking(True)


class _Handler(socketserver.BaseRequestHandler):
    def handle(self):
        try:
            with self.server.context.wrap_socket(self.request, server_side=True) as connection:
                self.serve(connection)
        except (OSError, ssl.SSLError):
            pass  # A client without an acceptable certificate is refused by the handshake.

    def serve(self, connection):
        request = b""
        while b"\r\n\r\n" not in request:
            received = connection.recv(4096)
            if not received:
                return
            request += received
        try:
            connection.verify_client_post_handshake()
        except ssl.SSLError:
            connection.sendall(_answer(403, "no post-handshake authentication"))
            return
        # The request goes out with the next handshake step, and the certificate comes back in.
        connection.do_handshake()
        certificate = _await_certificate(connection)
        if certificate:
            connection.sendall(_answer(200, _subject(certificate)))
        else:
            connection.sendall(_answer(403, "no certificate"))


class _Server(socketserver.ThreadingTCPServer):
    daemon_threads = True


@contextlib.contextmanager
def start(files, name="good", trusted="ca.crt"):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.minimum_version = ssl.TLSVersion.TLSv1_3
    context.load_cert_chain(f"{files}/{name}.crt", f"{files}/{name}.key")
    context.load_verify_locations(f"{files}/{trusted}")
    context.verify_mode = ssl.CERT_REQUIRED
    context.post_handshake_auth = True
    with _Server(("127.0.0.1", 0), _Handler) as server:
        server.context = context
        thread = threading.Thread(target=server.serve_forever, args=(0.01,))
        thread.start()
        try:
            port = server.server_address[1]
            yield Server(port=port, url=f"https://127.0.0.1:{port}/")
        finally:
            server.shutdown()
            thread.join()
