"""The include-direction check of scripts/lint, on a small tree of its own."""

import pathlib
import subprocess
import sys

import pytest

CHECK = pathlib.Path(__file__).resolve().parents[2] / "scripts" / "include_layers.py"

ARCHITECTURE = """# Architecture

```
tool/             the command
lib/
  engine/         multi handle
  http/ ftp/      one protocol each; none includes another
  vtls/           the SSL filter; only openssl/ includes OpenSSL
  base/           lists
  wexax/          shared with the command
include/wexa/     the public interface
```
"""

HEADERS = [
    "engine/multi.h",
    "http/http.h",
    "ftp/ftp.h",
    "vtls/tls.h",
    "vtls/openssl/backend.h",
    "base/list.h",
    "wexax/format.h",
]


def check(tmp_path, source, line):
    (tmp_path / "ARCHITECTURE.md").write_text(ARCHITECTURE)
    for header in HEADERS:
        (tmp_path / "lib" / header).parent.mkdir(parents=True, exist_ok=True)
        (tmp_path / "lib" / header).write_text("#pragma once\n")
    (tmp_path / "lib" / source).write_text(f"#pragma once\n{line}\n")
    return subprocess.run([sys.executable, CHECK, tmp_path], capture_output=True, text=True)


@pytest.mark.parametrize(
    "source, line",
    [
        ("engine/run.cpp", '#include "http/http.h"'),
        ("engine/run.cpp", '#include "base/list.h"'),
        ("engine/run.cpp", '#include "multi.h"'),  # beside it
        ("http/get.cpp", '#include "../vtls/tls.h"'),
        ("vtls/openssl/backend.cpp", '#include "tls.h"'),  # its own folder, one level down
        ("vtls/openssl/backend.cpp", "#include <openssl/ssl.h>"),
        ("base/list.cpp", '#include <wexa/wexa.h>'),
        ("base/list.cpp", '#include "build_settings.h"'),  # generated, outside lib/
    ],
)
def test_an_include_down_the_list_passes(tmp_path, source, line):
    result = check(tmp_path, source, line)
    assert (result.returncode, result.stdout) == (0, "")


@pytest.mark.parametrize(
    "source, line, blamed",
    [
        ("base/list.cpp", '#include "engine/multi.h"', 'base/ includes "engine/multi.h"'),
        ("base/list.cpp", "#include <engine/multi.h>", "base/ includes <engine/multi.h> from"),
        ("http/get.cpp", '#include "ftp/ftp.h"', 'http/ includes "ftp/ftp.h" from ftp/'),
        ("ftp/get.cpp", '  #  include "../http/http.h"', 'ftp/ includes "../http/http.h"'),
        ("vtls/openssl/backend.h", '#include "engine/multi.h"', 'vtls/ includes "engine/multi.h"'),
        ("vtls/tls.cpp", "#include <openssl/ssl.h>", "only vtls/openssl/ includes OpenSSL"),
        ("engine/run.cpp", "#include <openssl/ssl.h>", "only vtls/openssl/ includes OpenSSL"),
    ],
)
def test_an_include_up_or_across_fails(tmp_path, source, line, blamed):
    result = check(tmp_path, source, line)
    assert result.returncode == 1
    assert result.stdout.startswith(f"lib/{source}:2: {blamed}")


def test_a_folder_missing_from_the_list_fails(tmp_path):
    (tmp_path / "lib" / "extra").mkdir(parents=True)
    result = check(tmp_path, "base/list.cpp", "")
    expected = "lib/extra/ is not in the list in ARCHITECTURE.md\n"
    assert (result.returncode, result.stdout) == (1, expected)


@pytest.mark.parametrize(
    "source, line, blamed",
    [
        ("tool/run.cpp", '#include "../lib/engine/multi.h"', 'tool/ includes "../lib/engine/'),
        ("tool/report/out.cpp", '#include "../../lib/base/list.h"', 'tool/ includes "../../lib/'),
        ("tool/run.cpp", '#include "../lib/wexax/format.h"', None),
        ("tests/api/get_test.cpp", '#include "../../lib/wexax/format.h"', 'tests/api/ includes "'),
        ("tests/support/peer.h", '#include "../../lib/base/list.h"', 'tests/support/ includes "'),
        ("tests/api/get_test.cpp", '#include "support/peer.h"', None),
    ],
)
def test_a_program_outside_lib_reaches_no_more_of_it_than_its_build_shows(
    tmp_path, source, line, blamed
):
    (tmp_path / source).parent.mkdir(parents=True, exist_ok=True)
    (tmp_path / source).write_text(f"{line}\n")
    result = check(tmp_path, "base/list.cpp", "")
    if blamed:
        assert result.returncode == 1
        assert result.stdout.startswith(f"{source}:1: {blamed}")
    else:
        assert (result.returncode, result.stdout) == (0, "")
