"""Reads a posted form with Python's email package, and answers with what it found in it.

For each part that holds no others the answer has "[name|file name|type]" and the decoded content.
A POST to /again is read to its end, and then sent on to / with status 307.
"""

import contextlib
import email

from servers import Server
from servers.scripted_http import ScriptedHttp, response


def _describe(part):
    name = part.get_param("name", "", header="Content-Disposition")
    label = f"[{name}|{part.get_filename('')}|{part.get('Content-Type', '')}]"
    return label.encode() + part.get_payload(decode=True)


def _read_form(request, _out):
    head = f"Content-Type: {request.headers['Content-Type']}\r\n\r\n"
    parts = list(email.message_from_bytes(head.encode() + request.body).walk())
    listing = b"".join(_describe(part) for part in parts if not part.is_multipart())
    defects = [defect for part in parts for defect in part.defects]
    if defects or not request.complete:
        return response(f"malformed: {defects}".encode(), 400)
    return response(listing)


@contextlib.contextmanager
def start():
    with ScriptedHttp() as server:
        server.on("/again", response(status=307, headers=["Location: /"]))
        yield Server(url=server.on("/", _read_form))
