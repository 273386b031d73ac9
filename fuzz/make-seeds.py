#!/usr/bin/env python3
"""Writes the small firmware files the fuzz targets start from (fuzz/images/*.hex) and the
seed corpora of the targets (fuzz/corpus/<target>/).

Each is a valid image of its family, small enough that an update through the tool's core
takes a few dozen frames: identity at 0x4000, the regions the update treats apart (the
0xC000 region and the 0xF600 mark for ORIBEL, whole 128-byte pages for SALDON), one
extended segment, and the end record.
"""
import os


def record(address, rtype, data):
    body = [len(data), address >> 8, address & 0xFF, rtype] + list(data)
    check = (-sum(body)) & 0xFF
    return ":" + "".join("%02X" % b for b in body + [check]) + "\r\n"


def lines(address, data):
    out = ""
    for at in range(0, len(data), 16):
        out += record(address + at, 0, data[at:at + 16])
    return out


def identity(family, software):
    text = bytes([family]) + b"FUZZ      " + software + b"1.00" + bytes([0])
    return list(text) + [0x5A] * (32 - len(text))


def pattern(seed, count):
    return [(seed * 37 + i * 11) & 0xFF for i in range(count)]


def oribel():
    hex_text = lines(0x4000, identity(1, b"FUZZORIBEL"))
    hex_text += lines(0x8000, pattern(1, 16))
    hex_text += lines(0xC000, pattern(2, 32))
    hex_text += lines(0xF600, pattern(3, 16))
    hex_text += record(0, 2, [0x10, 0x00])
    hex_text += lines(0x4000, pattern(4, 16))
    return hex_text + record(0, 1, [])


def saldon():
    hex_text = lines(0x4000, identity(2, b"FUZZSALDON") + pattern(5, 96))
    hex_text += lines(0x8000, pattern(6, 128))
    hex_text += record(0, 2, [0x10, 0x00])
    hex_text += lines(0x4000, pattern(7, 128))
    return hex_text + record(0, 1, [])


# fuzz_receive_path steps (see the target): the first byte is the set-up, then one step each.
SETUP_ORIBEL_FOUND, SETUP_SALDON_FOUND = 2, 3
ACK = [3, 0]
NAK = [3, 1]
IDENT_ORIBEL = [3, 2, 0, 0]
RIGHT_CHECKSUM = [3, 3, 1]
WRONG_CHECKSUM = [3, 3, 0, 0x12, 0x34]
POLL, GUARD, FLASH, REFRESH = [4], [5], [6], [7]


def chunk(data):
    return [0, len(data) - 1] + list(data)


def update(setup, acks_before_bootstrap, acks_after_bootstrap, extra=()):
    steps = [setup] + FLASH + ACK * acks_before_bootstrap + GUARD + ACK * acks_after_bootstrap
    return bytes(steps + list(extra) + RIGHT_CHECKSUM + ACK + POLL + IDENT_ORIBEL)


def config_reply():
    data = [0x27, 0x08, 99, 256 - 99, 0x20] + [(i * 7) & 0xFF for i in range(93)]
    x = 0
    for b in data[1:]:
        x ^= b
    return data + [x]


def receive_path_seeds():
    oribel_ok = update(SETUP_ORIBEL_FOUND, 10, 1)
    saldon_ok = bytes([SETUP_SALDON_FOUND] + FLASH + ACK * 13 + GUARD + RIGHT_CHECKSUM + ACK +
                      POLL + [3, 2, 1, 0])
    lost_acks = bytes([SETUP_ORIBEL_FOUND] + FLASH + ACK * 4 + GUARD + GUARD + ACK * 6 + GUARD +
                      ACK + GUARD + GUARD + GUARD)
    refused = bytes([SETUP_SALDON_FOUND] + FLASH + ACK * 3 + NAK + NAK + ACK * 5 + GUARD)
    noisy = bytes([SETUP_ORIBEL_FOUND] + FLASH + chunk([0x00, 0x27, 0x08, 0x06, 0xFA]) +
                  chunk([0x99, 0x00]) + ACK * 5 + chunk([0x06, 0xFA, 0x99, 0x11]) + ACK * 4 +
                  GUARD + ACK + WRONG_CHECKSUM + RIGHT_CHECKSUM + ACK + POLL * 12)
    refresh = bytes([SETUP_ORIBEL_FOUND] + REFRESH + chunk(config_reply()[:40]) +
                    chunk(config_reply()[40:]) + POLL + [8] + ACK + POLL * 11)
    return {"oribel-update": oribel_ok, "saldon-update": saldon_ok, "lost-acks": lost_acks,
            "refused": refused, "noisy": noisy, "refresh": refresh}


def identification(family, serial):
    data = [0x27, 0x08, 45, 256 - 45, 0x06, family, 0] + list(serial.ljust(10).encode())
    data += [0, 0, 0] + list(b"EURO      SALDON-DEM2.10")
    x = 0
    for b in data[1:]:
        x ^= b
    return data + [x]


