"""The README's lines for the library work as they stand on a machine that `scripts/run` prepared."""

import os
import re
import shutil
import subprocess
from pathlib import Path

from servers.scripted_http import response

TOP = Path(__file__).resolve().parents[2]


def library_section():
    text = (TOP / "README.md").read_text()
    return text[text.index("\n## The library\n"):].split("\n## ", 2)[1]


def test_the_library_lines_build_install_and_link_the_example(server, tmp_path):
    program, lines = re.findall(r"```(?:c|sh)\n(.*?)```", library_section(), re.S)
    source = tmp_path / "source"
    shutil.copytree(TOP, source, ignore=lambda folder, names: [".git", "build"] if folder == str(TOP) else [])
    (source / "fetch.c").write_text(program)
    installed = tmp_path / "installed"
    environment = os.environ | {
        "DESTDIR": str(installed),  # so that the test leaves the machine's own folders alone
        "PKG_CONFIG_PATH": str(installed / "usr/local/lib/pkgconfig"),
    }
    for line in lines.splitlines():
        subprocess.run(["bash", "-euo", "pipefail", "-c", line], cwd=source, env=environment, check=True,
                       stdout=subprocess.DEVNULL)

    server.on("/", response(b"fetched\n"))
    fetched = subprocess.run([source / "a.out", server.url()], capture_output=True, check=True)
    assert fetched.stdout == b"fetched\n"
