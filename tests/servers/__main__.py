"""python3 -m servers NAME [OPTION=VALUE ...]

Starts a server, prints its facts as "key=value" lines and an empty line, and stops it when standard
input ends. So it never outlives the test that started it, however that test ends.
"""

import importlib
import sys

name, *options = sys.argv[1:]
module = importlib.import_module(f"servers.{name}")
with module.start(**dict(option.split("=", 1) for option in options)) as server:
    for key, value in vars(server).items():
        print(f"{key}={value}")
    print(flush=True)
    sys.stdin.read()
