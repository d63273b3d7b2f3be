# The C++ sources whose layout .clang-format governs, and the pinned formatter: sourced by
# tools/format.sh and tools/check_format.sh.
#
# Debian's clang-format 14: another version lays the same source out differently, so the check
# and the formatting pass use exactly this one (tools/deps.sh installs it).
ZEF_CLANG_FORMAT=${ZEF_CLANG_FORMAT:-clang-format-14}
ZEF_FORMAT_DIRS=(engine code tests bench tools)

# Prints the sources under root, NUL-separated: the tracked ones in a git checkout, else every one.
zef_format_files() {
  local root=$1
  if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1 \
      && [ "$(git -C "$root" rev-parse --show-toplevel)" = "$(cd "$root" && pwd -P)" ]; then
    local patterns=()
    for dir in "${ZEF_FORMAT_DIRS[@]}"; do patterns+=("$dir/*.h" "$dir/*.cpp"); done
    git -C "$root" ls-files -z -- "${patterns[@]}"
  else
    (cd "$root" && find "${ZEF_FORMAT_DIRS[@]}" -type f \( -name '*.h' -o -name '*.cpp' \) -print0 2>/dev/null) || true
  fi
}

zef_require_formatter() {
  if ! command -v "$ZEF_CLANG_FORMAT" >/dev/null 2>&1; then
    echo "$ZEF_CLANG_FORMAT is missing: tools/deps.sh installs it" >&2
    exit 2
  fi
  if ! "$ZEF_CLANG_FORMAT" --version | grep -q "version 14\."; then
    echo "$ZEF_CLANG_FORMAT is not clang-format 14: $("$ZEF_CLANG_FORMAT" --version)" >&2
    exit 2
  fi
}
