#!/usr/bin/env python3
"""The Windows DLL under Wine against the Linux library, on the same files on
the same machine, in one go: runs the Linux benchmark and the Windows one
(under Wine) over the same generated files and prints each reader's Windows
speed as a share of its Linux speed, with the Windows readers' ratios to the
C runtime's own (Wine's msvcrt, which is not Microsoft's).

    python3 bench/platform_shares.py --linux build/bench/tokenfile_bench \\
        --windows build-windows/bin/tokenfile_bench.exe \\
        --wine-prefix build-windows/wine-prefix [--size MB] [--rounds N]
"""

import argparse
import hashlib
import os
import pathlib
import re
import subprocess
import sys
import tempfile

HEADER = re.compile(r"^(\S.*?) \((\S+), (\d+) MB, (\d+) items\)$")
ROW = re.compile(r"^  (\S.*?)\s+(\d+\.\d+)\s+(\d+\.\d+)\s+(\d+\.\d+)\s+(\d+\.\d+)")
# Readers whose Windows speed should be at least this share of Linux's.
TARGETS = {("integers", "getInt"): 0.8, ("integer lines", "getLine"): 0.8}
# The C runtime's readers that the Windows figures are set against.
RUNTIME_PEERS = ("fwscanf(L\"%d\") loop", "fwscanf(L\"%lf\") loop", "fgetws loop", "fopen + fclose",
                 "fopen + fwscanf(L\"%d\") + fclose")


def parse(output):
    """{race: {contender: MB/s of its best round}}, in the order of the output
    (MB/s keeps the digits that the seconds column rounds away)."""
    races = {}
    race = None
    for line in output.splitlines():
        header = HEADER.match(line)
        if header:
            race = races.setdefault(header.group(1), {})
            continue
        row = ROW.match(line)
        if race is not None and row:
            race[row.group(1)] = float(row.group(3))
    return races


def digests(folder):
    return {p.name: hashlib.sha256(p.read_bytes()).hexdigest() for p in sorted(folder.glob("*.txt"))}


def run(command, env=None):
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, env=env)
    if result.returncode != 0:
        sys.stdout.write(result.stdout)
        sys.exit(f"{command[0]} failed with status {result.returncode}")
    return result.stdout


def main():
    here = pathlib.Path(__file__).resolve().parent
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--linux", required=True, type=pathlib.Path)
    parser.add_argument("--windows", required=True, type=pathlib.Path)
    parser.add_argument("--wine-prefix", required=True, type=pathlib.Path)
    parser.add_argument("--wine-run", type=pathlib.Path, default=here.parent / "cmake" / "wine-run")
    parser.add_argument("--size", type=int, default=10, help="MB per generated file")
    parser.add_argument("--rounds", type=int, default=3)
    args = parser.parse_args()

    with tempfile.TemporaryDirectory(prefix="tokenfile-shares-") as folder:
        folder = pathlib.Path(folder)
        common = ["--size", str(args.size), "--rounds", str(args.rounds), "--keep"]
        linux = run([str(args.linux.resolve()), "--dir", str(folder)] + common)
        generated = digests(folder)
        # Wine's drive Z: is the root of the Linux file system.
        windows_dir = "Z:" + str(folder).replace("/", "\\")
        # TOKENFILE_LIBRARY names the Linux library: the DLL is found next to
        # the Windows program.
        windows_env = {k: v for k, v in os.environ.items() if k != "TOKENFILE_LIBRARY"}
        windows = run([str(args.wine_run.resolve()), str(args.wine_prefix.resolve()),
                       str(args.windows.resolve()), "--dir", windows_dir] + common, env=windows_env)
        if digests(folder) != generated:
            sys.exit("the two benchmarks generated different files")

    ours_linux, ours_windows = parse(linux), parse(windows)
    print(f"Windows DLL under Wine against the Linux library: {args.size} MB per file, "
          f"best of {args.rounds} rounds, the same files, one run")
    print(f"  {'reader':10} {'file':15} {'Linux MB/s':>11} {'Wine MB/s':>11} {'share':>7}")
    missed = []
    for race, contenders in ours_windows.items():
        reader, speed = next(iter(contenders.items()))
        linux_speed = ours_linux.get(race, {}).get(reader)
        if linux_speed is None:
            continue
        share = speed / linux_speed
        target = TARGETS.get((race, reader))
        note = ""
        if target is not None:
            note = f"  (target at least {target:.2f}{'' if share >= target else ', BELOW'})"
            if share < target:
                missed.append(reader)
        print(f"  {reader:10} {race:15} {linux_speed:11.1f} {speed:11.1f} {share:7.2f}{note}")
    print("\nWindows readers against the C runtime's (Wine's msvcrt, not Microsoft's), same run")
    for race, contenders in ours_windows.items():
        reader, speed = next(iter(contenders.items()))
        for peer in RUNTIME_PEERS:
            if peer in contenders:
                print(f"  {reader:10} {race:15} {speed / contenders[peer]:7.1f} times as fast as {peer}")
    sound = [line for line in windows.splitlines() if "RESULTS DIFFER" in line or "DIFFERENT" in line
             or " differ" in line and not line.rstrip().endswith(" 0 differ")]
    for line in sound:
        print(line)
    return 1 if sound else 0


if __name__ == "__main__":
    sys.exit(main())
