#!/usr/bin/env python3
"""Duration of a full update against its lower bound, for ORIBEL and SALDON.

  bench/flash_ratio.py [BIN_DIR] [--family oribel|saldon|both] [--keep DIR]

BIN_DIR holds tarnel-cli and tarnel-sim (default: build/bin of this repository); its
tarnel-sim must know --log-epoch. For each family a full image from
scripts/make-samples.py is flashed with `tarnel-cli flash FILE --port LINK --trace TRACE`
into `tarnel-sim --family F --wire-time --image FILE --link LINK`, and the update's own
duration S (printed by tarnel-cli) is divided by its lower bound:

  wire time  every byte of the update's frames in the trace, both directions, at the
             speed of its line (10 bits a byte), from the 0x11 frame up to the reply to the
             first poll after the update, which confirms it
  waits      0.5 s reopening after 0x11, 1.5 s bootstrap wait, 3 s pause after the
             finish is acknowledged, 0.5 s reopening at 9600 before that first poll

Target: S / (wire time + waits) at most 1.03.

The rest, S - bound, is split along the trace: replies later than their wire time, the
tool's turnaround from a reply to its next command, and the overshoot of each fixed wait.
For late replies the simulator's log (CLOCK_REALTIME) tells whether the command reached
it late; a probe process that sleeps 1 ms at a time records the moments when the whole
machine stalled, and late replies that overlap one are counted apart.
"""

import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TARGET = 1.03
REOPEN_WAIT_S = 0.5
BOOTSTRAP_WAIT_S = 1.5
SUCCESS_PAUSE_S = 3.0
WAITS_S = REOPEN_WAIT_S * 2 + BOOTSTRAP_WAIT_S + SUCCESS_PAUSE_S
LATE_REPLY_S = 0.003  # a reply this much behind its wire time counts as late
CODE_AT = 4  # command or reply code within a frame
PROGRAMMING_MODE, BOOTSTRAP, FINISH, IDENTIFY = 0x11, 0x15, 0x1F, 0x06
RESULT = re.compile(r"Device Programmed Successfully \(checksum (\w+)\) in ([\d.]+) s")
SIM_RX = re.compile(r"^\[(\d+\.\d+)\] rx (\d+): (.*?) \(")

# Sleeps 1 ms at a time; prints "wake-up overshoot" (CLOCK_REALTIME, seconds) of every
# wake-up that came more than 4 ms late: the machine ran nothing during the overshoot.
PROBE = """
import time
while True:
    before = time.time(); time.sleep(0.001); after = time.time()
    if after - before > 0.005:
        print("%.6f %.6f" % (after, after - before - 0.001), flush=True)
"""


class Frame:
    def __init__(self, fields):
        self.time = float(fields[0])
        self.direction = fields[1]
        self.baud = int(fields[2])
        self.size = len(fields) - 3  # the masked entry code counts as its four bytes
        code = fields[3 + CODE_AT] if self.size > CODE_AT else "00"
        self.code = int(code, 16) if code != "**" else -1

    def wire(self):
        return self.size * 10.0 / self.baud


def fail(message):
    sys.exit("flash_ratio: " + message)


def update_frames(trace_path):
    """The frames of the update: from the 0x11 command up to the reply to the next identify
    poll, which confirms the update."""
    with open(trace_path) as trace:
        frames = [Frame(line.split()) for line in trace if line.strip()]
    start = next((i for i, f in enumerate(frames)
                  if f.direction == "TX" and f.code == PROGRAMMING_MODE), None)
    if start is None:
        fail(trace_path + " holds no 0x11 frame")
    end = next((i for i in range(start + 1, len(frames))
                if frames[i].direction == "TX" and frames[i].code == IDENTIFY), len(frames))
    if end + 1 < len(frames) and frames[end + 1].direction == "RX":
        end += 2
    return frames[start:end]


def simulator_receipts(log_path):
    """(CLOCK_REALTIME, code) of each command the simulator received, from the 0x11 one on."""
    receipts = []
    with open(log_path, encoding="utf-8", errors="replace") as log:
        for line in log:
            match = SIM_RX.match(line)
            if match:
                frame = match.group(3).split()
                code = int(frame[CODE_AT], 16) if len(frame) > CODE_AT else -1
                receipts.append((float(match.group(1)), code))
    start = next((i for i, r in enumerate(receipts) if r[1] == PROGRAMMING_MODE), len(receipts))
    return receipts[start:]


def read_stalls(path):
    stalls = []
    with open(path) as probe:
        for line in probe:
            parts = line.split()
            if len(parts) == 2:
                stalls.append((float(parts[0]), float(parts[1])))
    return stalls


