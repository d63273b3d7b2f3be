#!/usr/bin/env bash
# Fails (exit 1) when a C++ source differs from what Debian's clang-format 14 makes of it with
# the repository's .clang-format, and names each such file; tools/format.sh mends them.
#
# Usage: check_format.sh [ROOT]   (ROOT defaults to this repository: its tracked sources under
#                                 engine/, code/, tests/, bench/ and tools/)
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
root=${1:-$repo}
source "$repo/tools/format_files.sh"
zef_require_formatter
cd "$root"
# One line per file that would change (the first difference in it).
jobs=$(nproc 2>/dev/null || echo 2)
report=$(zef_format_files "$root" \
  | xargs -0 -r -n 64 -P "$jobs" "$ZEF_CLANG_FORMAT" --dry-run --Werror --ferror-limit=1 \
      --style="file:$repo/.clang-format" 2>&1 \
  | grep -E '^[^ :]+:[0-9]+:[0-9]+: error: code should be clang-formatted' || true)
if [ -n "$report" ]; then
  files=$(echo "$report" | sed -E 's/^([^:]+):([0-9]+):[0-9]+: error: .*/\1 \2/' | sort -k1,1 -k2,2n \
    | awk '!seen[$1]++ { print $1 ":" $2 ": differs from what clang-format 14 makes of it" }')
  echo "$files"
  echo "$(echo "$files" | wc -l) file(s) are not formatted: run tools/format.sh"
  exit 1
fi
echo "format: every source is laid out as clang-format 14 makes it"
