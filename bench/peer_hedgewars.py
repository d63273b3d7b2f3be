#!/usr/bin/env python3
"""Measures a whole match without a display against the peer the game is compared with, on the
same machine, one after the other: Brantle's recorded match (brantle_match) and the replay of a
recorded two-against-two computer match by Hedgewars' engine (hwengine DEMO --stats-only, from the
Debian package "hedgewars", which is not a dependency of the project: install it by hand for this
measurement only).

    peer_hedgewars.py --brantle-build build/release --record match.hwd   # once, about 6 minutes
    peer_hedgewars.py --brantle-build build/release --demo match.hwd [--runs 5] [--core 7]

Figures are game time over time taken ("times real time"), for the whole run (start-up included)
and for the play phase alone, each by wall time and by CPU time (user + system of the process and
its threads): on a machine that others load, the CPU figure is the one that reflects the code.
Brantle's play phase comes from its benchmark program (bench_match BM_MatchPlayPhase, wall time).
Hedgewars' play phase is the whole replay less the replay of the same demo cut after its set-up
and first message (the engine loads everything, starts the game and finds the demo at its end).

Recording: Hedgewars' engine sends a game to its front end over a local TCP connection, and the
front end keeps what it sends as the demo. --record stands in for the front end: it starts the
engine on that connection without a window (--stats-only), answers its ping, sends the set-up of
a training game whose script (written into the engine's user folder, and needed there for the
replay too) makes two teams of two computer players (level 1) with bazookas, grenades, shotguns
and skips on a random map of a fixed seed, and writes every game message the engine sends until
the game ends. The engine plays it in real time. Hedgewars' demos carry the script's checksum:
the replay needs the script exactly as recorded, which this file writes the same each time.
"""
import argparse
import os
import re
import resource
import socket
import statistics
import subprocess
import sys
import tempfile
import time

SCRIPT_NAME = "Scripts/Training/BrantlePeer.lua"
MATCH_SCRIPT = """HedgewarsScriptLoad("/Scripts/Locale.lua")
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
"""
# Engine messages the front end answers or shows, not part of a demo: ping, config request,
# errors, statistics, chat, game over, quit.
NOT_IN_DEMO = set(b"?CEisbQqHW")


def user_folder(base):
    path = os.path.join(base, "Data", os.path.dirname(SCRIPT_NAME))
    os.makedirs(path, exist_ok=True)
    with open(os.path.join(base, "Data", SCRIPT_NAME), "w") as f:
        f.write(MATCH_SCRIPT)
    return base


def message(payload):
    return bytes([len(payload)]) + payload


def demo_messages(data):
    messages, at = [], 0
    while at < len(data):
        length = data[at]
        messages.append(data[at + 1:at + 1 + length])
        at += 1 + length
    return messages


def demo_game_ms(messages):
    """The game time of a demo: each game message ends with the low 16 bits of the game's
    milliseconds, and a '#' message marks each 65,536 ms."""
    game = [m for m in messages if m[:1] not in (b"T", b"e", b"M") and len(m) >= 3]
    return 65536 * sum(1 for m in game if m[:1] == b"#") + ((game[-1][-2] << 8) | game[-1][-1])


def record(engine, prefix, path):
    with tempfile.TemporaryDirectory() as folder:
        server = socket.socket()
        server.bind(("127.0.0.1", 0))
        server.listen(1)
        server.settimeout(60)
        command = [engine, "--internal", "--port", str(server.getsockname()[1]), "--prefix", prefix,
                   "--user-prefix", user_folder(os.path.join(folder, "user")), "--nosound", "--nomusic", "--stats-only"]
        with open(os.path.join(folder, "engine.log"), "w") as log:
            process = subprocess.Popen(command, stdout=log, stderr=subprocess.STDOUT)
        connection, _ = server.accept()
        connection.settimeout(900)
        demo, pending = bytearray(), b""
        while True:
            data = connection.recv(65536)
            if not data:
                break
            pending += data
            while pending and len(pending) > pending[0]:
                payload, pending = pending[1:1 + pending[0]], pending[1 + pending[0]:]
                if payload[:1] == b"?":
                    connection.sendall(message(b"!"))
                elif payload[:1] == b"C":
                    config = b"".join(message(m) for m in (b"TL", b"eseed {brantle-peer-match}",
                                                           b"escript " + SCRIPT_NAME.encode()))
                    demo += config
                    connection.sendall(config)
                elif payload[:1] == b"E":
                    sys.exit("hwengine reported: %s" % payload[1:].decode(errors="replace"))
                elif payload[0] not in NOT_IN_DEMO:
                    demo += message(payload)
        process.wait(timeout=60)
    # A demo is the game as sent, its type "local" changed to "demo".
    with open(path, "wb") as f:
        f.write(bytes(demo).replace(b"\x02TL", b"\x02TD", 1))
    messages = demo_messages(bytes(demo))
    print("recorded %s: %d messages, %.1f s of game" % (path, len(messages), demo_game_ms(messages) / 1000.0))


