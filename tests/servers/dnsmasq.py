"""dnsmasq, as the only authority for the names under .test."""

import contextlib
import re

from servers import Server, directory, free_ports, program, running

RECORDS = [
    "--host-record=site.test,127.0.0.1",
    "--host-record=local.test,127.0.0.2",
    "--host-record=six.test,::1",
    "--cname=alias.test,site.test",
]


@contextlib.contextmanager
def start(records=RECORDS):
    with directory() as home, free_ports(1) as (port,):
        command = [
            program("dnsmasq"),
            *"--no-daemon --conf-file=/dev/null --pid-file= --no-resolv --no-hosts".split(),
            *f"--bind-interfaces --listen-address=127.0.0.1 --port={port} --local=/#/".split(),
            "--log-queries",
            "--log-facility=-",
            *records,
        ]
        with running(command, [port], home / "log"):
            yield Server(port=port, address=f"127.0.0.1:{port}", log=home / "log")


def senders(dns):
    """The addresses that the queries so far came from. Each query is logged before its answer."""
    return re.findall(r" query\[\w+\] \S+ from (\S+)$", dns.log.read_text(), re.MULTILINE)
