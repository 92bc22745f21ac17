"""A step of the wall clock changes the time of day, not how long a transfer has taken."""

import email.utils
import glob
import os
import socket
import threading
import time

import pytest

from servers.scripted_http import PATIENCE, response

BODY = b"0123456789" * 100


def faketime():
    (library,) = glob.glob("/usr/lib/*/faketime/libfaketime.so.1") or [None]
    assert library, "libfaketime is not installed; scripts/test installs it"
    return library


class WallClock:
    """Steps the command's wall clock while it runs, and leaves its monotonic clock alone."""

    def __init__(self, directory):
        self.file = directory / "offset"
        self.step("+0")
        self.env = {
            "LD_PRELOAD": faketime(),
            "FAKETIME_TIMESTAMP_FILE": str(self.file),
            "FAKETIME_NO_CACHE": "1",
            "FAKETIME_DONT_FAKE_MONOTONIC": "1",
        }

    def step(self, offset):
        """Sets the wall clock `offset` (such as "+2h") away from the real time, all at once."""
        draft = self.file.with_suffix(".new")
        draft.write_text(offset + "\n")
        os.replace(draft, self.file)


@pytest.fixture
def wall(tmp_path_factory):
    return WallClock(tmp_path_factory.mktemp("clock"))


def stepped_halfway(wall, offset):
    """An answer that sends half of its body, steps the wall clock and then sends the rest."""

    def answer(_request, out):
        whole = response(BODY)
        out.write(whole[: -len(BODY) // 2])
        out.flush()
        wall.step(offset)
        return whole[-len(BODY) // 2 :]

    return answer


@pytest.mark.parametrize("offset", ["+2h", "-2h"])
@pytest.mark.parametrize(
    "options",
    [
        ["--max-time", "60"],
        ["--speed-limit", "1", "--speed-time", "60"],
        ["--limit-rate", "100k"],
    ],
)
def test_a_step_during_a_transfer_neither_ends_nor_holds_it(wexa, server, wall, options, offset):
    url = server.on("/", stepped_halfway(wall, offset))
    result = wexa(*options, "-w", "\n%{time_total} %{time_starttransfer}", url, env=wall.env)
    body, _, times = result.stdout.rpartition(b"\n")
    assert body == BODY
    assert all(0 <= float(figure) < 3600 for figure in times.split()), times


def test_a_step_between_attempts_leaves_the_retry_time(wexa, server, wall):
    def busy(_request, _out):
        wall.step("+2h")
        return response(status=503)

    url = server.on("/", busy, response(BODY))
    result = wexa("--retry", "1", "--retry-max-time", "60", url, env=wall.env)
    assert result.stdout == BODY and len(server.requests) == 2


def test_a_date_is_compared_with_the_time_of_day(wexa, server, wall):
    wall.step("+2h")
    due = email.utils.formatdate(time.time() + 7200, usegmt=True)
    url = server.on("/", response(status=503, headers=[f"Retry-After: {due}"]), response(BODY))
    result = wexa("--retry", "1", "--retry-max-time", "3600", url, env=wall.env)
    assert result.stdout == BODY and len(server.requests) == 2


@pytest.fixture
def silent_listener(wall):
    """The port of a server that takes the connection, steps the wall clock back and says nothing."""
    with socket.create_server(("127.0.0.1", 0)) as listener:
        listener.settimeout(PATIENCE)
        done = threading.Event()

        def take():
            connection, _ = listener.accept()
            with connection:
                wall.step("-2h")
                done.wait(PATIENCE)

        thread = threading.Thread(target=take)
        thread.start()
        try:
            yield listener.getsockname()[1]
        finally:
            done.set()
            thread.join()


@pytest.mark.parametrize(
    "scheme, options",
    [("http", ["--max-time", "1"]), ("https", ["-k", "--connect-timeout", "1"])],
)
def test_a_step_back_does_not_put_off_a_time_out(wexa, wall, silent_listener, scheme, options):
    url = f"{scheme}://127.0.0.1:{silent_listener}/"
    wexa(*options, url, env=wall.env, status=28)


def test_clocks_that_have_just_started_measure_a_transfer(wexa, server):
    # Both clocks start at 0 with the command, as a new time namespace's monotonic clock can.
    started = {"LD_PRELOAD": faketime(), "FAKETIME": "@1970-01-01 00:00:00"}
    result = wexa("-o", "body", server.on("/", response(BODY)), env=started)
    meter = result.stderr.rstrip()
    assert meter.rpartition("\r")[2].startswith("100  1000  100  1000"), meter
