#!/usr/bin/env bash
# The code's habits, checked: every C++ file as clang-format writes it, and
# clang-tidy's checks (.clang-tidy) clean on every source file the build
# compiles. Needs a configured build (compile_commands.json in build/).
#   scripts/check-style.sh           both checks
#   scripts/check-style.sh --format  the format check alone (seconds)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

check_format() {
  local files
  mapfile -t files < <(git ls-files '*.cpp' '*.h')
  if ! clang-format --dry-run --Werror "${files[@]}"; then
    echo "Some files are not as clang-format writes them; run:" >&2
    echo "  git ls-files '*.cpp' '*.h' | xargs clang-format -i" >&2
    return 1
  fi
  echo "format: ${#files[@]} files as clang-format writes them"
}

check_tidy() {
  local build="$root/build"
  [ -f "$build/compile_commands.json" ] || { echo "No $build/compile_commands.json: build first." >&2; return 1; }
  # Our own sources only: not the code that moc and rcc generate into the
  # build tree.
  local ours
  ours="^$(printf '%s' "$root" | sed 's/[][\.*^$+?(){}|]/\\&/g')/(src|tests|tools|bench)/.*\.cpp$"
  # The build's commands, without its precompiled header: GCC's, which clang
  # cannot read. clang-tidy then parses every header itself, as the build
  # does without one (RBU_PCH=OFF).
  local db log
  db=$(mktemp -d)
  log=$(mktemp)
  sed -E 's# -include [^ "]*/cmake_pch\.hxx##g; s# -Winvalid-pch##g' \
    "$build/compile_commands.json" >"$db/compile_commands.json"
  local status=0
  run-clang-tidy -p "$db" -j "${RBU_TIDY_JOBS:-2}" -quiet "$ours" >"$log" 2>&1 || status=$?
  rm -rf "$db"
  if [ "$status" -ne 0 ]; then
    grep -E 'warning:|error:' -A3 "$log" >&2 || cat "$log" >&2
    rm -f "$log"
    echo "clang-tidy found the problems above." >&2
    return 1
  fi
  echo "tidy: $(grep -c '^clang-tidy' "$log") files clean"
  rm -f "$log"
}

check_format
[ "${1:-}" = "--format" ] || check_tidy
