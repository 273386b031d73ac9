#!/usr/bin/env python3
"""Writes realistic Intel HEX firmware files for ORIBEL and SALDON validators.

Every file has its identity at 0x4000 (family code, COUNTRY 10 characters, SOFTWARE 10,
VERSION 4, restriction code), 16-byte lines with CR LF line ends and correct record
checksums, erased (all 0xFF) lines, gaps and extended segment address records (type 02).

  ORIBEL: one 128 KiB image, 0x00000..0x1FFFF; the second 64 KiB behind segment 0x1000.
          Runs cross 0xC000 and 0xF600, the regions the update treats apart.
  SALDON: four banks, the first implicit (as in a combined build) and the others behind
          segments 0x1000, 0x2000, 0x3000; pages without data, and the first bank's 0xF600
          region.

The first bank's 0xF600..0xFFFF is the validator's resident boot code, which the update never
sends: every file holds the factory boot code there (boot_line below), the same bytes that
tarnel-sim holds when it is started without --image, so a flash of any of these files verifies
against it. The demo files define nothing else in the resident regions (below 0x4000).

Sizes: "demo" (20-40 KiB of data, a short flash) or "full" (ORIBEL: every line of 128 KiB;
SALDON: the 16,388-line four-bank combined build). The same seed gives the same file.

  make-samples.py oribel --size full --seed 7 -o oribel-full.hex
  make-samples.py saldon --size demo
  make-samples.py shipped            # assets/samples/oribel-demo.hex and saldon-demo.hex

Part files of a build, as the compile batch file leaves them for `tarnel-cli combine`:
GMAIN.HEX (code from the identity at 0x4000 to the top region 0xF600..0xFFFF, nothing but
erased lines below 0x4000 and under the top region's copy at 0x9000..0x99FF) and GDATA01.HEX
(ORIBEL) or GDATA01..03.HEX (SALDON), one 64 KiB segment each, without segment records.
"full": every line 0x0010..0xFFF0 of each part as a 16-byte record (the last line of GDATA03
erased, since the combining leaves it out); "demo": gaps and some lines split into short
records.

  make-samples.py parts saldon --size full --seed 3 -o build-dir
"""

import argparse
import os
import random
import sys

FAMILY_CODE = {"oribel": 0x01, "saldon": 0x02}
LINE = 16


def record(rtype, address, data=b""):
    """One record line: ':' count address type data checksum, the checksum making the sum 0."""
    body = bytes([len(data), (address >> 8) & 0xFF, address & 0xFF, rtype]) + bytes(data)
    checksum = (-sum(body)) & 0xFF
    return ":" + body.hex().upper() + "%02X" % checksum


class HexWriter:
    """Collects record lines; every address is 16-bit within the current segment."""

    def __init__(self):
        self.lines = []
        self.data_bytes = 0

    def data(self, address, data):
        self.lines.append(record(0x00, address & 0xFFFF, data))
        self.data_bytes += len(data)

    def blank(self, address):
        self.data(address, b"\xff" * LINE)

    def segment(self, segment):
        self.lines.append(record(0x02, 0, bytes([segment >> 8, segment & 0xFF])))

    def end(self):
        self.lines.append(record(0x01, 0))

    def text(self):
        return "".join(line + "\r\n" for line in self.lines)


def identity_bytes(family, country, software, version, id_code):
    def field(text, width):
        raw = text.encode("latin-1")
        if len(raw) > width:
            sys.exit("identity text %r is longer than %d characters" % (text, width))
        return raw.ljust(width, b" ")

    return (bytes([FAMILY_CODE[family]]) + field(country, 10) + field(software, 10)
            + field(version, 4) + bytes([id_code & 0xFF]))


BOOT_START = 0xF600
BOOT_ERASED = range(0xFE00, 0xFF00)


def boot_byte(address):
    """The factory boot code: an erased stretch at 0xFE00..0xFEFF, a fixed pattern elsewhere."""
    if address in BOOT_ERASED:
        return 0xFF
    return ((address * 37 + (address >> 8) * 11) & 0xFF) ^ 0xA5


def boot_line(address):
    return bytes(boot_byte(address + i) for i in range(LINE))


def write_boot_code(out):
    """The first bank's 0xF600..0xFFFF as the validator holds it, erased lines as blank lines."""
    for address in range(BOOT_START, 0x10000, LINE):
        out.data(address, boot_line(address))


class Firmware:
    """Pseudo-random code bytes: mostly varied values with some 0xFF and 0x00, never a whole
    erased line (that would read as a blank line)."""

    def __init__(self, seed):
        self.rng = random.Random(seed)

    def line(self, length=LINE):
        out = bytearray()
        for _ in range(length):
            roll = self.rng.random()
            out.append(0xFF if roll < 0.08 else 0x00 if roll < 0.14 else self.rng.randrange(256))
        if length == LINE and all(b == 0xFF for b in out):
            out[0] = 0x00
        return bytes(out)


