"""vsftpd, which lets anonymous users read and write the files that a test puts into `root`.

With `tls` "explicit" or "implicit" it demands TLS for logins and data, under a certificate that the
file `ca` vouches for. As it does by default, it then refuses a data connection that does not resume
the control connection's session, and an upload that ends without a TLS shutdown.
"""

import contextlib
import os
import pwd

from servers import Server, directory, free_ports, program, running
from servers.certificates import Authority

ENABLED = """listen run_as_launching_user anonymous_enable write_enable anon_upload_enable
    anon_mkdir_write_enable anon_other_write_enable ascii_upload_enable ascii_download_enable"""
DISABLED = "seccomp_sandbox isolate isolate_network anon_world_readable_only"
ENABLED_FOR_TLS = "ssl_enable allow_anon_ssl force_anon_logins_ssl force_anon_data_ssl strict_ssl_read_eof"


@contextlib.contextmanager
def start(tls="none"):
    with directory() as home, free_ports(1) as (port,):
        scheme = "ftps" if tls == "implicit" else "ftp"
        server = Server(port=port, url=f"{scheme}://127.0.0.1:{port}", root=home / "root")
        server.root.mkdir()
        (home / "empty").mkdir()
        settings = {"listen_address": "127.0.0.1", "listen_port": port, "anon_root": server.root}
        # It runs as whoever starts it, who need not have the accounts that an installed one makes.
        user = pwd.getpwuid(os.getuid()).pw_name
        settings |= {"secure_chroot_dir": home / "empty", "ftp_username": user, "nopriv_user": user}
        settings |= dict.fromkeys(ENABLED.split(), "YES") | dict.fromkeys(DISABLED.split(), "NO")
        if tls != "none":
            authority = Authority(home)
            identity = authority.issue("server")
            server.ca = authority.cert
            settings |= dict.fromkeys(ENABLED_FOR_TLS.split(), "YES")
            settings |= {"rsa_cert_file": identity.cert, "rsa_private_key_file": identity.key, "ssl_ciphers": "HIGH"}
            settings["implicit_ssl"] = "YES" if tls == "implicit" else "NO"
        (home / "vsftpd.conf").write_text("".join(f"{name}={value}\n" for name, value in settings.items()))
        with running([program("vsftpd"), home / "vsftpd.conf"], [port], home / "log"):
            yield server
