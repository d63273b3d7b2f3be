#!/usr/bin/env python3
"""Compares two runs of a match (the lines brantle_match writes, one per turn end) and names the
first turn and field where they differ.

    match_compare.py <run A> <run B> [--rerun-a CMD --rerun-b CMD] [--state-dir DIR]

Exit status 0 when both runs wrote the same lines, 1 when they differ, 2 for unreadable input.

On a difference, the turn and every field of its line that differs are printed, the first field
first ("grib2.Pos", "random", "land", ...). With --rerun-a/--rerun-b, each command (a shell-free
word list, as a player would type it) is run again with "--dump-turn <turn> --dump <file>" added,
so the diverging processes write their whole match state at the end of that turn (Grib records,
inventories, schedule text, land checksum); the first lines where the two states differ are
printed and the files kept in --state-dir (default: the current folder).
"""
import argparse
import difflib
import os
import re
import shlex
import subprocess
import sys

# The values of one Grib in the turn-end record, in their order.
GRIB_FIELDS = ["WeaponFuse", "Team", "PoisonRate", "PendingPoison", "Weapon", "Energy", "DamagePending",
               "InitialEnergy", "CurrentEnergy", "Pos", "Rot", "Vel", "LastColNorm", "AfterTouch", "SlopeAngle",
               "WeaponAng", "GunWobblePitch", "GunWobbleYaw"]
# Fields whose value is a list, and the names of its parts.
LIST_FIELDS = {"inventories": ["alliance", "team", "grib"], "clocks": ["round", "turn", "hotseat"]}
TOKEN = re.compile(r'(\w+)=("(?:[^"\\]|\\.)*"|\S*)')
MAX_LINE = 1 << 16


def read_run(path):
    """The run's lines: turn number to its fields (ordered), and the closing line's fields."""
    turns = {}
    end = None
    with open(path, "r", encoding="ascii", errors="replace") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if len(line) > MAX_LINE:
                raise ValueError("%s:%d: line too long" % (path, number))
            if line.startswith("turn "):
                head, _, rest = line[5:].partition(" ")
                if not head.isdigit():
                    raise ValueError("%s:%d: no turn number" % (path, number))
                turns[int(head)] = fields_of(rest)
            elif line.startswith("end "):
                end = fields_of(line[4:])
            elif line.strip():
                raise ValueError("%s:%d: not a line of a match run" % (path, number))
    return turns, end


def fields_of(text):
    fields = []
    for name, value in TOKEN.findall(text):
        if re.fullmatch(r"grib\d+", name):
            parts = value.split(",")
            for i, part in enumerate(parts):
                fields.append(("%s.%s" % (name, GRIB_FIELDS[i] if i < len(GRIB_FIELDS) else i), part))
        elif name in LIST_FIELDS:
            for i, part in enumerate(value.split(",")):
                label = LIST_FIELDS[name][i] if i < len(LIST_FIELDS[name]) else str(i)
                fields.append(("%s.%s" % (name, label), part))
        else:
            fields.append((name, value))
    return fields


def differing_fields(a, b):
    """Names of the fields that differ, in the order of run A's line (then B's extra ones)."""
    da, db = dict(a), dict(b)
    names = [n for n, _ in a] + [n for n, _ in b if n not in da]
    return [(n, da.get(n, "(none)"), db.get(n, "(none)")) for n in names if da.get(n) != db.get(n)]


def first_difference(run_a, run_b):
    """(turn, [(field, value A, value B)]) of the first turn that differs, or None."""
    turns_a, end_a = run_a
    turns_b, end_b = run_b
    for turn in sorted(set(turns_a) | set(turns_b)):
        if turn not in turns_a or turn not in turns_b:
            missing = "A" if turn not in turns_a else "B"
            return turn, [("turn", "(run %s has no turn %d)" % (missing, turn), "")]
        diff = differing_fields(turns_a[turn], turns_b[turn])
        if diff:
            return turn, diff
    if (end_a or []) != (end_b or []):
        return max(list(turns_a) + [0]) + 1, differing_fields(end_a or [], end_b or [])
    return None


def dump_states(commands, turn, paths):
    """Runs both commands at once, each writing its state at the end of the turn; their lines."""
    processes = []
    for command, path in zip(commands, paths):
        if os.path.exists(path):
            os.remove(path)
        words = shlex.split(command) + ["--dump-turn", str(turn), "--dump", path]
        processes.append(subprocess.Popen(words, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
    states = []
    for process, path in zip(processes, paths):
        try:
            process.wait(timeout=600)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
        if not os.path.isfile(path):
            states.append(None)
            continue
        with open(path, "r", encoding="utf-8", errors="replace") as f:
            states.append(f.read().splitlines())
    return states


def main(argv):
    parser = argparse.ArgumentParser(description="Names the first turn and field where two match runs differ.")
    parser.add_argument("a")
    parser.add_argument("b")
    parser.add_argument("--rerun-a", help="the command that made run A")
    parser.add_argument("--rerun-b", help="the command that made run B")
    parser.add_argument("--state-dir", default=".")
    args = parser.parse_args(argv)
    try:
        run_a = read_run(args.a)
        run_b = read_run(args.b)
    except (OSError, ValueError) as error:
        print("match_compare: %s" % error, file=sys.stderr)
        return 2
    if not run_a[0] and not run_b[0] and run_a[1] is None and run_b[1] is None:
        print("match_compare: neither file holds a match run", file=sys.stderr)
        return 2
    found = first_difference(run_a, run_b)
    if found is None:
        print("same: %d turns" % len(run_a[0]))
        return 0
    turn, diff = found
    print("first difference: turn %d, field %s (%s / %s)" % (turn, diff[0][0], diff[0][1], diff[0][2]))
    for name, value_a, value_b in diff[1:]:
        print("  also differs: %s (%s / %s)" % (name, value_a, value_b))
    if args.rerun_a and args.rerun_b and turn in run_a[0] and turn in run_b[0]:
        os.makedirs(args.state_dir, exist_ok=True)
        # Absolute: the match program changes to its own folder before it writes the state.
        paths = [os.path.abspath(os.path.join(args.state_dir, "match-state-%s-turn%d.txt" % (side, turn)))
                 for side in "ab"]
        state_a, state_b = dump_states([args.rerun_a, args.rerun_b], turn, paths)
        if state_a is None or state_b is None:
            print("the match state could not be written again")
        else:
            print("match states at the end of turn %d: %s %s" % (turn, paths[0], paths[1]))
            lines = list(difflib.unified_diff(state_a, state_b, "A", "B", n=1, lineterm=""))
            for line in lines[:40]:
                print("  " + line)
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
