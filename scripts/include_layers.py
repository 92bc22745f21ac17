#!/usr/bin/env python3
"""scripts/include_layers.py [ROOT]

Checks that every include inside lib/ points down the list in ARCHITECTURE.md. Each folder of lib/
takes its rank from its line of that list; folders named on one line share a rank and include none
of each other. A file may include its own folder, any folder of a lower rank, and the public
headers; only lib/vtls/openssl/ includes OpenSSL's. Outside lib/, the command may include only
wexax/ of it, and tests/api/ and tests/support/ none of it, however the path is spelled. Prints
each include that breaks this, and exits with 1 if there is one.
"""

import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*(?:"([^"]+)"|<([^>]+)>)')
OPENSSL = re.compile(r"^\s*#\s*include\s*<openssl/")
# A line of the list below lib/: two spaces, then one or more folder names, each ending in '/'.
LIST_ROW = re.compile(r"^  ((?:[a-z0-9_]+/ )+)")


def ranks(root):
    """Maps each folder of lib/ to its height in the list: the first line is the highest."""
    block = (root / "ARCHITECTURE.md").read_text().split("```")[1].splitlines()
    start = next(number for number, line in enumerate(block) if line.startswith("lib/"))
    rows = []
    for line in block[start + 1 :]:
        match = LIST_ROW.match(line)
        if not match:
            break
        rows.append(match.group(1).replace("/", "").split())
    return {folder: len(rows) - height for height, names in enumerate(rows) for folder in names}


def folder_of(lib, path):
    """The folder of lib/ that holds `path`, or None for a file outside any."""
    parts = path.relative_to(lib).parts
    return parts[0] if len(parts) > 1 else None


def spelled(match):
    return f'"{match.group(1)}"' if match.group(1) is not None else f"<{match.group(2)}>"


def resolve(lib, source, match):
    """Where an include lands inside lib/: a quoted one beside the file first, then from lib/."""
    quoted, name = match.group(1) is not None, match.group(1) or match.group(2)
    for base in (source.parent, lib) if quoted else (lib,):
        candidate = (base / name).resolve()
        if candidate.is_file() and lib in candidate.parents:
            return candidate
    return None


def sources_in(folder):
    return sorted(path for path in folder.rglob("*") if path.suffix in (".h", ".cpp"))


# What the programs outside lib/ may see of it. Their builds find nothing else, but a quoted
# include still finds a file by its path from the including one.
VISIBLE = {"tool": {"wexax"}, "tests/api": set(), "tests/support": set()}


def escapes(root, lib):
    for top, visible in VISIBLE.items():
        for source in sources_in(root / top):
            for number, line in enumerate(source.read_text(errors="replace").splitlines(), 1):
                match = INCLUDE.match(line)
                target = match and match.group(1) and (source.parent / match.group(1)).resolve()
                if target and lib in target.parents and folder_of(lib, target) not in visible:
                    yield f"{source.relative_to(root)}:{number}: {top}/ includes {spelled(match)}"


def faults_in(root):
    lib = (root / "lib").resolve()
    rank = ranks(root)
    folders = {path.name for path in lib.iterdir() if path.is_dir()}
    for name in sorted(folders - rank.keys()):
        yield f"lib/{name}/ is not in the list in ARCHITECTURE.md"
    for source in sources_in(lib):
        own = folder_of(lib, source)
        where = source.relative_to(lib.parent)
        for number, line in enumerate(source.read_text(errors="replace").splitlines(), 1):
            if OPENSSL.match(line) and (lib / "vtls" / "openssl") not in source.parents:
                yield f"{where}:{number}: only vtls/openssl/ includes OpenSSL"
            match = INCLUDE.match(line)
            target = match and resolve(lib, source, match)
            other = target and folder_of(lib, target)
            if own in rank and other in rank and other != own and rank[other] >= rank[own]:
                included = f"{spelled(match)} from {other}/"
                yield f"{where}:{number}: {own}/ includes {included}, which is not below it"
    yield from escapes(root, lib)


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent.parent)
    faults = list(faults_in(root.resolve()))
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