def analyse(frames, seconds, receipts, stalls):
    wire = sum(f.wire() for f in frames)
    bound = wire + WAITS_S
    by_line = {}
    for f in frames:
        key = (f.direction, f.baud)
        by_line[key] = by_line.get(key, 0) + f.size

    t0 = frames[0].time
    waits = {"0x11 -> acknowledge": 0.0, "0x15 -> next command": 0.0,
             "0x1F acknowledge -> first poll": 0.0, "last reply -> end of S": 0.0}
    late, on_time, turnaround, other = [], [], [], 0.0
    commands = [i for i, f in enumerate(frames) if f.direction == "TX"]
    in_bootstrap = False
    for i, (a, b) in enumerate(zip(frames, frames[1:])):
        # A command's bytes belong to the gap after it, a reply's to the gap before it.
        excess = (b.time - a.time - (a.wire() if a.direction == "TX" else 0.0)
                  - (b.wire() if b.direction == "RX" else 0.0))
        if a.direction == "TX" and a.code == BOOTSTRAP:
            in_bootstrap = True
            excess -= BOOTSTRAP_WAIT_S
        if in_bootstrap:
            # The wait runs from the 0x15 command to the next command, its reply within.
            waits["0x15 -> next command"] += excess
            in_bootstrap = b.direction != "TX"
        elif a.direction == "TX" and a.code == PROGRAMMING_MODE and b.direction == "RX":
            waits["0x11 -> acknowledge"] += excess - REOPEN_WAIT_S
        elif a.direction == "RX" and b.direction == "TX" and b.code == IDENTIFY:
            waits["0x1F acknowledge -> first poll"] += excess - SUCCESS_PAUSE_S - REOPEN_WAIT_S
        elif a.direction == "TX" and b.direction == "RX":
            (late if excess > LATE_REPLY_S else on_time).append((excess, i))
        elif a.direction == "RX" and b.direction == "TX":
            turnaround.append(excess)
        else:
            other += excess
    last = frames[-1]
    # S runs from the button to the confirming reply; the 0x11 frame follows the button at
    # once, so what S holds beyond the last frame is the tool's own finishing.
    waits["last reply -> end of S"] = (seconds - (last.time - t0)
                                       - (last.wire() if last.direction == "TX" else 0.0))

    # Where the late replies lost their time: before the command reached the simulator,
    # or between its arrival there and the reply's arrival at the tool. The simulator saw
    # the same commands in the same order (and the poll after them).
    offset = None
    receipts = receipts[:len(commands)]
    if [code for _t, code in receipts] == [frames[i].code for i in commands]:
        # The trace stamps a command just before writing it, in whole milliseconds.
        offset = min(t - frames[i].time for (t, _code), i in zip(receipts[1:], commands[1:]))
    receipt_of = {i: t for (t, _code), i in zip(receipts, commands)} if offset is not None else {}
    to_sim = sum(max(0.0, receipt_of[i] - offset - frames[i].time) for _e, i in late
                 if i in receipt_of)

    def overlaps_stall(i):
        if offset is None:
            return False
        begin, end = frames[i].time + offset, frames[i + 1].time + offset + 0.001
        return any(woke - overshoot < end and woke > begin for woke, overshoot in stalls)

    in_stall = [(e, i) for e, i in late if overlaps_stall(i)]
    during = [o for woke, o in stalls
              if offset is not None and t0 + offset <= woke <= t0 + offset + seconds]
    return dict(stalls=(len(during), sum(during)), wire=wire, bound=bound, by_line=by_line, waits=waits, late=late,
                on_time=on_time, turnaround=turnaround, other=other, to_sim=to_sim,
                in_stall=in_stall, aligned=offset is not None)


def run_family(family, bins, work):
    image = os.path.join(work, family + "-full.hex")
    subprocess.run([sys.executable, os.path.join(REPO, "scripts", "make-samples.py"), family,
                    "--size", "full", "-o", image], check=True, stdout=subprocess.DEVNULL)
    link = os.path.join(work, family + "-validator")
    trace = os.path.join(work, family + ".trace")
    sim_log = os.path.join(work, family + "-sim.log")
    stall_log = os.path.join(work, family + "-stalls.txt")

    with open(sim_log, "w") as log:
        sim = subprocess.Popen([bins["sim"], "--family", family, "--wire-time", "--image", image,
                                "--link", link, "--log-epoch"],
                               stdout=subprocess.PIPE, stderr=log, text=True)
    probe = None
    try:
        if not sim.stdout.readline():
            fail("tarnel-sim did not start (see %s)" % sim_log)
        with open(stall_log, "w") as out:
            probe = subprocess.Popen([sys.executable, "-c", PROBE], stdout=out)
        flash = subprocess.run([bins["cli"], "flash", image, "--port", link, "--trace", trace],
                               capture_output=True, text=True)
    finally:
        for process in (probe, sim):
            if process is not None and process.poll() is None:
                process.terminate()
                process.wait()
    match = RESULT.search(flash.stdout)
    if flash.returncode != 0 or not match:
        fail("%s update failed (exit %d): %s%s"
             % (family, flash.returncode, flash.stdout, flash.stderr))
    seconds = float(match.group(2))
    result = analyse(update_frames(trace), seconds, simulator_receipts(sim_log),
                     read_stalls(stall_log))
    result.update(family=family, seconds=seconds, checksum=match.group(1),
                  ratio=seconds / result["bound"])
    return result


