#!/usr/bin/env bash
# The code's habits, checked: every C++ file as clang-format writes it, and
# clang-tidy's checks (.clang-tidy) clean on every source file the build
# compiles. Needs a configured build (compile_commands.json in build/).
#   scripts/check-style.sh           both checks
#   scripts/check-style.sh --format  the format check alone (seconds)
# clang-tidy takes most of ./test's time, so a file it found clean is not
# checked again while nothing it depends on changes: the clang-tidy version,
# the .clang-tidy files, the compile command and every file the source includes
# (scripts/tidy_inputs.py). Those verdicts are kept in
# ${XDG_CACHE_HOME:-~/.cache}/rbu-console/clang-tidy, shared by every clone
# on the machine; RBU_TIDY_CACHE names another folder, or none when empty.
set -euo pipefail
# clang-tidy 22 leaves the syntax trees of system headers (Qt's) alone, where
# 14, Debian 12's default, walks them for every file: half the time.
# RBU_CLANG_TIDY names another clang-tidy on the PATH, with run-NAME beside it.
tidy=${RBU_CLANG_TIDY:-clang-tidy-22}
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
  local cache
  if [ -n "${RBU_TIDY_CACHE+set}" ]; then
    cache=$RBU_TIDY_CACHE
  elif [ -n "${XDG_CACHE_HOME:-}${HOME:-}" ]; then
    cache=${XDG_CACHE_HOME:-$HOME/.cache}/rbu-console/clang-tidy
  else
    cache=$build/tidy-cache
  fi
  local digests="$db/digests"
  python3 "$root/scripts/tidy_inputs.py" "$root" "$db/compile_commands.json" "$ours" "$tidy" >"$digests"
  # The files with any compile command whose inputs clang-tidy has not yet
  # found clean.
  local -A todo=()
  local digest file
  while read -r digest file; do
    [ -n "$cache" ] && [ -e "$cache/$digest" ] || todo[$file]=1
  done <"$digests"
  local total
  total=$(cut -d' ' -f2- "$digests" | sort -u | wc -l)
  if [ "${#todo[@]}" -eq 0 ]; then
    rm -rf "$db" "$log"
    echo "tidy: $total files clean (each unchanged since clang-tidy last found it clean)"
    return 0
  fi
  local files
  files="^($(printf '%s\n' "${!todo[@]}" | sed 's/[][\.*^$+?(){}|]/\\&/g' | paste -sd'|'))$"
  local status=0
  "run-$tidy" -clang-tidy-binary "$(command -v "$tidy")" -p "$db" -j "${RBU_TIDY_JOBS:-2}" -quiet "$files" >"$log" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    rm -rf "$db"
    grep -E 'warning:|error:' -A3 "$log" >&2 || cat "$log" >&2
    rm -f "$log"
    echo "clang-tidy found the problems above." >&2
    return 1
  fi
  # Kept when the folder can be written; the check's verdict stands either way.
  if [ -n "$cache" ] && mkdir -p "$cache" 2>/dev/null; then
    while read -r digest file; do : >"$cache/$digest" || break; done <"$digests" 2>/dev/null
  fi
  if [ "${#todo[@]}" -lt "$total" ]; then
    echo "tidy: $total files clean (${#todo[@]} checked now, the other files unchanged since clang-tidy last found them clean)"
  else
    echo "tidy: $total files clean"
  fi
  rm -rf "$db" "$log"
}

check_format
[ "${1:-}" = "--format" ] || check_tidy
