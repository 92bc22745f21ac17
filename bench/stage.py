"""The servers and the files that they serve, each made when a workload first asks for it."""

import contextlib
import functools
import gzip
import io
import os
import random
import zlib

from servers import Server, directory, dnsmasq, free_ports, nginx, sshd, vsftpd
from servers.certificates import Authority

KIB, MIB, GIB = 2**10, 2**20, 2**30
SMALL_FILES = 5000
NAMES_DOMAIN = "bench.test"


def checksum(stream):
    crc = size = 0
    while piece := stream.read(MIB):
        crc, size = zlib.crc32(piece, crc), size + len(piece)
    return crc, size


def sorted_files(stream):
    """For small files that may come in any order."""
    return sorted(iter(lambda: stream.read(KIB), b""))


class Stage(contextlib.ExitStack):
    def __init__(self):
        super().__init__()
        self.home = self.enter_context(directory())
        self.authority = Authority(self.home)

    @functools.cached_property
    def web(self):
        """Unlike the tests' nginx, this one does as little as it can: no log, no compressing."""
        port, tls_port = self.enter_context(free_ports(2))
        tuning = """access_log off;
            location /bulk/ { sendfile on; }
            location /packed/ { sendfile on; add_header Content-Encoding gzip; }"""
        sites = nginx.site(self.home, f"listen 127.0.0.1:{port} backlog=4096; {tuning}")
        sites += nginx.tls_site(self.home, tls_port, self.authority.issue("server"), tuning)
        self.enter_context(nginx.serve(self.home, [port, tls_port], sites))
        ports = {"http": port, "https": tls_port}
        urls = {scheme: f"{scheme}://127.0.0.1:{number}" for scheme, number in ports.items()}
        return Server(root=self.home / "root", ports=ports, urls=urls)

    @functools.cached_property
    def dns(self):
        """A name server that gives the web server's address for every name under .bench.test."""
        return self.enter_context(dnsmasq.start([f"--address=/{NAMES_DOMAIN}/127.0.0.1"]))

    @functools.cached_property
    def ftp(self):
        return self.enter_context(vsftpd.start())

    @functools.cached_property
    def ssh(self):
        return self.enter_context(sshd.start())

    @functools.cache
    def noise(self, size):
        """A file of random bytes, and its checksum."""
        path = self.home / f"noise-{size}"
        with path.open("w+b") as file:
            block = random.randbytes(MIB)
            for number in range(size // MIB):
                file.write(block[number:] + block[:number])
            os.fsync(file.fileno())  # or it would be written back in the middle of a run
            file.seek(0)
            return path, checksum(file)

    def serve_noise(self, path, size):
        """Gives its checksum."""
        source, expected = self.noise(size)
        if not path.exists():
            path.parent.mkdir(exist_ok=True)
            path.hardlink_to(source)
        return expected

    def serve_packed(self, path, size):
        """Text that packs to about a third. Gives the text's checksum."""
        words = [random.randbytes(random.randint(1, 5)).hex() for _ in range(1000)]
        text = " ".join(random.choices(words, k=MIB // 4)).encode()[:MIB] * (size // MIB)
        path.parent.mkdir(exist_ok=True)
        path.write_bytes(gzip.compress(text, compresslevel=1))
        return checksum(io.BytesIO(text))

    @functools.cached_property
    def small_files(self):
        """The contents of the web server's /small/0, /small/1, ..."""
        contents = [random.randbytes(KIB) for _ in range(SMALL_FILES)]
        (self.web.root / "small").mkdir()
        for number, content in enumerate(contents):
            (self.web.root / "small" / str(number)).write_bytes(content)
        return contents
