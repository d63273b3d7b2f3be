#!/usr/bin/env python3
"""Runs the hot-path benchmarks and prints each figure as a ratio to its baseline in the same run.

Usage: tools/bench_ratios.py [--rounds N] [--no-game] [--only TEXT[,TEXT...]] [BENCH_DIR]
       (default build/release/bench; pin it for figures to compare: taskset -c 2 tools/bench_ratios.py)

Each row names a benchmark program, the measured row, its baseline row and a goal. "time" rows give
the measured time over the baseline's (lower is better, the goal is a ceiling); "speed" rows give the
baseline's time over the measured one (higher is better, the goal is a floor); "counter" rows give a
counter of the measured row (a quality figure such as PSNR in dB) against the baseline's same
counter plus the goal (a floor). A row without a goal only reports. Rows timed by an outside
program (manual time) take that program's own figure. The idle row starts the built game on a virtual X display without
its movies, leaves its first menu untouched until the game's log says it rests, and reads how much of a core
it uses then. The drawn-match rows start the built game in an all-computer match on software GL (llvmpipe)
on a virtual X display at 800x600 and at 1280x1024 and read, from the frame stats the game logs
(ZEF_FRAME_STATS), the frames a second and the frames per CPU-second of the game's process, with
the triangles and draw calls a frame (--only drawn runs them alone). Rows whose baseline does less
work than the project's side say what it skips.

Figures that reflect the code and not the neighbours:
- the measured and the baseline repetitions run in one process in random interleaved order, so a
  neighbour's load falls on both sides alike;
- single-threaded rows compare the thread's CPU time, which a neighbour taking the core away does not
  inflate; rows whose work runs in other threads or processes (GL drawing, ImageMagick, two heap
  threads) compare wall time;
- rounds of repetitions are added until the ratio settles (two rounds in a row within 3% of the median
  of all rounds) or --rounds is reached; the ratio is the median of the rounds and the spread of the
  rounds is printed beside it ("unsettled" when it never settled).
Exits 1 when a row misses its goal or a row is missing.
"""
import json
import os
import signal
import subprocess
import sys
import tempfile
import time

HEAP = "bench_runtime_heap"
DATA = "bench_data_access"
DRM = "bench_kernel_dataresources"
TASKS = "bench_kernel_tasks"
CORE = "bench_runtime_core"
IM_RANGE = "BM_ImageMagickDxt1Compress/range_fit/iterations:3/manual_time"
IM_CLUSTER = "BM_ImageMagickDxt1Compress/cluster_fit/iterations:3/manual_time"