def replies_seeds():
    return {"identification": bytes([0, 0, 45] + identification(2, "A123")),
            "eprom-corrupted": bytes([0, 1, 45] + identification(0x99, "")),
            "configuration": bytes([1, 1, 1]) + bytes(config_reply()),
            "record": bytes([2] + [(i * 13 + 5) & 0xFF for i in range(80)] + [10]) + b"1234567890"}


def settings_seeds():
    return {"flash-ini": bytes([0]) + b"ComSetting=4\r\nC:\\FW\\A.HEX\r\nC:\\CFG\\B.cfg\r\nC:\\WORK\r\n",
            "flash-ini-bad-port": bytes([4]) + b"ComSetting=9\nlast.hex\n",
            "ports-ini": bytes([1]) + b"COM1=/dev/ttyUSB0\n com 2 = /dev/pts/7 \r\nCOM7=x\n",
            "entry-code": bytes([2]) + b"\xEF\xBB\xBF[x]\r\n  EntryCode = 5aa53cc3 \r\n",
            "codes-ini": bytes([3]) + b"; codes\r\nAdvanced=pbkdf2-sha256:1000:00112233445566778899aabb:"
            + b"00" * 32 + b"\r\nchannel =\r\nFactory=pbkdf2-sha256:0:00:00\r\nOther=x\r\nno line\n"}


def cfg_file(marker, middle):
    """A configuration file: nine list lines, the layout marker, its own lines, then the MDB
    texts and the channels."""
    num = lambda v: (" %d " % v) if v >= 0 else ("%d " % v)
    lines = [num(v) for v in (3, 1, 2, 1, 4, 0, 2, 1, 1)] + [marker] + middle
    lines += ["0840", num(300), num(2)]
    lines += [num(k % 2) for k in range(20)] + [num(k % 3) for k in range(20)]
    lines += [num(k) for k in range(20)] + [num(20 - k) for k in range(20)]
    lines += [num(k * 5) for k in range(16)]
    return "".join(line + "\r\n" for line in lines)


def cfg_seeds():
    current = cfg_file("ver3.3", [" 1 ", " 7 ", " 2 ", " 40 ", " 1 "])
    spaced = cfg_file("ver 3.3", [" 1 ", " 0 "])
    older = cfg_file("ver3.2", [" 0 "])
    return {"current": bytes([1]) + current.encode(),
            "current-normal-mode": bytes([0x10]) + current.encode(),
            "spaced": bytes([3]) + spaced.replace("\r\n", "\n").encode(),
            "older": bytes([0x21]) + older.encode(),
            "cut-short": bytes([1]) + current[:len(current) // 2].encode(),
            "interface-9": bytes([1]) + (" 9 " + current[current.index("\r\n"):]).encode()}


def part(lines):
    text = ""
    for address, data in lines:
        text += record(address, 0, data)
    return text + record(0, 1, [])


def combine_seeds():
    main = part([(0x4000, pattern(8, 16)), (0x4010, pattern(9, 8)), (0x4018, pattern(10, 8)),
                 (0x9000, [0xFF] * 16), (0xF600, pattern(11, 16)), (0xFF04, pattern(12, 4))])
    data1 = part([(0x0010, pattern(13, 16)), (0x8008, pattern(14, 4))])
    data2 = part([(0x4000, pattern(15, 16))])
    data3 = part([(0x1230, pattern(16, 16)), (0x2000, [0xFF] * 16)])
    oribel = bytes([0]) + "\0".join([main, data1]).encode()
    saldon = bytes([1]) + "\0".join([main, data1, data2, data3]).encode()
    lf_only = bytes([0]) + "\0".join([main, data1]).replace("\r\n", "\n").encode()
    return {"oribel-parts": oribel, "saldon-parts": saldon, "oribel-parts-lf": lf_only}


def write(folder, name, data):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


here = os.path.dirname(os.path.abspath(__file__))
images = {"oribel-small.hex": oribel(), "saldon-small.hex": saldon()}
for name, text in images.items():
    write(os.path.join(here, "images"), name, text.encode())
    write(os.path.join(here, "corpus", "fuzz_hex_image"), name, text.encode())
write(os.path.join(here, "corpus", "fuzz_hex_image"), "lf-only.hex",
      images["oribel-small.hex"].replace("\r\n", "\n").encode())
write(os.path.join(here, "corpus", "fuzz_hex_image"), "unknown-family.hex",
      (record(0x4000, 0, [3] * 16) + record(0, 1, [])).encode())
for target, seeds in (("fuzz_receive_path", receive_path_seeds()),
                      ("fuzz_combine", combine_seeds()),
                      ("fuzz_replies", replies_seeds()), ("fuzz_settings", settings_seeds()),
                      ("fuzz_cfg", cfg_seeds())):
    for name, data in seeds.items():
        write(os.path.join(here, "corpus", target), name, data)
