#!/usr/bin/env python3
"""How the computer players play: whole headless matches of the computer against itself, counted.

Plays N matches of the default set-up (two sides of two Gribs) for each computer level, both sides
played by the computer at that level, each match from its own logic seed, with brantle_match and
its computer report (--computer-report), and prints one row a level:

  turns     computer turns played with an enemy standing (the game plays one more turn after the
            last enemy fell before it declares the winner: that one is not counted, nor a turn given
            to a side with none of its own standing, nor one whose start took the last enemy, by
            poison, before the computer chose anything)
  skips     turns in which the computer chose to skip its go (the planner found no plan it could play)
  idle      turns in which the computer chose nothing and did not shoot (it never got to think:
            the turn ran out without it)
  noshot    turns without a shot (skips, walks, idle turns)
  water     turns whose shot went into the water (its first payload sank before anything exploded;
            the fragments of a cluster that burst over land do not count; an airstrike whose first
            bomb fell in the sea counts even when a later one hit)
  hits      turns that took energy off an enemy Grib
  dealt     energy taken off enemy Gribs, a turn on average (poison included)
  own       turns that took energy off the computer's own side (poison included)
  failed    actions that failed and sent the planner back to think
  won       matches decided (not stopped at the turn limit)

  computer_figures.py --match build/test/tools/brantlematch/brantle_match --root build/test
                      [--levels 1,2,3,4,5] [--matches 20] [--first-seed 1] [--max-turns 40] [--jobs 2]
                      [--turns] [--json <file>]

--turns also prints every computer turn (level, seed, turn, plan, shots, sinks, energy dealt), to
look into one. Exit status 0 when every match was played, 1 when one could not be, 2 for a bad
command line.
"""
import argparse
import concurrent.futures
import json
import os
import re
import subprocess
import sys
import tempfile

TURN_LINE = re.compile(r"^turn (\d+) .*?\bgribs=(\d+)(.*)$")
GRIB_FIELD = re.compile(r" grib(\d+)=([^ ]*)")
REPORT_LINE = re.compile(
    r'^turn (\d+) team (-?\d+) level=(\d+) computer=([01]) fired=(\d+) water=([01]) sunk=(\d+) failed=(\d+) '
    r'plans=(\d+) plan="(.*)"$')
END_LINE = re.compile(r"^end turns=(\d+) outcome=(\S+)")
COLUMNS = ["turns", "skips", "idle", "noshot", "water", "hits", "dealt", "own", "failed", "won", "matches"]


def team_energies(fields_text, field):
    """Team -> the energy of its Gribs still in the record (a fallen Grib leaves it), from a
    turn-end line's Grib fields (their order is no slot order: totals by team stay comparable)."""
    teams = {}
    for _index, fields in GRIB_FIELD.findall(fields_text):
        parts = fields.split(",")
        if len(parts) < 9:
            continue
        team = int(parts[1])
        teams[team] = teams.get(team, 0) + max(0, int(parts[field]))
    return teams


ENERGY, INITIAL_ENERGY = 5, 7


def read_match(out_text, report_text):
    """The computer turns of one match and its outcome."""
    ends = {}
    before = None
    outcome = "none"
    for line in out_text.splitlines():
        m = TURN_LINE.match(line)
        if m:
            turn = int(m.group(1))
            now = team_energies(m.group(3), ENERGY)
            if before is None:
                before = team_energies(m.group(3), INITIAL_ENERGY)
            ends[turn] = (before, now)
            before = now
            continue
        m = END_LINE.match(line)
        if m:
            outcome = m.group(2)
    turns = []
    for line in report_text.splitlines():
        m = REPORT_LINE.match(line)
        if not m or m.group(4) != "1":
            continue
        turn, team = int(m.group(1)), int(m.group(2))
        dealt = own = 0
        if turn in ends:
            start, end = ends[turn]
            # The game plays one more turn after the last enemy fell and then declares the win:
            # with no enemy standing there is nothing to plan against, so the turn is not counted.
            if not any(other != team and energy > 0 for other, energy in start.items()):
                continue
            # Nor the turn it gives a side with none of its own standing.
            if start.get(team, 0) <= 0:
                continue
            # Nor is one whose start took the last enemy (poison) before the computer chose a thing.
            if m.group(10) == "" and not any(other != team and energy > 0 for other, energy in end.items()):
                continue
            for other, energy in start.items():
                lost = max(0, energy - end.get(other, 0))
                if other == team:
                    own += lost
                else:
                    dealt += lost
        plans = m.group(10).split("|") if m.group(10) else []
        turns.append({
            "turn": turn, "team": team, "level": int(m.group(3)), "fired": int(m.group(5)),
            "water": int(m.group(6)), "sunk": int(m.group(7)), "failed": int(m.group(8)), "plans": plans,
            "skip": any(p.startswith("CAIPlanSkipTurn") for p in plans), "dealt": dealt, "own": own})
    return turns, outcome