def report(r):
    ms = 1000.0
    print("%s: Device Programmed Successfully (checksum %s) in %.3f s"
          % (r["family"].upper(), r["checksum"], r["seconds"]))
    for (direction, baud), count in sorted(r["by_line"].items()):
        print("  %s %5d baud: %7d bytes  %7.3f s"
              % (direction, baud, count, count * 10.0 / baud))
    print("  wire time %.3f s + waits %.1f s (0.5 + 1.5 + 3.0 + 0.5) = bound %.3f s"
          % (r["wire"], WAITS_S, r["bound"]))
    print("  measured %.3f s / bound %.3f s = ratio %.4f   target <= %.2f: %s"
          % (r["seconds"], r["bound"], r["ratio"], TARGET,
             "PASS" if r["ratio"] <= TARGET else "FAIL"))

    print("  beyond the bound: %.3f s" % (r["seconds"] - r["bound"]))
    for name, extra in r["waits"].items():
        print("    %-38s %+8.3f s" % ("fixed wait overshoot, " + name, extra))
    turns = r["turnaround"]
    if turns:
        print("    %-38s %+8.3f s  (%d, median %.2f ms, max %.1f ms)"
              % ("tool turnaround reply -> command", sum(turns), len(turns),
                 statistics.median(turns) * ms, max(turns) * ms))
    on_time = [e for e, _i in r["on_time"]]
    if on_time:
        print("    %-38s %+8.3f s  (%d, median %+.2f ms)"
              % ("replies within %d ms of wire time" % (LATE_REPLY_S * ms), sum(on_time),
                 len(on_time), statistics.median(on_time) * ms))
    late = [e for e, _i in r["late"]]
    if late:
        print("    %-38s %+8.3f s  (%d, median %.1f ms, max %.1f ms)"
              % ("replies later than that", sum(late), len(late),
                 statistics.median(late) * ms, max(late) * ms))
        if r["aligned"]:
            print("      machine stalls seen by the probe during the update: %d, %.3f s in all"
                  % r["stalls"])
            print("      of which before the command reached the simulator: %.3f s" % r["to_sim"])
            stalled = [e for e, _i in r["in_stall"]]
            print("      of which in %d exchanges overlapping a machine stall seen by the"
                  " probe: %.3f s" % (len(stalled), sum(stalled)))
            print("      ratio with those exchanges at wire time: %.4f"
                  % ((r["seconds"] - sum(stalled)) / r["bound"]))
        else:
            print("      (the simulator's log and the trace do not line up: no split)")
    if abs(r["other"]) > 0.0005:
        print("    %-38s %+8.3f s" % ("other gaps", r["other"]))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("bin_dir", nargs="?", default=os.path.join(REPO, "build", "bin"))
    parser.add_argument("--family", choices=("oribel", "saldon", "both"), default="both")
    parser.add_argument("--keep", metavar="DIR",
                        help="keep images, traces and logs in DIR (default: a removed temp dir)")
    args = parser.parse_args()

    bin_dir = os.path.abspath(args.bin_dir)
    bins = {"cli": os.path.join(bin_dir, "tarnel-cli"), "sim": os.path.join(bin_dir, "tarnel-sim")}
    for program in bins.values():
        if not os.access(program, os.X_OK):
            fail("no program " + program)
    help_text = subprocess.run([bins["sim"], "--help"], capture_output=True, text=True).stdout
    if "--log-epoch" not in help_text:
        fail(bins["sim"] + " has no --log-epoch; build the current sources")

    if args.keep:
        os.makedirs(args.keep, exist_ok=True)
        work = os.path.abspath(args.keep)
    else:
        work = tempfile.mkdtemp(prefix="tarnel-flash-")
    families = ("oribel", "saldon") if args.family == "both" else (args.family,)
    worst = 0.0
    try:
        for family in families:
            result = run_family(family, bins, work)
            report(result)
            worst = max(worst, result["ratio"])
    finally:
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)
    print("worst ratio %.4f   target <= %.2f: %s"
          % (worst, TARGET, "PASS" if worst <= TARGET else "FAIL"))
    return 0 if worst <= TARGET else 1


if __name__ == "__main__":
    sys.exit(main())
