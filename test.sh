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

cmake --preset test >/dev/null
cmake --build --preset test

jobs=$(nproc 2>/dev/null || echo 2)
# Tests that drive input through X run on a virtual display; the rest do not mind it.
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" ctest --preset test -j "$jobs" "$@"
fi
exec ctest --preset test -j "$jobs" "$@"