def write_run(out, fw, start, end, identity=None, erased_every=0, short_at=None):
    """Lines from start up to end (exclusive, multiples of 16). The identity, when given,
    starts the run at 0x4000. erased_every > 0 writes erased lines now and then; short_at
    splits the line at that address into two 8-byte records."""
    for address in range(start, end, LINE):
        if identity is not None and address == start:
            first = identity[:LINE]
            out.data(address, first + fw.line(LINE - len(first)) if len(first) < LINE else first)
            continue
        if identity is not None and address == start + LINE and len(identity) > LINE:
            rest = identity[LINE:]
            out.data(address, rest + fw.line(LINE - len(rest)))
            continue
        if erased_every and fw.rng.randrange(erased_every) == 0:
            out.blank(address)
            continue
        line = fw.line()
        if short_at is not None and address == short_at:
            out.data(address, line[:8])
            out.data(address + 8, line[8:])
            continue
        out.data(address, line)


def oribel_demo(ident, fw):
    out = HexWriter()
    write_run(out, fw, 0x4000, 0x4400, identity=ident, short_at=0x4100)
    out.blank(0x4400)                                  # an erased line inside code
    write_run(out, fw, 0x4410, 0x4800)
    write_run(out, fw, 0x4900, 0x5000, erased_every=12)  # after a gap of 0x100 bytes
    write_run(out, fw, 0x8000, 0x8800)
    write_run(out, fw, 0xBE00, 0xC400)                 # runs on across 0xC000
    write_run(out, fw, 0xF400, BOOT_START)             # runs on across 0xF600 ...
    write_boot_code(out)                               # ... into the boot code
    out.segment(0x1000)                                # 0x10000..0x1FFFF
    write_run(out, fw, 0x0000, 0x2000, erased_every=20)
    write_run(out, fw, 0x8000, 0x9000)
    out.end()
    return out


def oribel_full(ident, fw):
    """Every line of 128 KiB: below 0x4000 erased, code with erased stretches elsewhere."""
    out = HexWriter()

    def segment_lines(first_segment):
        erased = False
        for address in range(0, 0x10000, LINE):
            if first_segment and address < 0x4000:
                out.blank(address)
            elif first_segment and address == 0x4000:
                write_run(out, fw, 0x4000, 0x4020, identity=ident)
            elif first_segment and address == 0x4010:
                continue
            elif first_segment and address >= BOOT_START:
                out.data(address, boot_line(address))
            else:
                if fw.rng.randrange(48) == 0:
                    erased = not erased
                if erased:
                    out.blank(address)
                else:
                    out.data(address, fw.line())

    segment_lines(True)
    out.segment(0x1000)
    segment_lines(False)
    out.end()
    return out


def saldon_demo(ident, fw):
    out = HexWriter()
    write_run(out, fw, 0x4000, 0x4800, identity=ident)
    write_run(out, fw, 0x4800, 0x4840)                 # a page half full ...
    for address in range(0x4840, 0x4880, LINE):        # ... then erased lines
        out.blank(address)
    for address in range(0x4880, 0x4900, LINE):        # a page without data
        out.blank(address)
    write_run(out, fw, 0x4900, 0x4920)                 # data, an erased line, data
    out.blank(0x4920)
    write_run(out, fw, 0x4930, 0x4980)
    # No address gap inside a page: the device stores 0xFF there and cannot tell a gap from
    # erased lines the file defines, so such a file never verifies on a SALDON validator.
    write_run(out, fw, 0x4980, 0x4A00)
    write_run(out, fw, 0x4A00, 0x7000, erased_every=24)
    write_boot_code(out)                               # first bank's top region
    for segment, runs in ((0x1000, [(0x4000, 0x5000)]),
                          (0x2000, [(0x4000, 0x4800)]),
                          (0x3000, [(0x4000, 0x5000)])):
        out.segment(segment)
        for start, end in runs:
            write_run(out, fw, start, end, erased_every=32)
    out.end()
    return out


def saldon_full(ident, fw):
    """The combined build: four segments of 4096 full lines each, a blank line at address 0,
    the first segment's 0xF600..0xFFFF copied to 0x9000..0x99FF; 16,388 lines in all.
    Like a real combined build it defines every bank's lines below 0x4000, which a SALDON
    validator counts in its checksum: flash it into a simulator given the same file (--image)."""
    out = HexWriter()
    for bank, segment in enumerate((None, 0x1000, 0x2000, 0x3000)):
        if segment is not None:
            out.segment(segment)
        lines = {}
        erased = False
        for address in range(0, 0x10000, LINE):
            if address == 0 or (address < 0x4000 and (bank != 2 or address >= 0x0400)):
                lines[address] = b"\xff" * LINE
                continue
            if bank == 0 and address in (0x4000, 0x4010):
                continue
            if bank == 0 and address >= BOOT_START:
                lines[address] = boot_line(address)
                continue
            if fw.rng.randrange(40) == 0:
                erased = not erased
            lines[address] = b"\xff" * LINE if erased else fw.line()
        if bank == 0:
            first = ident + fw.line(2 * LINE - len(ident))
            lines[0x4000], lines[0x4010] = first[:LINE], first[LINE:]
            for offset in range(0, 0xA00, LINE):
                lines[0x9000 + offset] = lines[0xF600 + offset]
        for address in range(0, 0x10000, LINE):
            out.data(address, lines[address])
    out.end()
    return out