def run_timed(command, cwd=None, env=None):
    """Wall and CPU seconds of one run of a program (its CPU over all its threads)."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.monotonic()
    done = subprocess.run(command, cwd=cwd, env=env, capture_output=True, text=True, errors="replace", timeout=900)
    wall = time.monotonic() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return wall, cpu, done


def pinned(core, command):
    return ["taskset", "-c", str(core)] + command if core is not None else command


def brantle_run(build, core, user):
    program = os.path.join(build, "tools", "brantlematch", "brantle_match")
    source = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    wall, cpu, done = run_timed(pinned(core, [program, "--root", build, "--input",
                                              os.path.join(source, "tools", "brantlematch", "match_input.txt")]),
                                env=dict(os.environ, ZEF_USER_DIR=user))
    end = [line for line in done.stdout.splitlines() if line.startswith("end ")]
    if done.returncode != 0 or not end:
        sys.exit("brantle_match failed (%d): %s" % (done.returncode, done.stderr[-400:]))
    return int(re.search(r" t=(\d+)", end[0]).group(1)) / 1000.0, wall, cpu


def brantle_play(build, core):
    build = os.path.abspath(build)
    bench = os.path.join(build, "bench", "bench_match")
    if not os.path.exists(bench):
        return None
    with tempfile.TemporaryDirectory() as user:
        done = subprocess.run(pinned(core, [bench, "--benchmark_filter=^BM_MatchPlayPhase/", "--benchmark_format=csv"]),
                              capture_output=True, text=True, cwd=build, env=dict(os.environ, ZEF_USER_DIR=user))
    lines = done.stdout.splitlines()
    header = next(([h.strip('"') for h in line.split(",")] for line in lines if line.startswith("name,")), None)
    for line in lines:
        if header and "x_realtime" in header and line.startswith('"BM_MatchPlayPhase'):
            values = line.split(",")
            return float(values[header.index("x_realtime")]), float(values[header.index("x_realtime_cpu")])
    return None


def hedgewars_run(engine, prefix, demo, core, user):
    wall, cpu, done = run_timed(pinned(core, [engine, demo, "--prefix", prefix, "--user-prefix", user, "--nosound",
                                              "--nomusic", "--stats-only"]))
    if done.returncode != 0 or "Desync" in done.stdout:
        sys.exit("hwengine failed (%d): %s" % (done.returncode, (done.stdout + done.stderr)[-400:]))
    return wall, cpu


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--brantle-build", required=True)
    parser.add_argument("--hwengine", default="/usr/lib/hedgewars/bin/hwengine")
    parser.add_argument("--hw-prefix", default="/usr/share/games/hedgewars/Data")
    parser.add_argument("--demo", help="replay this recorded demo")
    parser.add_argument("--record", help="record a demo to this file first (real time, about 6 minutes)")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--core", type=int, default=None, help="run everything on this one core")
    args = parser.parse_args()
    if not os.access(args.hwengine, os.X_OK):
        sys.exit("no Hedgewars engine at %s (Debian package hedgewars)" % args.hwengine)
    if args.record:
        record(args.hwengine, args.hw_prefix, args.record)
        args.demo = args.demo or args.record
    if not args.demo:
        sys.exit("--demo (or --record) names the demo to replay")
    if args.runs < 1:
        return 0
    with open(args.demo, "rb") as f:
        messages = demo_messages(f.read())
    hw_game = demo_game_ms(messages) / 1000.0

    # Runs alternate between the two programs, so that a neighbour's load falls on both alike.
    rows = {"brantle": [], "hw": [], "hw-start": []}
    with tempfile.TemporaryDirectory() as folder:
        start_demo = os.path.join(folder, "start.hwd")
        setup = [m for m in messages if m[:1] in (b"T", b"e", b"M")]
        with open(start_demo, "wb") as f:
            f.write(b"".join(message(m) for m in setup + [messages[len(setup)]]))
        user = user_folder(os.path.join(folder, "hw"))
        brantle_user = os.path.join(folder, "brantle")
        os.makedirs(brantle_user)
        for _ in range(args.runs):
            game, wall, cpu = brantle_run(args.brantle_build, args.core, brantle_user)
            rows["brantle"].append((wall, cpu))
            rows["hw"].append(hedgewars_run(args.hwengine, args.hw_prefix, args.demo, args.core, user))
            rows["hw-start"].append(hedgewars_run(args.hwengine, args.hw_prefix, start_demo, args.core, user))
    med = {k: (statistics.median(w for w, _ in v), statistics.median(c for _, c in v)) for k, v in rows.items()}
    play = brantle_play(args.brantle_build, args.core)
    print("Brantle   whole match: %6.1f s of game: %6.0fx real time by wall (%.3f s), %6.0fx by CPU (%.3f s)" %
          (game, game / med["brantle"][0], med["brantle"][0], game / med["brantle"][1], med["brantle"][1]))
    if play is not None:
        print("Brantle   play phase:  %6.0fx real time by wall, %6.0fx by CPU (bench_match BM_MatchPlayPhase)" % play)
    print("Hedgewars whole replay: %6.1f s of game: %6.0fx real time by wall (%.3f s), %6.0fx by CPU (%.3f s)" %
          (hw_game, hw_game / med["hw"][0], med["hw"][0], hw_game / med["hw"][1], med["hw"][1]))
    play_wall, play_cpu = med["hw"][0] - med["hw-start"][0], med["hw"][1] - med["hw-start"][1]
    print("Hedgewars play phase (start-up %.3f s wall, %.3f s CPU taken off): %s by wall, %s by CPU" %
          (med["hw-start"][0], med["hw-start"][1],
           "%6.0fx" % (hw_game / play_wall) if play_wall > 0 else "not measurable",
           "%6.0fx" % (hw_game / play_cpu) if play_cpu > 0 else "not measurable"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
