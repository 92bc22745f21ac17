"""Help, bad arguments, configuration files and where the messages go."""

import os
import re
from pathlib import Path

import pytest

HINT = "wexa: try 'wexa --help' for more information\n"


@pytest.mark.parametrize(
    "arguments, status, message",
    [
        ([], 2, HINT),
        (["-s"], 2, "wexa: (2) no URL specified\n" + HINT),
        (["-s", "--verb"], 2, "wexa: option --verb: is unknown\n" + HINT),
        (["-m", "x"], 2, "wexa: option -m: expected a proper numerical parameter\n" + HINT),
        (
            ["--next"],
            2,
            "wexa: missing URL before --next\nwexa: option --next: is badly used here\n" + HINT,
        ),
        (
            ["-Ji"],
            2,
            "wexa: showing headers and --remote-header-name cannot be combined\n" + HINT,
        ),
        (
            ["--proto-default", "x"],
            1,
            "wexa: option --proto-default: a specified protocol is unsupported by libwexa\n" + HINT,
        ),
        (
            ["-d", "@none"],
            26,
            "wexa: Failed to open none\n"
            "wexa: option -d: error encountered when reading a file\n" + HINT,
        ),
        (["-x", "p", "h"], 4, "wexa: proxy support is disabled in this libwexa\n"),
        (["-G", "-da", "h:x"], 3, "wexa: (3) Could not parse the URL, failed to set query\n"),
        (["--etag-compare", "none", "h"], 26, "wexa: Failed to open none\n"),
        (
            ["-w", "@/dev/zero", "h"],
            26,
            "wexa: --write-out: /dev/zero is longer than 10485760 bytes\n"
            "wexa: option -w: error encountered when reading a file\n" + HINT,
        ),
        (
            ["--variable", "v@/dev/zero", "h"],
            26,
            "wexa: --variable: /dev/zero is longer than 10485760 bytes\n"
            "wexa: option --variable: error encountered when reading a file\n" + HINT,
        ),
        (["-s", "gopher://h"], 1, ""),
    ],
)
def test_bad_input_gets_its_message_and_status(wexa, arguments, status, message):
    assert wexa(*arguments, status=status).stderr == message


@pytest.mark.parametrize(
    "arguments, status, message",
    [
        (["http://h:port/"], 3, "wexa: (3) "),
        (["http://h/[1-"], 3, "wexa: (3) bad range"),
        (["-T", "none", "h"], 26, "wexa: cannot open 'none': No such file or directory\n" + HINT),
        (["-T", "kept", "-d", "a", "h"], 2, "You can only select one HTTP request method!"),
        (["-C", "1", "-d", "a", "h"], 2, "wexa: cannot mix --continue-at with --data\n"),
        (["-D", "no/dir", "h"], 23, "wexa: Failed to open no/dir\n"),
        (["--etag-save", "no/dir", "h"], 26, "wexa: no transfer performed\n"),
        (["--haproxy-protocol", "h"], 48, "wexa: (48) "),
        (["--proto", "-all", "http://127.0.0.1:1"], 1, "wexa: (1) "),
    ],
)
@pytest.mark.parametrize("mode", ["--no-parallel", "--parallel"])
def test_a_transfer_that_cannot_start_harms_no_file(wexa, mode, arguments, status, message):
    Path("kept").write_text("old")
    assert message in wexa(mode, "-o", "kept", *arguments, status=status).stderr
    assert Path("kept").read_text() == "old"


def test_help_fits_the_terminal(wexa):
    def help_lines(*subject, columns=79):
        return wexa("--help", *subject, env={"COLUMNS": str(columns)}).stdout.decode().splitlines()

    short = help_lines()
    assert short[:2] == [
        "Usage: wexa [options...] <url>",
        " -d, --data <data>           HTTP POST data",
    ]
    assert short[13] == "" and short[-1] == 'Use "--help all" to list all options'
    assert help_lines(columns=40)[1] == " -d, --data <data>  HTTP POST data"

    everything = help_lines("all")
    assert len(everything) == 265
    assert max(map(len, everything + short)) <= 79
    assert any(line.startswith(" -N, --no-buffer ") for line in everything)

    categories = help_lines("category")
    assert len(categories) == 25
    assert help_lines("nosuch")[2:] == categories
    for line in categories:
        name, description = line.split(maxsplit=1)
        title, first_option, *_ = help_lines(name.upper())
        assert title == f"{name}: {description}" and "--" in first_option