def play(match, root, level, seed, max_turns):
    """One match: (level, seed, turns, outcome, error)."""
    with tempfile.TemporaryDirectory(prefix="computer_figures_") as work:
        input_path = os.path.join(work, "input.txt")
        with open(input_path, "w") as f:
            f.write("computer 0 level %d\ncomputer 1 level %d\n" % (level, level))
        out_path = os.path.join(work, "out.txt")
        report_path = os.path.join(work, "report.txt")
        env = dict(os.environ)
        env["ZEF_USER_DIR"] = os.path.join(work, "user")  # the match's save game is its own
        env.setdefault("SDL_AUDIODRIVER", "dummy")
        command = [match, "--root", root, "--input", input_path, "--seed", str(seed), "--max-turns", str(max_turns),
                   "--out", out_path, "--computer-report", report_path]
        run = subprocess.run(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                             errors="replace", timeout=1800)
        if run.returncode != 0:
            return level, seed, [], "failed", "exit %d: %s" % (run.returncode, run.stderr[-400:])
        with open(out_path, errors="replace") as f:
            out_text = f.read()
        with open(report_path, errors="replace") as f:
            report_text = f.read()
    turns, outcome = read_match(out_text, report_text)
    return level, seed, turns, outcome, None


def tally(results):
    """Level -> the row of figures."""
    rows = {}
    for level, _seed, turns, outcome, _error in results:
        row = rows.setdefault(level, dict.fromkeys(COLUMNS, 0))
        row["matches"] += 1
        if outcome.startswith("win") or outcome == "draw":
            row["won"] += 1
        for t in turns:
            row["turns"] += 1
            row["skips"] += t["skip"]
            row["idle"] += not t["plans"] and t["fired"] == 0
            row["noshot"] += t["fired"] == 0
            row["water"] += t["water"]
            row["hits"] += t["dealt"] > 0
            row["dealt"] += t["dealt"]
            row["own"] += t["own"] > 0
            row["failed"] += t["failed"]
    return rows


def print_table(rows):
    print("level " + " ".join("%7s" % c for c in COLUMNS))
    for level in sorted(rows):
        row = rows[level]
        n = max(1, row["turns"])
        cells = []
        for c in COLUMNS:
            if c in ("skips", "idle", "noshot", "water", "hits", "own"):
                cells.append("%3d %3.0f%%" % (row[c], 100.0 * row[c] / n))
            elif c == "dealt":
                cells.append("%7.1f" % (row[c] / n))
            else:
                cells.append("%7d" % row[c])
        print("%5d " % level + " ".join("%7s" % x for x in cells))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--match", required=True, help="the brantle_match program")
    parser.add_argument("--root", required=True, help="the folder that holds the built Data")
    parser.add_argument("--levels", default="1,2,3,4,5")
    parser.add_argument("--matches", type=int, default=20)
    parser.add_argument("--first-seed", type=int, default=1)
    parser.add_argument("--max-turns", type=int, default=40)
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--turns", action="store_true", help="print every computer turn")
    parser.add_argument("--json", help="write the rows and turns to this file")
    args = parser.parse_args()
    try:
        levels = [int(x) for x in args.levels.split(",")]
    except ValueError:
        parser.error("--levels takes levels 1 to 5 separated by commas")
    if not levels or any(x < 1 or x > 5 for x in levels):
        parser.error("--levels takes levels 1 to 5 separated by commas")
    if args.matches < 1 or args.first_seed < 1 or args.max_turns < 1 or args.jobs < 1:
        parser.error("--matches, --first-seed, --max-turns and --jobs take numbers from 1")
    match = os.path.abspath(args.match)
    root = os.path.abspath(args.root)
    jobs = [(level, seed) for level in levels for seed in range(args.first_seed, args.first_seed + args.matches)]
    results = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        futures = [pool.submit(play, match, root, level, seed, args.max_turns) for level, seed in jobs]
        for future in futures:
            results.append(future.result())
    failures = [r for r in results if r[4] is not None]
    for level, seed, _turns, _outcome, error in failures:
        print("level %d seed %d: %s" % (level, seed, error), file=sys.stderr)
    if args.turns:
        for level, seed, turns, outcome, _error in results:
            for t in turns:
                print("level %d seed %d turn %d team %d fired=%d water=%d sunk=%d dealt=%d own=%d failed=%d plan=%s" %
                      (level, seed, t["turn"], t["team"], t["fired"], t["water"], t["sunk"], t["dealt"], t["own"],
                       t["failed"],
                       " | ".join(t["plans"]) or "-"))
            print("level %d seed %d outcome %s" % (level, seed, outcome))
    rows = tally(results)
    print_table(rows)
    if args.json:
        with open(args.json, "w") as f:
            json.dump({"rows": rows, "matches": [{"level": r[0], "seed": r[1], "outcome": r[3], "turns": r[2]}
                                                 for r in results]}, f, indent=1)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
