#!/usr/bin/env bash
# Formats every tracked C++ source of engine/, code/, tests/, bench/ and tools/ in place with
# Debian's clang-format 14 and the repository's .clang-format. Run it from anywhere; re-run it
# after merging branches, then commit the result on its own.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
source "$repo/tools/format_files.sh"
zef_require_formatter
cd "$repo"
zef_format_files "$repo" | xargs -0 -r -n 64 -P "$(nproc 2>/dev/null || echo 2)" "$ZEF_CLANG_FORMAT" -i --style="file:$repo/.clang-format"
