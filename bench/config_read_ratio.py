#!/usr/bin/env python3
"""Whole-process time of `tarnel-cli config read --json` against its lower bound.

  bench/config_read_ratio.py [BIN_DIR] [--runs N]

BIN_DIR holds tarnel-cli and tarnel-sim (default: build/bin of this repository). Each run
starts a fresh `tarnel-sim --wire-time --link LINK` (so no reply of an earlier run is left
on the line), then times the whole process

  tarnel-cli config read --port LINK --json --trace TRACE

from its start to its exit, and divides it by its lower bound:

  wire time  the frames the command must exchange, at 9600 baud (10 bits a byte): the
             identification poll (6 bytes) and its reply (45), the configuration read
             (6) and its reply (99)
  waits      the first poll tick (300 ms after the port opens: the tool identifies a
             device on its poll), the 0.5 s pause of reopening the port before the read,
             and the 20 ms the receive path lets a burst settle before reading each reply

The frames are checked against the trace (the read and its 99-byte reply must be there).
The rest, time - bound, is split along the trace: start-up until the port opened (the
trace clock starts with the link), the moments the two replies were read against their
wire-time arrival, and the exit after the last reply.
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BAUD = 9600
POLL_TICK_S = 0.3
REOPEN_WAIT_S = 0.5
SETTLE_S = 0.02
IDENTIFY_BYTES = 6 + 45
READ_BYTES = 6 + 99
WAITS_S = POLL_TICK_S + REOPEN_WAIT_S + 2 * SETTLE_S
WIRE_S = (IDENTIFY_BYTES + READ_BYTES) * 10.0 / BAUD
BOUND_S = WIRE_S + WAITS_S


def fail(message):
    sys.exit("config_read_ratio: " + message)


def read_trace(path):
    """(time, direction, bytes) of each trace line."""
    lines = []
    with open(path) as trace:
        for line in trace:
            fields = line.split()
            if len(fields) > 3:
                lines.append((float(fields[0]), fields[1], [int(b, 16) for b in fields[3:]]))
    return lines


def one_run(bin_dir, work):
    link = os.path.join(work, "validator")
    trace = os.path.join(work, "config.trace")
    sim = subprocess.Popen([os.path.join(bin_dir, "tarnel-sim"), "--wire-time", "--link", link],
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    try:
        sim.stdout.readline()  # the device path: the simulator is ready
        for _ in range(100):
            if os.path.exists(link):
                break
            time.sleep(0.01)
        start = time.perf_counter()
        done = subprocess.run([os.path.join(bin_dir, "tarnel-cli"), "config", "read", "--port",
                               link, "--json", "--trace", trace],
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        seconds = time.perf_counter() - start
    finally:
        sim.terminate()
        sim.wait()
    if done.returncode != 0 or '"interfaceType"' not in done.stdout:
        fail("config read failed: " + done.stderr.strip())
    frames = read_trace(trace)
    read_tx = next((t for t, d, b in frames if d == "TX" and b[4] == 0x20), None)
    reply = next(((t, b) for t, d, b in frames
                  if d == "RX" and b[:5] == [0x27, 0x08, 0x63, 0x9D, 0x20]), None)
    ident_tx = next((t for t, d, b in frames if d == "TX" and b[4] == 0x06), None)
    ident_rx = next((t for t, d, b in frames if d == "RX" and b[4] == 0x06), None)
    if None in (read_tx, reply, ident_tx, ident_rx):
        fail("the trace lacks the identification or the configuration exchange")
    return {
        "seconds": seconds,
        "first_poll": ident_tx,
        "identify_late": ident_rx - ident_tx - IDENTIFY_BYTES * 10.0 / BAUD,
        "reopen": read_tx - ident_rx,
        "read_late": reply[0] - read_tx - READ_BYTES * 10.0 / BAUD,
        "startup_exit": seconds - reply[0],
    }


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("bin_dir", nargs="?", default=os.path.join(REPO, "build", "bin"))
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()

    runs = []
    with tempfile.TemporaryDirectory(prefix="tarnel-config-bench-") as work:
        for _ in range(args.runs):
            runs.append(one_run(args.bin_dir, work))

    seconds = [r["seconds"] for r in runs]
    median = statistics.median(seconds)
    print("config read --json against tarnel-sim --wire-time, %d runs" % len(runs))
    print("  bound   %.3f s = wire %.3f s (%d + %d bytes at %d baud) + waits %.3f s "
          "(first poll tick 0.3, reopen 0.5, 2 x 20 ms settle)"
          % (BOUND_S, WIRE_S, IDENTIFY_BYTES, READ_BYTES, BAUD, WAITS_S))
    print("  process %.3f s median (min %.3f, max %.3f)" % (median, min(seconds), max(seconds)))
    def middle(key):
        return statistics.median(r[key] for r in runs)
    print("  trace (median): first poll sent %.3f s after the link started (tick 0.3); "
          "identify reply read %.3f s after its wire time"
          % (middle("first_poll"), middle("identify_late")))
    print("                  read sent %.3f s after that reply (reopen 0.5); configuration "
          "reply read %.3f s after its wire time" % (middle("reopen"), middle("read_late")))
    print("                  process start-up before the link plus exit after the reply: "
          "%.3f s" % middle("startup_exit"))
    print("RATIO %.3f  (process / bound, median)" % (median / BOUND_S))


if __name__ == "__main__":
    main()
