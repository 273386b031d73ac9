#!/usr/bin/env python3
"""Start-up and idle cost of the window against tarnel-sim.

  bench/startup_idle.py [BIN_DIR] [--samples N] [--idle SECONDS]

BIN_DIR holds tarnel and tarnel-sim (default: build/bin of this repository); its
tarnel-sim must know --log-epoch.

(a) Start-up: the wall-clock time from just before exec of `tarnel --home DIR`
    (QT_QPA_PLATFORM=offscreen) to the first identify poll (27 03 06 FA 06 F9)
    arriving at the simulator, whose --log-epoch log stamps every received frame
    with CLOCK_REALTIME. A fresh simulator and window per sample; the median and
    the maximum are printed. Target: below 0.5 s.
(b) Idle CPU: after the last sample the window keeps polling an answering
    simulator; its utime + stime (from /proc/PID/stat) over the idle period,
    divided by the wall time of that period. Target: below 1 %.
"""

import argparse
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
POLL_FRAME = "27 03 06 FA 06 F9"
RX_LINE = re.compile(r"^\[(\d+\.\d+)\] rx (\d+): (.*?) \(")
START_TARGET_S = 0.5
CPU_TARGET_PERCENT = 1.0
FIRST_POLL_TIMEOUT_S = 10.0


def fail(message):
    sys.exit("startup_idle: " + message)


def received_frames(log_path):
    """(epoch, baud, frame text) of every frame the simulator has logged as received."""
    frames = []
    try:
        with open(log_path, encoding="utf-8", errors="replace") as log:
            for line in log:
                match = RX_LINE.match(line)
                if match:
                    frames.append((float(match.group(1)), int(match.group(2)), match.group(3)))
    except FileNotFoundError:
        pass
    return frames


def cpu_ticks(pid):
    """utime + stime of the process in clock ticks."""
    with open("/proc/%d/stat" % pid) as stat:
        text = stat.read()
    # The command name may hold spaces; the fields after it are fixed.
    fields = text[text.rindex(")") + 2:].split()
    return int(fields[11]) + int(fields[12])  # fields 14 and 15 of proc(5)


def start_simulator(sim, link, log_path):
    log = open(log_path, "w")
    process = subprocess.Popen([sim, "--link", link, "--log-epoch"], stdout=subprocess.PIPE,
                               stderr=log, text=True)
    log.close()
    # The first line is the device path; the link exists by then.
    if not process.stdout.readline():
        fail("tarnel-sim did not start (see %s)" % log_path)
    return process


