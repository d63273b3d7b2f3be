#!/usr/bin/env bash
# Builds the test configuration (sanitizers, engine heap on the system allocator) and runs every test.
# Extra arguments go to ctest, for example: ./test.sh -R PlatWindow
set -euo pipefail
cd "$(dirname "$0")"
root=$(pwd)

tools/deps.sh

export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-5G}
# A miss is compiled at once instead of first running the preprocessor to look it up (an eighth of
# the fuzz build's compiler time from an empty cache); hits still come from the direct mode's records.
export CCACHE_DEPEND=${CCACHE_DEPEND:-1}

jobs=$(nproc 2>/dev/null || echo 2)

# A full run writes about 16 GB (the builds and the compiler cache). A disk that fills up part-way
# shows as a linker killed by SIGBUS, far from its cause, so a short disk is named before it starts.
mkdir -p build
free_kb=$(df -Pk build | awk 'NR == 2 { print $4 }')
if [ -n "$free_kb" ] && [ "$free_kb" -lt $((16 * 1024 * 1024)) ]; then
  echo "test.sh: only $((free_kb / 1024 / 1024)) GB free under $root/build; a full run needs about 16 GB." >&2
  echo "test.sh: a build that runs out of disk fails with 'Bus error' or 'No space left on device'." >&2
fi

# The tests' scripts run on Debian's python3 (deps.sh installs it with Pillow and numpy), not on a
# version manager's shim earlier on the path, which takes a second or two to start each script.
if [ -x /usr/bin/python3 ] && [ "$(command -v python3)" != /usr/bin/python3 ]; then
  mkdir -p build/debian-python
  ln -sf /usr/bin/python3 build/debian-python/python3
  export PATH="$root/build/debian-python:$PATH"
fi

# Where clang and its fuzzer runtime are present, the file readers' fuzz programs are built inside
# the test build (the engine compiled once for both) and given a short run over generated inputs
# before the tests.
fuzz=no
if command -v clang++ >/dev/null 2>&1 && ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; then
  fuzz=yes
fi
if [ "$fuzz" = yes ]; then
  cmake --preset test -DZEF_BUILD_FUZZ=ON >/dev/null
else
  cmake --preset test -DZEF_BUILD_FUZZ=OFF >/dev/null
fi
# The other builds are configured while the test build compiles: a configure step keeps one core
# busy for a quarter of a minute and would leave the other idle.
configure_others() {
  if [ "$fuzz" = yes ]; then
    # One reader also runs on the engine heap: the test build's settings but for the heap's entry
    # points, so all else comes from the compiler cache the test build fills.
    cmake --preset test -B build/fuzz-engineheap -DZEF_BUILD_FUZZ=ON -DZEF_SYSTEM_HEAP=OFF >/dev/null
  fi
  # Line tables only: the match's code is the release build's, the debug information what a report
  # needs. What the match links but never runs (the online lobby, the developer services) and the model
  # tool the build runs are unoptimised (zef_cold_code).
  cmake -S . -B build/release-scripts -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" \
    -DZEF_BUILD_TESTS=ON -DZEF_TESTS_UNOPTIMISED=ON -DZEF_COLD_CODE_UNOPTIMISED=ON -DZEF_DATA_MOVIES=OFF \
    -DZEF_MATCH_BUILDS_DATA=OFF >/dev/null
}
configure_others 2>build/configure-others.log &
configured=$!
cmake --build --preset test
wait "$configured" || { cat build/configure-others.log; echo "Configuring the fuzz and release builds failed"; exit 1; }
cat build/configure-others.log >&2

# A whole match without a display writes the same turn-end lines optimised as in the test build;
# the same input on a random castle landscape shows the generators build the same land optimised
# too. A match is one process: the test build's matches run beside the other builds' compiling.
# Both builds play on the test build's data, so that only the match logic differs between them.
run_matches() {
  local dir="$root/build/$1" level extra
  for level in run random; do
    extra=()
    [ "$level" = random ] && extra=(--level RANDOMCAMELOT)
    ZEF_USER_DIR="$dir/user_files" "$dir/tools/brantlematch/brantle_match" --root "$root/build/test" \
      --input "$root/tools/brantlematch/match_input.txt" "${extra[@]}" --out "$dir/match-$level.txt" \
      >/dev/null 2>"$dir/match-$level.log" || { cat "$dir/match-$level.log"; return 1; }
  done
}
run_matches test &
test_matches=$!

