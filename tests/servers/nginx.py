"""nginx, serving the files that a test puts into `root`.

    /PATH              the file; PUT stores one
    /gzip/PATH         the same, compressed and chunked for a client that accepts gzip
    /redirect/N/PATH   status N (301, 302, 303, 307 or 308) with the location /PATH
    /tls               the connection's version, "r" if it was resumed, server name and client

With `https`, the same is also at `https_url`, under a certificate that the file `ca` vouches for.
Each line of `access_log` has the connection's number, the method, the target and the status.
"""

import contextlib

from servers import Server, directory, free_ports, program, running
from servers.certificates import Authority


def _configuration(home, servers):
    temp_paths = "".join(
        f"{kind}_temp_path {home}/{kind};" for kind in ("client_body", "proxy", "fastcgi", "uwsgi", "scgi")
    )
    return f"""
        daemon off;
        master_process off;
        pid {home}/pid;
        events {{ worker_connections 4096; }}
        http {{
            {temp_paths}
            types {{ text/plain txt; text/html html; }}
            default_type application/octet-stream;
            log_format brief '$connection $request_method $request_uri $status';
            access_log {home}/access.log brief;
            client_max_body_size 0;
            keepalive_requests 1000000;
            absolute_redirect off;
            root {home}/root;
            {servers}
        }}"""


def site(home, listen):
    """A server block with the standard locations; `listen` holds its own directives."""
    redirects = "".join(
        f"location ~ ^/redirect/{status}(/.*) {{ return {status} $1; }}" for status in (301, 302, 303, 307, 308)
    )
    return f"""
        server {{
            {listen}
            location / {{ dav_methods PUT DELETE; create_full_put_path on; }}
            location /gzip/ {{ alias {home}/root/; gzip on; gzip_types *; gzip_min_length 1; }}
            location = /tls {{ return 200 "$ssl_protocol $ssl_session_reused $ssl_server_name $ssl_client_s_dn"; }}
            {redirects}
        }}"""


def tls_site(home, port, identity, directives=""):
    return site(
        home,
        f"""listen 127.0.0.1:{port} ssl backlog=4096;
            ssl_certificate {identity.cert};
            ssl_certificate_key {identity.key};
            ssl_protocols TLSv1.2 TLSv1.3;
            ssl_session_cache shared:sessions:1m;
            {directives}""",
    )


@contextlib.contextmanager
def serve(home, ports, servers):
    """Runs nginx in `home` with the given server blocks."""
    (home / "root").mkdir()
    (home / "nginx.conf").write_text(_configuration(home, servers))
    command = [program("nginx"), "-e", "stderr", "-p", home, "-c", home / "nginx.conf"]
    with running(command, ports, home / "error.log"):
        yield


@contextlib.contextmanager
def start(https=False):
    with directory() as home, free_ports(2 if https else 1) as ports:
        server = Server(port=ports[0], url=f"http://127.0.0.1:{ports[0]}")
        server.root, server.access_log = home / "root", home / "access.log"
        sites = site(home, f"listen 127.0.0.1:{server.port} backlog=4096;")
        if https:
            authority = Authority(home)
            server.ca, server.https_port, server.https_url = authority.cert, ports[1], f"https://127.0.0.1:{ports[1]}"
            sites += tls_site(home, server.https_port, authority.issue("server"))
        with serve(home, ports, sites):
            yield server