# (label, program, measured, baseline, kind, goal, clock, note)
# clock: "cpu" (thread CPU time) or "real" (wall time). note: what the baseline leaves out, if anything.
ROWS = [
    ("heap, 16 B batches, one thread", HEAP, "ZefAlloc+ZefFree/small/16", "malloc+free/small (baseline)/16", "time",
     1.0, "cpu", ""),
    ("heap, 64 B batches, one thread", HEAP, "ZefAlloc+ZefFree/small/64", "malloc+free/small (baseline)/64", "time",
     1.0, "cpu", ""),
    ("heap, alloc/free pair, 16 B", HEAP, "ZefAlloc+ZefFree/pair/16", "malloc+free/pair (baseline)/16", "time", 1.5,
     "cpu", ""),
    ("heap, alloc/free pair, 64 B", HEAP, "ZefAlloc+ZefFree/pair/64", "malloc+free/pair (baseline)/64", "time", 1.5,
     "cpu", ""),
    ("heap, pair, second thread alive", HEAP, "ZefAlloc+ZefFree/pair, thread alive/64",
     "malloc+free/pair, thread alive (baseline)/64", "time", 1.5, "cpu", ""),
    ("heap, 64 B batches, two threads", HEAP, "ZefAlloc+ZefFree/small, two threads/64/threads:2",
     "malloc+free/small, two threads (baseline)/64/threads:2", "time", 2.0, "real", ""),
    ("heap, mix, two threads", HEAP, "ZefAlloc+ZefFree/mix, two threads/threads:2",
     "malloc+free/mix, two threads (baseline)/threads:2", "time", 2.0, "real", ""),
    ("object file load vs memcpy", "bench_runtime_objectfile", "BM_LoadFromMemory", "BM_MemcpySameBytes", "speed",
     0.3, "cpu", "memcpy builds no objects and writes through the caches, the load's long arrays go past them"),
    ("XML archive load vs two expat parses", "bench_runtime_xml", "BM_XmlArchiveLoad", "BM_RawExpatParse/2", "speed",
     0.8, "cpu", "expat builds no objects"),
    ("XML archive load vs one expat parse", "bench_runtime_xml", "BM_XmlArchiveLoad", "BM_RawExpatParse/1", "speed",
     None, "cpu", "expat builds no objects"),
    ("zip, read every entry vs raw inflate", "bench_runtime_zip", "BM_ZipReadAllEntries", "BM_RawInflateBaseline",
     "speed", 0.8, "cpu", "raw inflate skips the CRC check"),
    ("zip, read every entry vs inflate and CRC", "bench_runtime_zip", "BM_ZipReadAllEntries",
     "BM_RawInflateAndCrcBaseline", "speed", 0.9, "cpu", ""),
    ("data value get (game), names in turn", DATA, "BM_ZNGetDataInt", "BM_BaselineUnorderedMap", "time", 1.5, "cpu",
     ""),
    ("data value set (game), names in turn", DATA, "BM_ZNSetDataInt", "BM_BaselineUnorderedMapSet", "time", 1.5,
     "cpu", ""),
    ("data value get (game), cache hit", DATA, "BM_ZNGetDataIntCacheHit", "BM_BaselineUnorderedMapFewNames", "time",
     1.0, "cpu", ""),
    ("data manager get, names in turn", DRM, "BM_ManagerGetFloat", "BM_BaselineUnorderedMap", "time", 1.5, "cpu", ""),
    ("data manager set, names in turn", DRM, "BM_ManagerSetFloat", "BM_BaselineUnorderedMapSet", "time", 1.5, "cpu",
     ""),
    ("data manager get, cache hit", DRM, "BM_ManagerGetFloatCacheHit", "BM_BaselineUnorderedMapFewNames", "time",
     1.0, "cpu", ""),
    ("resource lookup, names in turn", "bench_resources_manager", "BM_FindResourceNamesInTurn",
     "BM_PlainHashMapLookupNamesInTurn", "time", 1.2, "cpu", ""),
    ("resource lookup, one name (cache)", "bench_resources_manager", "BM_FindResourceOneName",
     "BM_PlainHashMapLookupOneName", "time", 1.0, "cpu", ""),
    ("message to a script handler", "bench_kernel_script", "BM_MessageToScriptHandler", "BM_Baseline_RawPcallTick",
     "time", 2.0, "cpu", "no message, no broadcast, no instruction limit"),
    ("task pass, 772 tasks", TASKS, "BM_TaskManagerPass", "BM_DirectUpdatesBaseline", "time", 5.0, "cpu",
     "no schedule, no id lookups"),
    ("broadcast to 100 interests", TASKS, "BM_BroadcastToInterests", "BM_DirectHandleMessageBaseline", "time", 5.0,
     "cpu", "no message record, no id checks or lookups"),
    ("XString::AppendChar x64", CORE, "BM_XStringAppendChars", "BM_StdStringAppendChars", "time", 3.0, "cpu", ""),
    ("ZefRefArray append x256", CORE, "BM_RefArrayAppend", "BM_VectorOfSharedAppend", "time", 2.0, "cpu", ""),
    ("Float32 to Int32, 4096 values", "bench_runtime_containers", "BM_ConvertFloat32ToInt32", "BM_Baseline_CastLoop",
     "time", 1.5, "cpu", "no range check"),
    ("DXT1 512x512 vs ImageMagick cluster fit", "bench_resources_convert", "BM_Dxt1Compress", IM_CLUSTER, "speed",
     1.0, "cpu", "ImageMagick's time includes its start"),
    ("deterministic sin+cos vs the C library", "bench_runtime_math", "BM_ZefDetSinCos", "BM_SinfCosfBaseline",
     "time", 4.0, "cpu", ""),
    ("deterministic atan2+pow+exp vs the C library", "bench_runtime_math", "BM_ZefDetAtan2PowExp",
     "BM_Atan2PowExpBaseline", "time", 6.0, "cpu", ""),
    ("land shadow lists, 5000 chunks, vs the N^2 pair loop", "bench_land", "BM_LandShadowLists/5000",
     "BM_ChunkPairLoopBaseline/5000", "time", 8.0, "cpu", "the pair loop makes one dot product per pair"),
    ("land shadow lists, 5000 chunks at constant density, vs the N^2 pair loop", "bench_land",
     "BM_LandShadowListsConstantDensity/5000", "BM_ChunkPairLoopBaseline/5000", "time", None, "cpu",
     "the pair loop makes one dot product per pair"),
    ("land shadow lists, constant density, 5000 against 500 chunks", "bench_land",
     "BM_LandShadowListsConstantDensity/5000", "BM_LandShadowListsConstantDensity/500", "time", 15.0, "cpu",
     "the baseline has a tenth of the chunks"),
    ("land chunk mesh rebuild, hillside, vs the plain face walk", "bench_land_mesh", "BM_ChunkRebuild/0",
     "BM_ChunkFaceWalkBaseline/0", "time", 8.0, "cpu",
     "the walk writes square corners: no rounding, strips, texture coordinates or lighting"),
    ("land chunk mesh rebuild, checkerboard, vs the plain face walk", "bench_land_mesh", "BM_ChunkRebuild/1",
     "BM_ChunkFaceWalkBaseline/1", "time", None, "cpu",
     "the walk writes square corners: no rounding, strips, texture coordinates or lighting"),
    ("explosion, radius 60 in a dense 32^3 frame, vs the walk over its voxel box", "bench_land",
     "BM_LandExplosionCarve", "BM_ExplosionBoxWalkBaseline", "time", 20.0, "cpu",
     "the walk keeps no counts, presence, corner masks or rebuild queues"),
    ("heightmap relight, unchanged tick, vs the walk over its 100 empty mark words", "bench_land",
     "BM_HeightmapRelightUnchanged", "BM_RelightMarkWalkBaseline", "time", 0.1, "cpu", ""),
    ("DXT1 512x512 vs ImageMagick range fit", "bench_resources_convert", "BM_Dxt1Compress", IM_RANGE, "speed",
     None, "cpu", "ImageMagick's time includes its start"),
    ("DXT1 PSNR (dB) vs ImageMagick range fit", "bench_resources_convert", "BM_Dxt1Compress", IM_RANGE,
     "counter:PSNR", 0.0, "cpu", ""),
    ("DXT1 PSNR (dB) vs ImageMagick cluster fit", "bench_resources_convert", "BM_Dxt1Compress", IM_CLUSTER,
     "counter:PSNR", -1.0, "cpu", ""),
    ("land sweep, hull 40 steps, vs dense walk", "bench_land_collision", "BM_HullPath40Steps/0",
     "BM_HullPath40StepsReference/0", "speed", 1.5, "cpu", "the walk tests points only, no voxel shapes"),
    ("land sweep, 1000-step shot, vs dense walk", "bench_land_collision", "BM_Shot1000Steps/0",
     "BM_Shot1000StepsReference/0", "speed", 8.0, "cpu", "the walk tests points only, no voxel shapes"),
    ("land sweep, 1000-unit segment, vs walk", "bench_land_collision", "BM_Segment1000Units/0",
     "BM_Segment1000UnitsReference/0", "speed", 15.0, "cpu", "the walk tests points only, no voxel shapes"),
    ("sphere query, 1000 spheres, vs 64 points", "bench_land_collision", "BM_PointQueryBallistic/1000",
     "BM_PointQueryBallisticReference/1000", "speed", 8.0, "cpu", "the walk may miss a sphere between its points"),
    ("payload's object sweep, 10 in flight, vs the scan of the whole table", "bench_land_collision",
     "BM_PayloadTickSweep/10", "BM_PayloadTickSweepScanBaseline/10", "time", 1.0, "cpu", ""),
    ("payload's object sweep, 170 in flight, vs the scan of the whole table", "bench_land_collision",
     "BM_PayloadTickSweep/170", "BM_PayloadTickSweepScanBaseline/170", "time", 0.6, "cpu", ""),
    ("payload's object sweep, 170 against 10 in flight (flat)", "bench_land_collision", "BM_PayloadTickSweep/170",
     "BM_PayloadTickSweep/10", "time", 1.15, "cpu", "the baseline's table holds 160 fewer payloads"),
    ("Grib tick, 16 Gribs (4 walking, 1 flying), vs 16 hull sweeps", "bench_grib_tick", "BM_SixteenGribTick",
     "BM_SixteenHullSweepsBaseline", "time", 2.0, "cpu", "the baseline sweeps every Grib, resting ones too"),
    ("input, 1000 records/s through translation and the store", "bench_flow_input", "BM_InputRecordsThroughStore",
     "BM_DirectBroadcastBaseline", "time", 6.0, "cpu", "no translation, no store, no activity messages"),
    ("loading phase behind the screen, vsync on", "bench_flow_startup", "BM_LoadingPhase/1/real_time",
     "LoadingPhase without screen (baseline)/-1/real_time", "time", 1.5, "real", "no screen drawn"),
    ("random free place, flooded level (100 failed tries), vs 100 sweeps", "bench_world_placement",
     "BM_FloodedRandomSpawnSearch", "BM_HundredDownwardSweepsBaseline", "time", 1.5, "cpu",
     "the sweeps alone, without the overlap queries"),
    ("crate made with a ground snap from the top, vs made where it stands", "bench_world_placement",
     "BM_CrateGroundSnapFromTop", "BM_CrateWithoutSnapBaseline", "time", 1.5, "cpu", "no snap"),
    ("ninja rope tick on a 300-frame land, vs one free-flight sweep", "bench_ninja_rope", "BM_RopeSwingTick",
     "BM_FreeFlightSweepBaseline", "time", None, "cpu", "one land sweep, no rope line or bend tests"),
    ("payload plan, 10 s arc, vs 20 ms stepped flight", "bench_payload_plan", "BM_PayloadPlan/10000",
     "BM_PayloadSteppedBaseline/10000", "speed", 2.0, "cpu", "the stepped flight tests no planes or fuse"),
    ("payload plan, 1 s arc, vs 20 ms stepped flight", "bench_payload_plan", "BM_PayloadPlan/1000",
     "BM_PayloadSteppedBaseline/1000", "speed", None, "cpu", "the stepped flight tests no planes or fuse"),
    ("whole match inside an already started process, vs real time", "bench_match", "BM_WholeMatch/iterations:2/manual_time",
     "BM_WholeMatchInRealTimeBaseline/iterations:2/manual_time", "speed", 500.0, "real", ""),
    ("whole match as a program, process start to exit, vs real time", "bench_match",
     "BM_WholeMatchProgram/iterations:2/manual_time", "BM_WholeMatchInRealTimeBaseline/iterations:2/manual_time",
     "speed", None, "real", "the program's wall time"),
    ("whole match as a program, by its CPU time, vs real time", "bench_match",
     "BM_WholeMatchProgramCpu/iterations:2/manual_time", "BM_WholeMatchInRealTimeBaseline/iterations:2/manual_time",
     "speed", 1000.0, "real", "the program's CPU time"),
    ("match play phase vs real time", "bench_match", "BM_MatchPlayPhase/iterations:2/manual_time",
     "BM_PlayPhaseInRealTimeBaseline/iterations:2/manual_time", "speed", 1400.0, "real", ""),
    ("match logic tick, mean, vs 20 ms", "bench_match", "BM_MatchTickMean/iterations:2/manual_time",
     "BM_RealTimeTickBaseline/iterations:2/manual_time", "time", 0.1, "real", ""),
    ("match logic tick, 99th percentile, vs 20 ms", "bench_match", "BM_MatchTickP99/iterations:2/manual_time",
     "BM_RealTimeTickBaseline/iterations:2/manual_time", "time", 0.1, "real", ""),
    ("match tick, 20 bomblets in flight, vs 20 ms", "bench_match", "BM_MatchTickTwentyBomblets/iterations:2/manual_time",
     "BM_RealTimeTickBaseline/iterations:2/manual_time", "time", 0.1, "real", ""),
]

