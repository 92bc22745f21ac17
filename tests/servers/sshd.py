"""OpenSSH's sshd, with one account whose home is `root`, and an ssh-agent that can log in to it.

The account exists only for this server, through libnss-wrapper, and so does its PAM service,
through libpam-wrapper. Both run as the user who started them; for root, as "nobody".

`files` has the host keys host_TYPE, the accepted keys `key` and `locked_key` (whose pass phrase is
the password), and `stranger`. With `file_blocks`, the server cannot write more 512-byte blocks than
that to a file. With `sftp_bytes`, the SFTP server dies when it has said that much. With `rsa_sha1`
"no", an RSA host key signs with SHA-2 alone, as the server's own default has it.
"""

import base64
import contextlib
import glob
import hashlib
import os
import pwd
import shutil
import subprocess
import time

from servers import Server, directory, free_ports, program, running

USER, PASSWORD = "tester", "open-sesame"


def make_key(path, key_type="ed25519", pass_phrase=""):
    # libssh2 1.10 leaks a number whenever it reads an ECDSA key in OpenSSH's own format.
    options = {"rsa": ["-b", "2048"], "ecdsa": ["-m", "PEM"]}.get(key_type, [])
    subprocess.run(["ssh-keygen", "-q", "-a", "1", "-t", key_type, *options, "-N", pass_phrase, "-f", path], check=True)
    return path.with_suffix(".pub").read_text()


def _account(home, uid, gid):
    """Gives the environment in which the account exists."""
    digest = subprocess.check_output(["openssl", "passwd", "-6", PASSWORD], text=True).strip()
    (home / "passwd").write_text(f"{USER}:{digest}:{uid}:{gid}::{home}/root:/bin/sh\n")
    (home / "group").write_text(f"{USER}:x:{gid}:\n")
    (home / "passdb").write_text(f"{USER}:{PASSWORD}:sshd\n")
    module = glob.glob("/usr/lib/*/pam_wrapper/pam_matrix.so")[0]
    rules = [f"auth required {module} passdb={home}/passdb"]
    rules += [f"{step} required pam_permit.so" for step in ("account", "session")]
    (home / "pam").mkdir()
    (home / "pam" / "sshd").write_text("\n".join(rules) + "\n")
    return {
        "LD_PRELOAD": "libnss_wrapper.so libpam_wrapper.so",
        "NSS_WRAPPER_PASSWD": home / "passwd",
        "NSS_WRAPPER_GROUP": home / "group",
        "PAM_WRAPPER": "1",
        "PAM_WRAPPER_SERVICE_DIR": home / "pam",
    }


def _configuration(home, port, host_keys, pam, file_blocks, sftp_bytes, rsa_sha1):
    sftp = "/usr/lib/openssh/sftp-server" + (f" | dd bs=1 count={sftp_bytes}" if sftp_bytes else "")
    lines = [f"HostKey {home}/files/host_{key_type}" for key_type in host_keys]
    if "rsa" in host_keys and rsa_sha1 == "yes":
        lines.append("HostKeyAlgorithms +ssh-rsa")  # The only RSA signature that libssh2 1.10 knows.
    if file_blocks:
        lines.append(f"ForceCommand trap '' XFSZ; ulimit -f {file_blocks}; eval \"$SSH_ORIGINAL_COMMAND\"")
    return "\n".join(lines) + f"""
        ListenAddress 127.0.0.1:{port}
        PidFile none
        StrictModes no
        MaxStartups 100
        LogLevel VERBOSE
        AuthorizedKeysFile {home}/authorized_keys
        UsePAM {pam}
        KbdInteractiveAuthentication {pam}
        Subsystem sftp {sftp}
        """


def _pam_folders(home):
    """libpam-wrapper copies the service into a /tmp/pam.? folder for each process that uses it.

    Gives ours, those whose copy names the account's files in `home`, with their processes' ids.
    """
    for folder in glob.glob("/tmp/pam.?"):
        try:
            with open(os.path.join(folder, "sshd"), encoding="utf-8") as service:
                if f"passdb={home}/passdb" not in service.read():
                    continue
            with open(os.path.join(folder, "pid"), encoding="ascii") as pid:
                yield folder, int(pid.read())
        except (OSError, ValueError):
            continue  # another user's, or one that is being made


def _is_running(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    except PermissionError:
        pass
    return True


def _remove_pam_folders(home):
    """A connection's process removes its folder as it ends, which may be after the server has."""
    deadline = time.monotonic() + 10
    while any(_is_running(pid) for _, pid in _pam_folders(home)) and time.monotonic() < deadline:
        time.sleep(0.01)
    for folder, _ in _pam_folders(home):
        shutil.rmtree(folder, ignore_errors=True)


@contextlib.contextmanager
def _agent(files):
    """The accepted key is its second."""
    path = files / "agent"
    with subprocess.Popen(["ssh-agent", "-D", "-a", path], stdout=subprocess.PIPE) as agent:
        try:
            agent.stdout.readline()  # It speaks once it listens.
            environment = os.environ | {"SSH_AUTH_SOCK": path}
            subprocess.run(["ssh-add", "-q", files / "stranger", files / "key"], env=environment, check=True)
            yield path
        finally:
            agent.terminate()


@contextlib.contextmanager
def start(host_keys="ecdsa,ed25519", pam="no", file_blocks=None, sftp_bytes=None, rsa_sha1="yes"):
    with directory() as home, free_ports(1) as (port,):
        files, host_keys = home / "files", host_keys.split(",")
        server = Server(port=port, root=home / "root", files=files, log=home / "log", password=PASSWORD)
        server.authority = f"{USER}@127.0.0.1:{port}"
        files.mkdir()
        server.root.mkdir()
        for key_type in host_keys:
            blob = base64.b64decode(make_key(files / f"host_{key_type}", key_type).split()[1])
            setattr(server, f"{key_type}_md5", hashlib.md5(blob).hexdigest())
            setattr(server, f"{key_type}_sha256", base64.b64encode(hashlib.sha256(blob).digest()).decode())
        accepted = make_key(files / "key") + make_key(files / "locked_key", "ecdsa", PASSWORD)
        (home / "authorized_keys").write_text(accepted)
        make_key(files / "stranger")
        (home / "sshd_config").write_text(_configuration(home, port, host_keys, pam, file_blocks, sftp_bytes, rsa_sha1))

        # As root, sshd would need a system account and a directory in /run.
        uid, gid = (os.getuid(), os.getgid()) if os.getuid() else pwd.getpwnam("nobody")[2:4]
        environment = _account(home, uid, gid)
        if pam == "no":
            environment["LD_PRELOAD"] = "libnss_wrapper.so"
        for path in (home, *home.rglob("*")):
            os.chown(path, uid, gid)
        identity = {} if os.getuid() else {"user": uid, "group": gid, "extra_groups": []}

        # -r saves starting the program anew for each connection.
        command = [program("sshd"), "-D", "-r", "-e", "-f", home / "sshd_config"]
        try:
            with running(command, [port], server.log, env=environment, **identity), _agent(files) as server.agent:
                yield server
        finally:
            if pam != "no":
                _remove_pam_folders(home)
