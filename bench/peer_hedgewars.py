#!/usr/bin/env python3
"""Measures a whole match without a display against the peer the game is compared with, on the
same machine, one after the other: Brantle's recorded match (brantle_match) and a two-against-two
computer match of Hedgewars' engine (hwengine, from the Debian package "hedgewars", which is not a
dependency of the project: install it by hand for this measurement only).

    peer_hedgewars.py --brantle-build build/release [--hwengine /usr/lib/hedgewars/bin/hwengine]
                      [--demo DEMO.hwd] [--runs 3] [--core 7]

Both figures are game time over wall time ("times real time"), for the whole run (start-up
included) and for the play phase alone (the whole minus a run that starts up and stops at once).

Hedgewars: with --demo, its engine replays that demo ("hwengine DEMO --stats-only"). Without one,
it plays a computer match itself ("--stats-only --lua-test"): two teams of two computer players
(best level) with bazookas, grenades and shotguns on a random map with a fixed seed. Its engine
writes demos only through its front end, over its network protocol, so the script cannot record
one without that front end (and a display).
"""
import argparse
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

MATCH_SCRIPT = """
function onGameInit()
    Seed = "{brantle-peer-match}"
    GameFlags = 0
    TurnTime = 45000
    MapGen = mgRandom
    Theme = "Nature"
    AddTeam("Red", -1, "Simple", "Island", "Default", "hedgewars")
    AddHog("R1", 1, 100, "NoHat")
    AddHog("R2", 1, 100, "NoHat")
    AddTeam("Blue", -2, "Simple", "Island", "Default", "hedgewars")
    AddHog("B1", 1, 100, "NoHat")
    AddHog("B2", 1, 100, "NoHat")
end
function onAmmoStoreInit()
    SetAmmo(amBazooka, 9, 0, 0, 0)
    SetAmmo(amGrenade, 9, 0, 0, 0)
    SetAmmo(amShotgun, 9, 0, 0, 0)
    SetAmmo(amSkip, 9, 0, 0, 0)
end
function onGameResult(clan)
    EndLuaTest(TEST_SUCCESSFUL)
end
"""
# The same set-up, stopped as soon as the game has started: the engine's start-up alone.
START_ONLY = MATCH_SCRIPT.replace("function onGameResult(clan)", "function onGameStart()\n    EndLuaTest(TEST_SUCCESSFUL)\nend\nfunction onGameResult(clan)")
TICK = re.compile(r"^(\d+): ", re.M)


def timed(command, cwd=None, env=None):
    start = time.monotonic()
    done = subprocess.run(command, cwd=cwd, env=env, capture_output=True, text=True, errors="replace", timeout=900)
    return time.monotonic() - start, done


def pinned(core, command):
    return ["taskset", "-c", str(core)] + command if core is not None else command


def brantle(build, core, runs):
    program = os.path.join(build, "tools", "brantlematch", "brantle_match")
    source = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    wall, game = [], 0
    with tempfile.TemporaryDirectory() as user:
        env = dict(os.environ, ZEF_USER_DIR=user)
        for _ in range(runs):
            seconds, done = timed(pinned(core, [program, "--root", build, "--input",
                                                os.path.join(source, "tools", "brantlematch", "match_input.txt")]), env=env)
            end = [line for line in done.stdout.splitlines() if line.startswith("end ")]
            if done.returncode != 0 or not end:
                sys.exit("brantle_match failed (%d): %s" % (done.returncode, done.stderr[-400:]))
            game = int(re.search(r" t=(\d+)", end[0]).group(1))
            wall.append(seconds)
    # The play phase: the benchmark program times it from the first turn on.
    bench = os.path.join(build, "bench", "bench_match")
    play = None
    if os.path.exists(bench):
        with tempfile.TemporaryDirectory() as user:
            done = subprocess.run(pinned(core, [bench, "--benchmark_filter=^BM_MatchPlayPhase/", "--benchmark_format=csv"]),
                                  capture_output=True, text=True, cwd=build, env=dict(os.environ, ZEF_USER_DIR=user))
        lines = done.stdout.splitlines()
        header = next(([h.strip('"') for h in line.split(",")] for line in lines if line.startswith("name,")), None)
        for line in lines:
            if header and "x_realtime" in header and line.startswith('"BM_MatchPlayPhase'):
                play = float(line.split(",")[header.index("x_realtime")])
    return game / 1000.0, statistics.median(wall), play


def hedgewars(engine, prefix, demo, core, runs):
    with tempfile.TemporaryDirectory() as folder:
        common = ["--prefix", prefix, "--user-prefix", os.path.join(folder, "user"), "--nosound", "--nomusic",
                  "--stats-only"]
        if demo:
            whole_cmd = [engine, demo] + common
            start_cmd = None
        else:
            match, start = os.path.join(folder, "match.lua"), os.path.join(folder, "start.lua")
            with open(match, "w") as f:
                f.write(MATCH_SCRIPT)
            with open(start, "w") as f:
                f.write(START_ONLY)
            whole_cmd = [engine] + common + ["--lua-test", match]
            start_cmd = [engine] + common + ["--lua-test", start]
        wall, game = [], 0
        for _ in range(runs):
            seconds, done = timed(pinned(core, whole_cmd), cwd=folder)
            ticks = [int(t) for t in TICK.findall(done.stdout)]
            if done.returncode != 0 or not ticks:
                sys.exit("hwengine failed (%d): %s" % (done.returncode, (done.stdout + done.stderr)[-400:]))
            game = max(ticks)
            wall.append(seconds)
        startup = statistics.median(timed(pinned(core, start_cmd), cwd=folder)[0] for _ in range(runs)) if start_cmd else None
    return game / 1000.0, statistics.median(wall), startup


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--brantle-build", required=True)
    parser.add_argument("--hwengine", default="/usr/lib/hedgewars/bin/hwengine")
    parser.add_argument("--hw-prefix", default="/usr/share/games/hedgewars/Data")
    parser.add_argument("--demo")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--core", type=int, default=None, help="run everything on this one core")
    args = parser.parse_args()
    if not os.access(args.hwengine, os.X_OK):
        sys.exit("no Hedgewars engine at %s (Debian package hedgewars)" % args.hwengine)

    game, wall, play = brantle(args.brantle_build, args.core, args.runs)
    print("Brantle   whole match: %7.1f s of game in %6.3f s: %7.0fx real time" % (game, wall, game / wall))
    if play is not None:
        print("Brantle   play phase:  %7.0fx real time (bench_match BM_MatchPlayPhase)" % play)
    hw_game, hw_wall, hw_start = hedgewars(args.hwengine, args.hw_prefix, args.demo, args.core, args.runs)
    what = "demo replay" if args.demo else "computer match"
    print("Hedgewars %s, whole: %7.1f s of game in %6.3f s: %7.0fx real time" % (what, hw_game, hw_wall,
                                                                                 hw_game / hw_wall))
    if hw_start is not None and hw_wall > hw_start:
        print("Hedgewars %s, play phase (start-up %.3f s taken off): %7.0fx real time" %
              (what, hw_start, hw_game / (hw_wall - hw_start)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