def start_window(gui, home, out_path):
    """Forks and execs the window; returns (pid, CLOCK_REALTIME just before exec)."""
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    read_end, write_end = os.pipe()
    out = os.open(out_path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
    pid = os.fork()
    if pid == 0:
        try:
            os.close(read_end)
            os.dup2(out, 1)
            os.dup2(out, 2)
            stamp = repr(time.time()).encode()
            os.write(write_end, stamp)
            os.close(write_end)
            os.execve(gui, [gui, "--home", home], env)
        finally:
            os._exit(127)
    os.close(write_end)
    os.close(out)
    stamp = os.read(read_end, 64)
    os.close(read_end)
    if not stamp:
        fail("could not start " + gui)
    return pid, float(stamp)


def stop_window(pid):
    if pid is None:
        return
    try:
        os.kill(pid, signal.SIGTERM)
    except ProcessLookupError:
        pass
    deadline = time.monotonic() + 5
    while time.monotonic() < deadline:
        done, _ = os.waitpid(pid, os.WNOHANG)
        if done:
            return
        time.sleep(0.02)
    os.kill(pid, signal.SIGKILL)
    os.waitpid(pid, 0)


def stop_simulator(process):
    if process is None or process.poll() is not None:
        return
    process.terminate()
    try:
        process.wait(timeout=5)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def wait_first_poll(log_path, pid):
    deadline = time.monotonic() + FIRST_POLL_TIMEOUT_S
    while time.monotonic() < deadline:
        for stamp, _baud, frame in received_frames(log_path):
            if frame == POLL_FRAME:
                return stamp
        done, _ = os.waitpid(pid, os.WNOHANG)
        if done:
            fail("the window exited before polling")
        time.sleep(0.005)
    fail("no poll reached the simulator within %.0f s (see %s)" % (FIRST_POLL_TIMEOUT_S, log_path))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("bin_dir", nargs="?", default=os.path.join(REPO, "build", "bin"))
    parser.add_argument("--samples", type=int, default=5)
    parser.add_argument("--idle", type=float, default=10.0, help="idle period in seconds")
    args = parser.parse_args()
    if args.samples < 1 or args.idle <= 0:
        fail("--samples must be at least 1 and --idle positive")

    bin_dir = os.path.abspath(args.bin_dir)
    gui = os.path.join(bin_dir, "tarnel")
    sim = os.path.join(bin_dir, "tarnel-sim")
    for program in (gui, sim):
        if not os.access(program, os.X_OK):
            fail("no program " + program)
    help_text = subprocess.run([sim, "--help"], capture_output=True, text=True).stdout
    if "--log-epoch" not in help_text:
        fail(sim + " has no --log-epoch; build the current sources")

    work = tempfile.mkdtemp(prefix="tarnel-startup-")
    home = os.path.join(work, "home")
    link = os.path.join(work, "validator")
    os.mkdir(home)
    with open(os.path.join(home, "ports.ini"), "w") as ports:
        ports.write("COM1=%s\n" % link)
    if os.path.exists(os.path.join(bin_dir, "Tarnel.ini")):
        shutil.copy(os.path.join(bin_dir, "Tarnel.ini"), home)

    simulator = None
    window = None
    try:
        samples = []
        for index in range(args.samples):
            sim_log = os.path.join(work, "sim-%d.log" % index)
            simulator = start_simulator(sim, link, sim_log)
            window, started = start_window(gui, home, os.path.join(work, "gui-%d.log" % index))
            arrived = wait_first_poll(sim_log, window)
            samples.append(arrived - started)
            if index + 1 < args.samples:
                stop_window(window)
                window = None
                stop_simulator(simulator)
                simulator = None

        # Idle: the last window goes on polling; leave its start-up behind first.
        time.sleep(1.5)
        tick = os.sysconf("SC_CLK_TCK")
        wall_before, ticks_before = time.time(), cpu_ticks(window)
        time.sleep(args.idle)
        wall_after, ticks_after = time.time(), cpu_ticks(window)
        idle_wall = wall_after - wall_before
        cpu_percent = 100.0 * (ticks_after - ticks_before) / tick / idle_wall
        polls = [f for f in received_frames(sim_log)
                 if wall_before <= f[0] <= wall_after and f[2] == POLL_FRAME]
        speeds = sorted({baud for _t, baud, _f in polls})
    finally:
        stop_window(window)
        stop_simulator(simulator)

    median = statistics.median(samples)
    worst = max(samples)
    print("Start-up: exec of tarnel -> first poll frame at tarnel-sim (%d samples)" % len(samples))
    print("  samples: " + " ".join("%.3f" % s for s in samples) + " s")
    print("  median %.3f s, max %.3f s   target < %.1f s: %s"
          % (median, worst, START_TARGET_S, "PASS" if worst < START_TARGET_S else "FAIL"))
    print("Idle: CPU of the window while polling an answering simulator")
    print("  %d polls at %s baud in %.2f s; utime+stime %d ticks of 1/%d s"
          % (len(polls), "/".join(map(str, speeds)) or "-", idle_wall,
             ticks_after - ticks_before, tick))
    print("  CPU %.2f %% (resolution %.2f %%)   target < %.0f %%: %s"
          % (cpu_percent, 100.0 / tick / idle_wall, CPU_TARGET_PERCENT,
             "PASS" if cpu_percent < CPU_TARGET_PERCENT else "FAIL"))
    shutil.rmtree(work, ignore_errors=True)
    return 0 if worst < START_TARGET_S and cpu_percent < CPU_TARGET_PERCENT else 1


if __name__ == "__main__":
    sys.exit(main())
