"""One nginx with a site for each kind of certificate, good and bad. The fact NAME is a site's port.

`files` is a directory with every NAME.crt and NAME.key, and all else that a TLS client or
`openssl s_server` can be given. Unless its name says otherwise, "ca" issued a certificate, for
localhost and 127.0.0.1.
"""

import contextlib
from datetime import timedelta

from servers import Server, directory, free_ports, nginx
from servers.certificates import Authority, openssl, self_signed

PASS_PHRASE = "pass:secret"


def _append(path, *others):
    path.write_bytes(b"".join(each.read_bytes() for each in (path, *others)))


def _server_identities(files, ca, intermediate):
    identities = {
        "good": ca.issue("good"),
        "revoked": ca.issue("revoked"),
        "expired": ca.issue("expired", lifetime=timedelta(days=-1)),
        "self_signed": self_signed(files, "self_signed"),
        "wildcard": ca.issue("wildcard", names="DNS:other.test,DNS:*.example.test"),
        "address_only": ca.issue("address_only", names="IP:127.0.0.1", subject="/CN=localhost"),
        "common_name": ca.issue("common_name", names=None, subject="/CN=localhost"),
        "chained": intermediate.issue("chained", key_type="rsa"),
        "forged": Authority(files, "namesake", subject="/CN=ca").issue("forged"),
    }
    _append(identities["chained"].cert, intermediate.cert)
    return identities


def _client_files(files, intermediate):
    client = intermediate.issue("client")
    (files / "client.der").write_bytes(openssl("x509", "-in", client.cert, "-outform", "DER"))
    (files / "client.key.der").write_bytes(openssl("pkey", "-in", client.key, "-outform", "DER"))
    (files / "client.key.locked").write_bytes(openssl("pkey", "-in", client.key, "-aes128", "-passout", PASS_PHRASE))
    _append(client.cert, intermediate.cert)
    (files / "client.p12").write_bytes(
        openssl("pkcs12", "-export", "-in", client.cert, "-inkey", client.key, "-passout", PASS_PHRASE)
    )


def _trust_files(files, ca, identities):
    (files / "empty.crl").write_bytes(ca.crl())
    (files / "before_revocation.ocsp").write_bytes(ca.ocsp_response(identities["revoked"]))
    ca.revoke(identities["revoked"])
    (files / "ca.crl").write_bytes(ca.crl())
    for name in ("good", "revoked"):
        (files / f"{name}.ocsp").write_bytes(ca.ocsp_response(identities[name]))
    (files / "good.pub").write_bytes(identities["good"].public_key())
    (files / "good.pin").write_text(identities["good"].pin())
    (files / "hashed").mkdir()
    (files / "hashed" / "ca.pem").write_bytes(ca.cert.read_bytes())
    openssl("rehash", files / "hashed")


@contextlib.contextmanager
def start():
    with directory() as home:
        files = home / "files"
        ca = Authority(files)
        intermediate = Authority(files, "intermediate", parent=ca)
        identities = _server_identities(files, ca, intermediate)
        _client_files(files, intermediate)
        _trust_files(files, ca, identities)

        sites = {name: (identity, "") for name, identity in identities.items()}
        # The first needs the client to send its chain; the second knows the intermediate itself.
        (files / "both.crt").write_bytes(ca.cert.read_bytes() + intermediate.cert.read_bytes())
        for name, trusted in (("mutual", ca.cert), ("mutual_lenient", files / "both.crt")):
            sites[name] = (identities["good"], f"ssl_verify_client on; ssl_client_certificate {trusted};")

        with free_ports(len(sites)) as ports:
            blocks = [nginx.tls_site(home, port, *site) for port, site in zip(ports, sites.values())]
            with nginx.serve(home, ports, "".join(blocks)):
                yield Server(files=files, root=home / "root", access_log=home / "access.log", **dict(zip(sites, ports)))