def part_files(family, size, ident, fw):
    """The part files of a build: {name: HexWriter}."""
    names = ["GMAIN.HEX", "GDATA01.HEX"]
    if family == "saldon":
        names += ["GDATA02.HEX", "GDATA03.HEX"]
    parts = {}
    for index, name in enumerate(names):
        out = HexWriter()
        last_of_saldon = family == "saldon" and index == len(names) - 1
        erased = False
        address = LINE
        while address < 0x10000:
            if index == 0 and address < 0x4000:            # the main program starts at 0x4000
                if size == "full":
                    out.blank(address)
                address = address + LINE if size == "full" else 0x4000
                continue
            if index == 0 and address == 0x4000:
                write_run(out, fw, 0x4000, 0x4020, identity=ident)
                address += 2 * LINE
                continue
            if index == 0 and 0x9000 <= address < 0x9A00:   # receives the top region's copy
                if size == "full":
                    out.blank(address)
                address += LINE
                continue
            if last_of_saldon and address == 0xFFF0:        # left out of the combined file
                out.blank(address)
                break
            if size == "demo" and fw.rng.randrange(40) == 0 and not (index == 0 and address >= 0xF600):
                address = min(address + LINE * fw.rng.randrange(1, 200), 0x10000)
                continue
            if fw.rng.randrange(40) == 0:
                erased = not erased
            if erased:
                out.blank(address)
            elif size == "demo" and address != 0x0500 and fw.rng.randrange(10) == 0:
                line = fw.line()
                out.data(address, line[:6])                  # a line in two short records
                out.data(address + 6, line[6:])
            else:
                out.data(address, fw.line())
            address += LINE
        if last_of_saldon and address < 0xFFF0:
            out.blank(0xFFF0)
        out.end()
        parts[name] = out
    return parts


BUILDERS = {("oribel", "demo"): oribel_demo, ("oribel", "full"): oribel_full,
            ("saldon", "demo"): saldon_demo, ("saldon", "full"): saldon_full}

DEFAULT_IDENTITY = {"oribel": ("EURO", "ORIBEL-DEM", "1.00"),
                    "saldon": ("EURO", "SALDON-DEM", "2.10")}


def build(family, size, seed, country=None, software=None, version=None, id_code=0):
    c, s, v = DEFAULT_IDENTITY[family]
    ident = identity_bytes(family, country or c, software or s, version or v, id_code)
    return BUILDERS[(family, size)](ident, Firmware(seed))


def write(path, writer):
    with open(path, "wb") as f:
        f.write(writer.text().encode("ascii"))
    print("%s: %d lines, %d data bytes" % (path, len(writer.lines), writer.data_bytes))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("what", nargs="+", metavar="WHAT",
                        help="oribel or saldon: a family's file; shipped: the two shipped "
                        "demonstration files; parts oribel|saldon: the part files of a build")
    parser.add_argument("--size", choices=["demo", "full"], default="demo")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--country", help="COUNTRY text, up to 10 characters")
    parser.add_argument("--software", help="SOFTWARE text, up to 10 characters")
    parser.add_argument("--version", dest="version_text", help="VERSION text, up to 4 characters")
    parser.add_argument("--id-code", type=int, default=0, help="restriction code byte")
    parser.add_argument("-o", "--output", help="file to write (default: standard output); "
                        "for 'shipped' the folder (default: assets/samples); for 'parts' the "
                        "folder (default: the current one)")
    args = parser.parse_args()
    what = args.what
    if what[0] == "parts":
        if len(what) != 2 or what[1] not in FAMILY_CODE:
            parser.error("parts takes the family: parts oribel|saldon")
        family = what[1]
        c, s, v = DEFAULT_IDENTITY[family]
        ident = identity_bytes(family, args.country or c, args.software or s,
                               args.version_text or v, args.id_code)
        folder = args.output or "."
        os.makedirs(folder, exist_ok=True)
        for name, writer in part_files(family, args.size, ident, Firmware(args.seed)).items():
            write(os.path.join(folder, name), writer)
        return
    if len(what) != 1 or what[0] not in ("oribel", "saldon", "shipped"):
        parser.error("WHAT is oribel, saldon, shipped or parts oribel|saldon")
    args.what = what[0]

    if args.what == "shipped":
        folder = args.output or os.path.normpath(os.path.join(
            os.path.dirname(os.path.abspath(__file__)), os.pardir, "assets", "samples"))
        os.makedirs(folder, exist_ok=True)
        write(os.path.join(folder, "oribel-demo.hex"), build("oribel", "demo", 11))
        write(os.path.join(folder, "saldon-demo.hex"), build("saldon", "demo", 12))
        return
    writer = build(args.what, args.size, args.seed, args.country, args.software,
                   args.version_text, args.id_code)
    if args.output:
        write(args.output, writer)
    else:
        sys.stdout.buffer.write(writer.text().encode("ascii"))


if __name__ == "__main__":
    main()