def test_version_and_engines(wexa):
    lines = wexa("-V").stdout.decode().splitlines()
    assert re.match(r"wexa ([\d.]+) \(.+\) libwexa/\1 OpenSSL/", lines[0])
    assert lines[1].startswith("Release-Date: ")
    assert lines[2:] == [
        "Protocols: ftp ftps http https ipfs ipns scp sftp",
        "Features: AsynchDNS Largefile libz SSL UnixSockets",
    ]
    assert wexa("--engine", "list").stdout.startswith(b"Build-time engines:\n  ")


def test_messages_are_wrapped_silenced_and_redirected(wexa, refused_url):
    warning = "Warning: --npn is no longer supported\n"
    narrow = wexa("--npn", "-V", env={"COLUMNS": "30"}).stderr
    assert narrow == "Warning: --npn is no longer \nWarning: supported\n"
    assert wexa("--npn", "-V", env={"COLUMNS": "20"}).stderr == warning
    assert re.fullmatch(r"wexa: \(7\) .*\n", wexa("-sS", "--npn", refused_url, status=7).stderr)

    assert wexa("--stderr", "log", "--npn", "-V").stderr == ""
    assert Path("log").read_text() == warning
    assert wexa("--stderr", "-", "--npn", "-V").stdout.startswith(warning.encode())
    assert wexa("--stderr", "no/dir", "-V").stderr == "Warning: Failed to open no/dir\n"


def test_a_closed_error_stream_does_not_end_up_in_the_output(wexa, server):
    wexa("-v", server.url("/body"), "-o", "out", preexec_fn=lambda: os.close(2))
    assert Path("out").read_text() == "/body"


def test_the_default_file_is_searched_for_in_order(wexa, server):
    places = ["own/.wexarc", "xdg/wexarc", "home/.wexarc", "own/.config/wexarc"]
    for place in places:
        Path(place).parent.mkdir(parents=True, exist_ok=True)
        Path(place).write_text(f"url = {server.url('/' + place)}\n")
    env = {"WEXA_HOME": "own", "XDG_CONFIG_HOME": "xdg", "HOME": "home"}

    wexa("-qs", env=env, status=2)
    for place in places[:3]:
        assert wexa(env=env).stdout.decode() == "/" + place
        Path(place).unlink()
    assert wexa(env=env | {"XDG_CONFIG_HOME": ""}).stdout.decode() == "/" + places[3]


def test_a_file_holds_several_operations(wexa, server):
    lines = f"""
        # The first "next" has no URL before it, and "version" means nothing here.
        next
        version
        --silent
        user-agent: "two words"
        url = {server.url("/a")}
        next
        -A one word
        url {server.url("/b")}"""
    assert wexa("-K", "-", input=lines.encode()).stdout == b"/a/b"
    assert [request.headers["User-Agent"] for request in server.requests] == ["two words", "one"]


@pytest.mark.parametrize(
    "content, message",
    [
        ("\nsilent\nshow-error\nhead yes\n", "wexa: rc:4: 'head' had unsupported trailing garbage"),
        ("retry a b\n", "Warning: rc:1: warning: 'retry' uses unquoted whitespace"),
        ("config rc\n", "wexa: rc:1: 'config' error encountered when reading a file"),
        ("#" * 10485760, ""),
        ('proxy ""\n', "wexa: rc:1: 'proxy' requires parameter"),
        ('\nuser-agent = ""\n', "wexa: rc:2: 'user-agent' requires parameter"),
        ('output: "" ignored\n', "wexa: rc:1: 'output' requires parameter"),
    ],
    ids=["garbage", "unquoted", "names itself", "long line", "empty", "empty =", "empty :"],
)
def test_a_bad_file_stops_the_run(wexa, content, message):
    Path("rc").write_text(content)
    errors = wexa("-K", "rc", status=26).stderr
    assert message in errors and "wexa: cannot read config from 'rc'\n" in errors
