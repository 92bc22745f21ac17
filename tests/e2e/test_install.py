"""What `cmake --install` gives is enough to build and run a C99 program."""

import os
import shlex
import subprocess

PROGRAM = r"""
#include <wexa/wexa.h>

int main(void) {
  WEXAU* url = wexa_url_create();
  WEXA* transfer = wexa_easy_init();
  char* text;
  wexa_url_part_set(url, WEXAUP_URL, "http://host/a/b?q", 0);
  wexa_url_part_set(url, WEXAUP_URL, "../c", 0);
  wexa_url_part_get(url, WEXAUP_URL, &text, 0);
  wexa_print_stdout("%2$s %1$ld\n", (long)wexa_getdate("2 Jan 1970", NULL), text);
  puts(wexa_easy_error_text(wexa_easy_perform(transfer)));
  wexa_memory_free(text);
  wexa_url_destroy(url);
  wexa_easy_cleanup(transfer);
  wexa_library_cleanup();
  return 0;
}
"""


def output_of(*command, **arguments):
    return subprocess.run(command, check=True, stdout=subprocess.PIPE, text=True, **arguments).stdout


def test_installed_tree_builds_a_c_program(tmp_path):
    prefix = tmp_path / "prefix"
    output_of("cmake", "--install", os.environ["WEXA_BUILD_DIR"], "--prefix", prefix)
    assert output_of(prefix / "bin/wexa", "--version").startswith("wexa 1.")

    flags = output_of("pkg-config", "--cflags", "--libs", "--static", "libwexa",
                      env={**os.environ, "PKG_CONFIG_PATH": str(prefix / "lib/pkgconfig")})
    if sanitizers := os.environ.get("WEXA_SANITIZE"):
        flags += f" -fsanitize={sanitizers}"
    (tmp_path / "program.c").write_text(PROGRAM)
    output_of("gcc", "-std=c99", "-pedantic", "-Wall", "-Wextra", "-Werror", "program.c",
              *shlex.split(flags), cwd=tmp_path)
    assert output_of(tmp_path / "a.out") == "http://host/c 86400\nURL using bad/illegal format or missing URL\n"
