"""What is measured without a floor. Each check yields its findings: a text, and whether it is good."""

import socket
import subprocess
from pathlib import Path

import workloads
from stage import NAMES_DOMAIN, checksum

SYSTEM_BUNDLE = Path("/etc/ssl/certs/ca-certificates.crt")
TIMED_OUT = 28  # the command's exit status

MEMORY_NOISE = 0.5  # MiB
COST_NOISE = 1.2
UPLOAD_SHARE = 0.8
WAIT = 2  # seconds
IDLE_CPU_SHARE = 0.01
RESOLVE_ENTRIES = 4000
LONG_LIST_COST = 2  # each transfer compares its list with the one that its cache holds
ONE_HOST_TRANSFERS = 200
HOSTS, URLS_PER_HOST = 2000, 5
FEW_NAMES, MANY_NAMES = 5000, 50_000


def growth(stage, run):
    """Neither memory nor the cost of a transfer grows with the number of URLs."""
    assert stage.small_files
    for manner, options in ("in turn", []), ("in parallel", ["--parallel"]):
        few, some, many = (
            run.cost(run.wexa(*options, f"{stage.web.urls['http']}/small/0?[1-{count}]"), times=100_000 // count)
            for count in (1000, 10_000, 100_000)
        )
        yield (
            f"memory {manner}: {few.memory:.1f} MiB for 1,000 URLs, {many.memory:.1f} for 100,000",
            many.memory <= few.memory + MEMORY_NOISE,
        )
        early, late = some.cpu / 10_000, many.cpu / 100_000
        yield (
            f"CPU for a transfer {manner}: {early * 1e6:.1f} us among 10,000, {late * 1e6:.1f} among 100,000",
            late <= early * COST_NOISE,
        )


def bundle(stage, run):
    """Parallel connections share one trust store."""
    assert stage.small_files
    path, log = stage.home / "bundle.crt", stage.home / "strace.log"
    path.write_bytes(SYSTEM_BUNDLE.read_bytes() + stage.authority.cert.read_bytes())
    command = run.wexa("--cacert", path, "--parallel", "--parallel-immediate", f"{stage.web.urls['https']}/small/[1-50]")
    strace = ["strace", "-o", log, "-e", "trace=openat,connect"]
    subprocess.run(strace + command, env=run.environment, stdout=subprocess.DEVNULL, check=True)
    calls = log.read_text()
    connections, loads = calls.count(f"htons({stage.web.ports['https']})"), calls.count(str(path))
    yield f"loads of the CA bundle for {connections} HTTPS connections: {loads}", loads == 1


def uploads(stage, run):
    """An upload is nearly as fast as the download, unless it is the server that holds it up."""
    for name, url, root, options in (
        ("http", stage.web.urls["http"], stage.web.root, []),
        ("https", stage.web.urls["https"], stage.web.root, []),
        ("ftp", stage.ftp.url, stage.ftp.root, []),
        ("sftp", f"sftp://{stage.ssh.authority}/~", stage.ssh.root, workloads.key_options(stage)),
    ):
        download = workloads.WORKLOADS[name].prepare(stage, run)
        _, size = download.expected
        source, _ = stage.noise(size)
        up, down = run.compare(run.wexa(*options, "--upload-file", source, f"{url}/stored"), download.command)
        with (root / "stored").open("rb") as stored:
            if checksum(stored) != download.expected:
                raise RuntimeError(f"the wrong bytes went to {url}")
        (root / "stored").unlink()
        # A command that is idle for much of the time is waiting for the server to store the file.
        share, busy = down.wall / up.wall, up.cpu / up.wall
        yield (
            f"{name} upload: {up.wall * 1e3:.0f} ms, {share:.0%} of the download's speed, the command busy for {busy:.0%}",
            share >= UPLOAD_SHARE or busy < UPLOAD_SHARE,
        )


def waiting(stage, run):
    """A transfer that waits uses no CPU to speak of, even counting its start."""
    throttled = workloads.web_bulk("http", stage, run).command + ["--limit-rate", "100K"]
    with socket.create_server(("127.0.0.1", 0)) as silent:
        address = f"127.0.0.1:{silent.getsockname()[1]}"
        commands = {f"a silent {scheme} server": run.wexa("--insecure", f"{scheme}://{address}/") for scheme in ("http", "https", "ftp", "sftp")}
        for reason, command in (commands | {"a speed limit": throttled}).items():
            cost = run.cost(command + ["--max-time", str(WAIT)], status=TIMED_OUT)
            yield f"waiting {WAIT} s for {reason}: {cost.cpu * 1e3:.1f} ms of CPU", cost.cpu <= WAIT * IDLE_CPU_SHARE


def names(stage, run):
    """Neither a long --resolve list nor many names make a transfer cost much more."""
    assert stage.small_files
    port, server = stage.web.ports["http"], ["--dns-servers", stage.dns.address]

    def fetch(hosts, paths, *options, times=1):
        return run.cost(run.wexa(*options, f"http://{hosts}.{NAMES_DOMAIN}:{port}/small/{paths}"), times=times)

    def with_list(count):
        """The CPU of a transfer to one host, and of the run of one, through a list of `count` entries."""
        path = stage.home / f"resolve-{count}"
        path.write_text("".join(f"resolve h{number}.{NAMES_DOMAIN}:{port}:127.0.0.1\n" for number in range(count)))
        one = fetch("h0", "0", "-K", path, times=ONE_HOST_TRANSFERS // 10)
        many = fetch("h0", f"0?[1-{ONE_HOST_TRANSFERS}]", "-K", path, times=10)
        return (many.cpu - one.cpu) / (ONE_HOST_TRANSFERS - 1), one.cpu, path

    (short, short_run, _), (long, long_run, long_list) = with_list(1), with_list(RESOLVE_ENTRIES)
    yield (
        f"CPU of a transfer to one host: {short * 1e6:.0f} us with 1 --resolve entry, {long * 1e6:.0f} with "
        f"{RESOLVE_ENTRIES:,}, which cost {(long_run - short_run) * 1e3:.1f} ms once",
        long <= short * LONG_LIST_COST,
    )
    spread = f"h[0-{HOSTS - 1}]", f"[0-{URLS_PER_HOST - 1}]"
    listed, asked = fetch(*spread, "-K", long_list), fetch(*spread, *server)
    yield (
        f"CPU of {HOSTS * URLS_PER_HOST:,} URLs over {HOSTS:,} hosts: {listed.cpu:.2f} s through "
        f"{RESOLVE_ENTRIES:,} --resolve entries, {asked.cpu:.2f} through a name server",
        listed.cpu <= asked.cpu * COST_NOISE,
    )
    few, many = (fetch(f"n[1-{count}]", "0", *server) for count in (FEW_NAMES, MANY_NAMES))
    early, late = few.cpu / FEW_NAMES, many.cpu / MANY_NAMES
    yield (
        f"CPU for a name: {early * 1e6:.0f} us among {FEW_NAMES:,}, {late * 1e6:.0f} among {MANY_NAMES:,}",
        late <= early * COST_NOISE,
    )


CHECKS = {check.__name__: check for check in (growth, bundle, uploads, waiting, names)}
