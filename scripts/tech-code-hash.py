#!/usr/bin/env python3
"""Prints the Codes.ini line of a technician code: PBKDF2-HMAC-SHA256 of the code in lower case.

  tech-code-hash.py factory                   # asks for the code twice
  tech-code-hash.py channel --iterations 300000

The code is lower-cased in ASCII only, as Tarnel compares it; blanks are kept. The salt is 16
random bytes, new for every run.
"""

import argparse
import getpass
import hashlib
import os
import sys

NAMES = {"advanced": "Advanced", "channel": "Channel", "factory": "Factory"}


def lower_ascii(raw):
    return bytes(b + 32 if 0x41 <= b <= 0x5A else b for b in raw)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("name", choices=sorted(NAMES), help="which code")
    parser.add_argument("--iterations", type=int, default=100000,
                        help="PBKDF2 rounds, 1 to 1000000 (default 100000)")
    args = parser.parse_args()
    if not 1 <= args.iterations <= 1000000:
        parser.error("--iterations must lie between 1 and 1000000")
    code = getpass.getpass("Code: ")
    if getpass.getpass("Again: ") != code:
        sys.exit("The two codes differ; nothing printed.")
    if not code:
        sys.exit("An empty code cannot be typed in; leave the value empty to turn a code off.")
    salt = os.urandom(16)
    digest = hashlib.pbkdf2_hmac("sha256", lower_ascii(code.encode("utf-8")), salt,
                                 args.iterations, 32)
    print("%s=pbkdf2-sha256:%d:%s:%s" % (NAMES[args.name], args.iterations, salt.hex(),
                                         digest.hex()))


if __name__ == "__main__":
    main()