# The idle game: % of one core over the measured window, at most this.
IDLE_GOAL_PERCENT = 3.0
SETTLE = 0.03


def escape(name):
    """The benchmark name as a POSIX extended regular expression matching only itself."""
    return "".join("\\" + c if c in ".^$|()[]{}*+?\\" else c for c in name)


def run_round(program, names):
    """One round: every named row's repetitions, interleaved; {name: [iteration records]}."""
    pattern = "^(" + "|".join(escape(n) for n in sorted(names)) + ")$"
    # The figures go to a file of their own: some programs write to standard output as well.
    with tempfile.NamedTemporaryFile(suffix=".json") as out:
        subprocess.run([
            program, "--benchmark_filter=" + pattern, "--benchmark_repetitions=5", "--benchmark_min_time=0.1",
            "--benchmark_enable_random_interleaving=true", "--benchmark_out_format=json",
            "--benchmark_out=" + out.name
        ],
                       check=True,
                       stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        report = json.load(out)
    result = {}
    for b in report["benchmarks"]:
        if b.get("run_type") != "iteration" or b.get("error_occurred"):
            continue
        result.setdefault(b["run_name"], []).append(b)
    return result


UNIT = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}


def ratio_text(ratio):
    """Two decimals, or two significant digits for ratios under 0.1 (a match tick is a few
    thousandths of its baseline, which two decimals would print as 0.00)."""
    return f"{ratio:.2f}" if abs(ratio) >= 0.1 else f"{ratio:.2g}"