if [ "$fuzz" = yes ]; then
  # One reader also runs on the engine heap itself, where a file that asks for too much memory
  # exhausts the heap (and aborts) instead of being served by the system allocator.
  cmake --build build/fuzz-engineheap --target fuzz_databank
  # The smoke runs have their time limit: nothing else runs beside them.
  wait "$test_matches" || exit 1
  test_matches=
  # One smoke run per core at a time; a failing run prints its log and fails the whole test run.
  # A smoke run is short (ten thousand inputs or three seconds): it shows a reader that fails on the
  # first inputs it is given; searching deep is the work of long fuzzing runs, not of every test run.
  # Undefined behaviour stops a run, as a fuzzing service would have it.
  export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
  # The leak checker cannot see pointers kept inside the engine heap's region, so it is off for
  # the engine heap's run; the system heap's runs check leaks.
  { echo build/fuzz-engineheap/tests/fuzz/fuzz_databank; ls build/test/tests/fuzz/fuzz_*; } | xargs -P "$jobs" -I{} sh -c '
    [ -f "$1" ] && [ -x "$1" ] || exit 0
    case "$1" in
      build/fuzz-engineheap/*)
        echo "Fuzz smoke run: $(basename "$1") on the engine heap"
        log=build/fuzz-engineheap/fuzz_databank.log
        ASAN_OPTIONS=detect_leaks=0 "$1" -runs=5000 -max_total_time=3 -seed=2 >"$log" 2>&1 ;;
      *)
        echo "Fuzz smoke run: $(basename "$1")"
        log="$1.log"
        # The kept corpus runs first, every time: tests/fuzz/corpus/<target>/ (inputs that once broke
        # the target, small well-formed files). New inputs go to a scratch folder in the build
        # (beside the programs, not named like one), never among the kept ones.
        corpus=
        kept="tests/fuzz/corpus/$(basename "$1")"
        if [ -d "$kept" ]; then
          scratch="$(dirname "$1")/scratch-corpus/$(basename "$1")"
          rm -rf "$scratch" && mkdir -p "$scratch"
          corpus="$scratch $kept"
        fi
        "$1" -runs=10000 -max_total_time=3 -seed=1 $corpus >"$log" 2>&1 ;;
    esac || { cat "$log"; echo "Fuzz smoke run failed: $1"; exit 1; }' sh {} \
    || { echo "Fuzz smoke runs failed"; exit 1; }
fi
# Hostile level scripts and special files (pipes, links, folders, devices, a full disk, other
# users' lock files, crashes) are tried on the engine heap itself too: the tests of an optimised
# build without the system-heap switch.
cmake --build build/release-scripts --target test_kernel_script test_platform_fs test_platform_thread \
  test_runtime_io test_runtime_log test_kernel_debug test_runtime_math brantle_match
run_release() {
  local folder=$1 program=$2
  shift 2
  (cd "$root/build/release-scripts/tests/engine/$folder" && ZEF_USER_DIR="$root/build/release-scripts/user_files" \
    "./$program" --gtest_brief=1 "$@")
}
run_release kernel/script test_kernel_script
run_release platform/fs test_platform_fs
run_release platform/thread test_platform_thread
run_release runtime/io test_runtime_io '--gtest_filter=XFileStorageTest.*'
run_release runtime/log test_runtime_log
run_release kernel/debug test_kernel_debug '--gtest_filter=StackTrace.*:HttpServer*:EventLogPipe*'
# Match logic's transcendental functions give the same bits optimised as in the test build.
run_release runtime/math test_runtime_math '--gtest_filter=ZefDetMath.*'
run_matches release-scripts || exit 1
[ -z "$test_matches" ] || wait "$test_matches" || exit 1
python3 tools/match_compare.py build/test/match-run.txt build/release-scripts/match-run.txt
python3 tools/match_compare.py build/test/match-random.txt build/release-scripts/match-random.txt
# A whole run starts each test program once for a batch of its suites; a run narrowed by arguments
# keeps a test a suite, so that -R finds a suite by its name (see cmake/ZefTestSuites.cmake).
[ $# -gt 0 ] || export ZEF_TEST_BY_PROGRAM=1
# CTest starts the tests it knows to be long first, from its record of earlier runs. A fresh build
# has none: it gets the times of tests/test_costs.txt, so that no long test starts last and runs
# alone at the end. CTest keeps its own record from then on.
costs=build/test/Testing/Temporary/CTestCostData.txt
if [ ! -s "$costs" ]; then
  mkdir -p "$(dirname "$costs")"
  { awk '!/^#/ && NF == 2 { print $1, 1, $2 }' tests/test_costs.txt; echo ---; } >"$costs"
fi
# Two tests a core: a drive test spends most of its time waiting for the game's clock and takes
# under half a core (see DRIVE_FRAME_RATE in game_under_x.py).
tests_at_once=$((jobs * 2))
# Tests that drive input through X run on a virtual display; the rest do not mind it.
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ctest --preset test -j "$tests_at_once" "$@"
fi
exec ctest --preset test -j "$tests_at_once" "$@"
