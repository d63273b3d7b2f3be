#!/usr/bin/env bash
# Builds the release configuration and its data, and starts the game with the data built from Data/.
# Arguments go to the game, for example: ./run.sh /W:1024 /H:768
set -euo pipefail
cd "$(dirname "$0")"
root=$(pwd)

tools/deps.sh

export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1

cmake --preset release >/dev/null
cmake --build --preset release --target brantle

# The game runs in the build folder, whose "Data" is the data folder the build made from Data/.
game="$root/build/release/code/brantle/flow/brantle"
cd "$root/build/release"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: running on a virtual X display (xvfb-run)."
  exec xvfb-run -a "$game" "$@"
fi
exec "$game" "$@"