def median(values):
    s = sorted(values)
    n = len(s)
    return (s[n // 2] + s[(n - 1) // 2]) / 2 if n else None


def row_figure(records, kind, clock):
    """The median of a row's repetitions: seconds per iteration, or the named counter."""
    if not records:
        return None
    if kind.startswith("counter:"):
        counter = kind.split(":", 1)[1]
        return median([float(r[counter]) for r in records if counter in r])
    # A manually timed row (an outside program) reports its own figure as its real time.
    return median([
        float(r["cpu_time" if clock == "cpu" and "manual_time" not in r["run_name"] else "real_time"]) *
        UNIT[r.get("time_unit", "ns")] for r in records
    ])


def row_ratio(rounds, measured, baseline, kind, clock):
    """Per-round ratios (or counter pairs) of one row."""
    ratios = []
    for figures in rounds:
        m = row_figure(figures.get(measured), kind, clock)
        b = row_figure(figures.get(baseline), kind, clock)
        if m is None or b is None:
            continue
        if kind.startswith("counter:"):
            ratios.append((m, b))
        elif m > 0 and b > 0:
            ratios.append(m / b if kind == "time" else b / m)
    return ratios


def settled(values):
    if len(values) < 2:
        return False
    mid = median(values)
    return all(abs(v - mid) <= SETTLE * abs(mid) for v in values[-2:])


def measure_program(program, rows, max_rounds):
    names = set()
    for row in rows:
        names.update((row[2], row[3]))
    rounds = []
    while len(rounds) < max_rounds:
        rounds.append(run_round(program, names))
        ratios = [row_ratio(rounds, r[2], r[3], r[4], r[6]) for r in rows]
        # Counter rows (quality figures) are exact; time rows wait for their ratio to settle.
        if all(r[4].startswith("counter:") or settled(v) for r, v in zip(rows, ratios)):
            break
    return rounds


def idle_game_percent(game, seconds=10.0, rest_wait=120.0):
    """Share of one core the built game uses at its first menu, untouched, on a virtual X display,
    and the X server's share; None when the game is not built, does not stay up or never rests.
    The window starts once the game's log says the menu rests (its start under a loaded machine
    can take longer than any fixed wait), and the game keeps its user folders in a folder of its
    own, so that a game another program runs does not hold its lock."""
    if not os.path.exists(game):
        return None
    display = next(n for n in range(90, 200) if not os.path.exists(f"/tmp/.X{n}-lock"))
    xvfb = subprocess.Popen(["Xvfb", f":{display}", "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    game_process = None
    with tempfile.TemporaryDirectory() as user, tempfile.TemporaryFile(mode="w+b") as log:
        try:
            for _ in range(100):
                if os.path.exists(f"/tmp/.X11-unix/X{display}"):
                    break
                time.sleep(0.05)
            env = dict(os.environ, DISPLAY=f":{display}", ZEF_USER_DIR=user, XDG_RUNTIME_DIR=user)
            env.pop("SDL_VIDEODRIVER", None)
            game_process = subprocess.Popen([game, "/NOMOVIES"],
                                            cwd=os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(game)))),
                                            env=env,
                                            stdout=log,
                                            stderr=subprocess.STDOUT)
            deadline = time.monotonic() + rest_wait
            rests = False
            while not rests and game_process.poll() is None and time.monotonic() < deadline:
                time.sleep(0.1)
                log.seek(0)
                rests = b"BrantleApp: the menu rests" in log.read()
            if not rests:
                return None
            tick = os.sysconf("SC_CLK_TCK")

            def cpu(pid):
                with open(f"/proc/{pid}/stat") as f:
                    fields = f.read().rsplit(")", 1)[1].split()
                return (int(fields[11]) + int(fields[12])) / tick

            start = time.monotonic()
            game_start, x_start = cpu(game_process.pid), cpu(xvfb.pid)
            time.sleep(seconds)
            if game_process.poll() is not None:
                return None
            elapsed = time.monotonic() - start
            return (100.0 * (cpu(game_process.pid) - game_start) / elapsed,
                    100.0 * (cpu(xvfb.pid) - x_start) / elapsed)
        finally:
            stop((game_process, xvfb))


# The drawn match: an all-computer match on llvmpipe under a virtual X display, at each size, with
# its goals: frames a second (a floor) and frames per CPU-second of the game's process (a floor: 60
# frames a second at half a core is 120). The goal sizes come first.
DRAWN_MATCH_SIZES = [
    # (width, height, frames a second at least, frames per CPU-second at least)
    (800, 600, 60.0, 120.0),
    (1280, 1024, 30.0, None),
]
DRAWN_MATCH_SWITCHES = ["/NOMOVIES", "/NOFRONTEND", "/ALLAIPLAYERS", "/NOSOUND", "/LOGICSEED:1", "/LANDSEED:1"]
PLAY_IN_VIEW = b"LandscapeGraphicEntity: play is in view"
FRAME_STATS = b"XOpenGLRenderManager: frame stats "
FRAME_STATS_EVERY = 30
# The windows a drawn-match row takes, after the first one in play.
DRAWN_MATCH_WINDOWS = 20


def virtual_display(width, height):
    """An Xvfb of the size on a free display number, up; (process, display name)."""
    display = next(n for n in range(90, 200) if not os.path.exists(f"/tmp/.X{n}-lock"))
    xvfb = subprocess.Popen(["Xvfb", f":{display}", "-screen", "0", f"{width}x{height}x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    for _ in range(100):
        if os.path.exists(f"/tmp/.X11-unix/X{display}"):
            break
        time.sleep(0.05)
    return xvfb, f":{display}"


def stop(processes):
    for process in processes:
        if process is not None and process.poll() is None:
            process.send_signal(signal.SIGTERM)
            try:
                process.wait(10)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()


def drawn_match(game, width, height, windows=20, start_wait=300.0, extra=()):
    """The built game drawing an all-computer match on software GL (llvmpipe, its threads as the user
    gets them) in a window of the size on a virtual X display, over the given number of frame stats
    windows after play is in view (the first one after it skipped): the frames a second and the
    frames per CPU-second of the game's process (both by the game's own clocks), its % of a core and
    the triangles and draw calls a frame. None when the game is not built or never plays that long."""
    if not os.path.exists(game):
        return None
    xvfb, display = virtual_display(width, height)
    game_process = None
    with tempfile.TemporaryDirectory() as user, tempfile.TemporaryFile(mode="w+b") as log:
        try:
            env = dict(os.environ, DISPLAY=display, ZEF_USER_DIR=user, XDG_RUNTIME_DIR=user,
                       LIBGL_ALWAYS_SOFTWARE="1", GALLIUM_DRIVER="llvmpipe",
                       ZEF_FRAME_STATS=str(FRAME_STATS_EVERY))
            env.pop("SDL_VIDEODRIVER", None)
            # The game writes through a file of its own in append mode: sharing the reader's offset,
            # its lines would land where the reader's seek left it.
            with open(os.open(f"/proc/self/fd/{log.fileno()}", os.O_WRONLY | os.O_APPEND), "wb") as writer:
                game_process = subprocess.Popen([game] + DRAWN_MATCH_SWITCHES + [f"/W:{width}", f"/H:{height}"] +
                                                list(extra),
                                                cwd=os.path.dirname(
                                                    os.path.dirname(os.path.dirname(os.path.dirname(game)))),
                                                env=env,
                                                stdout=writer,
                                                stderr=subprocess.STDOUT)
            text = b""

            def stats_lines():
                nonlocal text
                text += log.read()
                at = text.find(PLAY_IN_VIEW)
                if at < 0:
                    return []
                # Whole lines only: the last may still be written.
                return [line for line in text[at:].split(b"\n")[:-1] if FRAME_STATS in line]

            # The game's output comes in blocks: the figures are its own, whenever they arrive.
            deadline = time.monotonic() + start_wait
            lines = []
            while game_process.poll() is None and time.monotonic() < deadline and len(lines) < windows + 1:
                time.sleep(0.1)
                lines = stats_lines()
            if len(lines) < windows + 1:
                return None
            frames = microseconds = cpu = triangles = calls = 0
            for line in lines[1:windows + 1]:
                words = line.split(FRAME_STATS, 1)[1].replace(b",", b" ").split()
                # "<frames> frames in <us> us cpu <us> us <triangles> triangles <calls> draw calls"
                frames += int(words[0])
                microseconds += int(words[3])
                cpu += float(words[6])
                triangles += int(words[8])
                calls += int(words[10])
            return {
                "fps": frames / (microseconds / 1e6),
                "frames_per_cpu_second": frames / (cpu / 1e6) if cpu > 0 else float("inf"),
                "core_percent": 100.0 * cpu / microseconds,
                "triangles": triangles / frames,
                "draw_calls": calls / frames,
                "frames": frames,
            }
        finally:
            stop((game_process, xvfb))


def drawn_match_rows(game):
    """Prints the drawn match's rows; whether every goal is met."""
    ok = True
    for width, height, fps_goal, cpu_goal in DRAWN_MATCH_SIZES:
        label = f"drawn match {width}x{height}"
        figures = drawn_match(game, width, height, DRAWN_MATCH_WINDOWS)
        if figures is None:
            print(f"{label + ', frames a second':44} {'missing':>8}")
            ok = False
            continue
        for name, value, goal in (("frames a second", figures["fps"], fps_goal),
                                  ("frames per CPU-second", figures["frames_per_cpu_second"], cpu_goal)):
            met = goal is None or value >= goal
            bound = "" if goal is None else f">= {goal:.0f}"
            print(f"{label + ', ' + name:44} {value:8.1f} {'':>7}  {bound:>9}  "
                  f"{'(no goal)' if goal is None else 'met' if met else 'MISSED'}")
            ok = ok and met
        print(f"{'':44} ({figures['core_percent']:.0f}% of a core, {figures['triangles']:.0f} triangles and "
              f"{figures['draw_calls']:.0f} draw calls a frame over {figures['frames']} frames)")
    return ok


def main():
    args = sys.argv[1:]
    max_rounds = 5
    with_game = True
    only = None
    bench_dir = os.path.join("build", "release", "bench")
    while args:
        a = args.pop(0)
        if a == "--rounds":
            max_rounds = max(1, int(args.pop(0)))
        elif a == "--no-game":
            with_game = False
        elif a == "--only":
            only = args.pop(0)
        else:
            bench_dir = a
    # --only takes comma-separated texts; a row runs when its label or program holds one of them.
    wanted = only.split(",") if only else None
    rows = [r for r in ROWS if wanted is None or any(w in r[0] or w in r[1] for w in wanted)]
    affinity = sorted(os.sched_getaffinity(0))
    print(f"load average {os.getloadavg()[0]:.1f}, running on cpu(s) {','.join(map(str, affinity))}"
          f"{'' if len(affinity) == 1 else ' (pin with taskset -c N for figures to compare)'}")
    print(f"{'hot path':44} {'figure':>8} {'spread':>7}  {'goal':>9}")
    ok = True
    by_program = {}
    for row in rows:
        by_program.setdefault(row[1], []).append(row)
    rounds_of = {}
    for program, program_rows in by_program.items():
        print(f"  measuring {program} ...", file=sys.stderr, flush=True)
        path = os.path.join(bench_dir, program)
        try:
            rounds_of[program] = measure_program(path, program_rows, max_rounds)
        except (OSError, subprocess.CalledProcessError) as error:
            print(f"{program}: {error}", file=sys.stderr)
            rounds_of[program] = []
    for label, program, measured, baseline, kind, goal, clock, note in rows:
        values = row_ratio(rounds_of[program], measured, baseline, kind, clock)
        if not values:
            print(f"{label:44} {'missing':>8}")
            ok = False
            continue
        if kind.startswith("counter:"):
            m = median([v[0] for v in values])
            b = median([v[1] for v in values])
            met = m - b >= goal
            print(f"{label:44} {m:8.2f} {'':>7}  {'>= ' + format(b + goal, '.2f'):>9}  {'met' if met else 'MISSED'}"
                  f"  (baseline {b:.2f})")
        else:
            ratio = median(values)
            spread = (max(values) - min(values)) / 2 / ratio
            if goal is None:
                met, bound, state = True, "", "(no goal)"
            else:
                met = ratio <= goal if kind == "time" else ratio >= goal
                bound = f"<= {goal:.1f}x" if kind == "time" else f">= {goal:.1f}x"
                state = "met" if met else "MISSED"
            extra = [] if settled(values) or len(values) == 1 else ["unsettled"]
            if clock == "real":
                extra.append("wall time")
            if note:
                extra.append("baseline: " + note)
            print(f"{label:44} {ratio_text(ratio):>7}x {100 * spread:6.1f}%  {bound:>9}  {state}"
                  f"{'  (' + '; '.join(extra) + ')' if extra else ''}")
        ok = ok and met
    game = os.path.join(os.path.dirname(os.path.abspath(bench_dir)), "code", "brantle", "flow", "brantle")
    if with_game and (only is None or any(w in "drawn match" for w in wanted)):
        ok = drawn_match_rows(game) and ok
    if with_game and only is None:
        idle = idle_game_percent(game)
        if idle is None:
            print(f"{'idle game, % of a core':44} {'missing':>8}")
            ok = False
        else:
            met = idle[0] <= IDLE_GOAL_PERCENT
            print(f"{'idle game, % of a core':44} {idle[0]:7.1f}% {'':>7}  {'<= ' + format(IDLE_GOAL_PERCENT, '.0f') + '%':>9}"
                  f"  {'met' if met else 'MISSED'}  (X server {idle[1]:.1f}%)")
            ok = ok and met
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
