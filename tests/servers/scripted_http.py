"""An HTTP server that answers each path from a script, and remembers what it was asked."""

import dataclasses
import email.message
import http.client
import socketserver
import threading

PATIENCE = 60  # seconds to wait for something that must happen


@dataclasses.dataclass
class Request:
    method: str
    target: str
    headers: email.message.Message
    body: bytes = b""
    complete: bool = False  # the whole body arrived
    client: str = ""  # the address that the connection came from


def response(body=b"", status=200, headers=(), length=None):
    """The bytes of a response. With a `length` beyond the body, it is one that was cut short."""
    lines = [f"HTTP/1.1 {status} Scripted", *headers]
    lines.append(f"Content-Length: {len(body) if length is None else length}")
    if length is not None:
        lines.append("Connection: close")
    return "\r\n".join([*lines, "", ""]).encode() + body


class _Handler(socketserver.StreamRequestHandler):
    def handle(self):
        try:
            while self.serve_request():
                pass
        except (ConnectionError, ValueError):
            pass  # The client hung up, which many tests make it do.

    def serve_request(self):
        method, target, _ = self.rfile.readline().decode("latin-1").split()
        request = Request(method, target, http.client.parse_headers(self.rfile))
        request.client = self.client_address[0]
        self.server.requests.append(request)
        if request.headers["Expect"]:
            self.wfile.write(b"HTTP/1.1 100 Continue\r\n\r\n")
        self.read_body(request)
        answer = self.server.next_answer(target)
        if callable(answer):
            answer = answer(request, self.wfile) or b""
        self.wfile.write(answer)
        return answer and b"\r\nConnection: close\r\n" not in answer

    def read_body(self, request):
        if request.headers["Transfer-Encoding"] == "chunked":
            while size := int(self.rfile.readline(), 16):
                request.body += self.rfile.read(size)
                self.rfile.readline()
            request.complete = self.rfile.readline() == b"\r\n"
        else:
            length = int(request.headers["Content-Length"] or 0)
            request.body = self.rfile.read(length)
            request.complete = len(request.body) == length


class ScriptedHttp(socketserver.ThreadingTCPServer):
    """A path without a script is answered with its own target as the body."""

    request_queue_size = 512

    def __init__(self):
        super().__init__(("127.0.0.1", 0), _Handler)
        self.port = self.server_address[1]
        self.requests = []
        self.stopping = threading.Event()
        self._scripts = {}

    def __enter__(self):
        threading.Thread(target=self.serve_forever, args=(0.01,)).start()
        return self

    def __exit__(self, *_):
        self.stopping.set()
        self.shutdown()
        self.server_close()

    def url(self, path="/"):
        return f"http://127.0.0.1:{self.port}{path}"

    def on(self, path, *answers):
        """Answers the requests for `path` in turn, repeating the last answer, and gives the URL.

        An answer is bytes, or a function of the request and the output stream that returns bytes.
        No bytes close the connection.
        """
        self._scripts[path] = list(answers)
        return self.url(path)

    def stall(self, _request, _out):
        """An answer that never comes."""
        self.stopping.wait(PATIENCE)

    def next_answer(self, target):
        answers = self._scripts.get(target.partition("?")[0], [response(target.encode("latin-1"))])
        return answers.pop(0) if len(answers) > 1 else answers[0]
