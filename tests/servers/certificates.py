"""Certificate authorities and certificates for one test run, made with the openssl command.

    authority = Authority(directory)
    server = authority.issue("server")    # for localhost and 127.0.0.1

A server takes `server.cert` and `server.key`; a client trusts `authority.cert`.
"""

import base64
import hashlib
import subprocess
from datetime import datetime, timedelta, timezone
from pathlib import Path

LOOPBACK = "DNS:localhost,IP:127.0.0.1"

KEY_OPTIONS = {
    "ec": ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256"],  # far quicker to make
    "rsa": ["-newkey", "rsa:2048"],
}

CA_CONFIGURATION = """\
[ca]
default_ca = authority
[authority]
database = {directory}/index.txt
new_certs_dir = {directory}
certificate = {cert}
private_key = {key}
serial = {directory}/serial
default_md = sha256
default_crl_days = 1
unique_subject = no
copy_extensions = copy
policy = any_name
[any_name]
commonName = optional
organizationName = optional
"""


def openssl(*arguments, stdin=None):
    """Runs the command and gives its output."""
    done = subprocess.run(["openssl", *map(str, arguments)], input=stdin, capture_output=True)
    if done.returncode != 0:
        raise RuntimeError(f"openssl {arguments[0]} failed: {done.stderr.decode()}")
    return done.stdout


def _time(offset):
    return (datetime.now(timezone.utc) + offset).strftime("%y%m%d%H%M%SZ")


class Identity:
    """A certificate in NAME.crt and its key in NAME.key, both PEM."""

    def __init__(self, directory, name):
        self.directory = Path(directory)
        self.cert = self.directory / f"{name}.crt"
        self.key = self.directory / f"{name}.key"

    def public_key(self, form="PEM"):
        return openssl("pkey", "-in", self.key, "-pubout", "-outform", form)

    def pin(self):
        digest = hashlib.sha256(self.public_key("DER")).digest()
        return "sha256//" + base64.b64encode(digest).decode()

    def _request(self, subject, extensions, *options, key_type="ec"):
        added = [word for extension in extensions for word in ("-addext", extension)]
        return openssl("req", "-new", *KEY_OPTIONS[key_type], "-noenc", "-keyout", self.key,
                       "-subj", subject, *added, *options)


def self_signed(directory, name):
    identity = Identity(directory, name)
    identity._request("/CN=localhost", [f"subjectAltName={LOOPBACK}"], "-x509", "-out",
                      identity.cert)
    return identity


class Authority(Identity):
    """A root, or an intermediate if it has a parent. What it issues goes into its directory."""

    def __init__(self, directory, name="ca", parent=None, subject=None):
        super().__init__(directory, name)
        self._records = self.directory / f"{name}.records"
        self._records.mkdir(parents=True)
        (self._records / "index.txt").touch()
        (self._records / "serial").write_text("1000\n")
        (self._records / "ca.cnf").write_text(
            CA_CONFIGURATION.format(directory=self._records, cert=self.cert, key=self.key))
        signer = ["-CA", parent.cert, "-CAkey", parent.key] if parent else []
        # Two authorities of one subject are alike in everything but their keys.
        subject = subject or f"/CN={name}"
        key_id = hashlib.sha256(subject.encode()).hexdigest()[:40]
        self._request(subject,
                      ["basicConstraints=critical,CA:true", f"subjectKeyIdentifier={key_id}"],
                      "-x509", "-config", "/dev/null", *signer, "-out", self.cert)

    def issue(self, name, names=LOOPBACK, subject=None, lifetime=timedelta(days=1), key_type="ec"):
        """`names` are the alternative names, if any. A negative lifetime has run out."""
        identity = Identity(self.directory, name)
        request = identity._request(subject or f"/CN={name}",
                                    [f"subjectAltName={names}"] if names else [], key_type=key_type)
        self._ca("-batch", "-notext", "-in", "/dev/stdin", "-out", identity.cert,
                 "-startdate", _time(timedelta(days=-30)), "-enddate", _time(lifetime),
                 stdin=request)
        return identity

    def revoke(self, identity):
        self._ca("-revoke", identity.cert, "-crl_reason", "keyCompromise")

    def crl(self):
        """What has been revoked so far, as PEM."""
        return self._ca("-gencrl")

    def ocsp_response(self, identity):
        """The status of a certificate, as DER for a server to staple."""
        response = self._records / "response.der"
        openssl("ocsp", "-index", self._records / "index.txt", "-CA", self.cert,
                "-rsigner", self.cert, "-rkey", self.key, "-issuer", self.cert,
                "-cert", identity.cert, "-no_nonce", "-noverify", "-ndays", 1, "-respout", response)
        return response.read_bytes()

    def _ca(self, *arguments, stdin=None):
        return openssl("ca", "-config", self._records / "ca.cnf", *arguments, stdin=stdin)
