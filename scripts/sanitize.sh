#!/usr/bin/env bash
# Builds the core, rbu-sim and the fuzzers with clang under AddressSanitizer
# and UndefinedBehaviorSanitizer (preset sanitize, build-sanitize/), then runs
# the core tests (label core: the core's tests, rbu-sim end to end and the
# random sessions) and the fuzzers for a bounded time (label fuzz; much longer
# with RBU_TEST_LONG=1). Any sanitizer report fails the run.
#   scripts/sanitize.sh            build, core tests, fuzzers
#   scripts/sanitize.sh --no-fuzz  build, core tests only
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

# The same settings as the sanitize test preset, for anything run by hand.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"

# The random sessions run ten times slower under the sanitizers: a quarter of
# the default build's seeds here, all of the long mode's.
[ "${RBU_TEST_LONG:-}" = 1 ] || export RBU_SESSION_SEEDS=50

# One run for both labels: a fuzzer keeps one core busy for its whole time,
# and the core tests take the other.
labels='^(core|fuzz)$'
[ "${1:-}" = "--no-fuzz" ] && labels='^core$'

"$root/scripts/configure.sh" sanitize
# Only the programs of those tests (each test is named after its program) and
# rbu-sim, which the random sessions replay through.
mapfile -t programs < <(ctest --preset sanitize -N --label-regex "$labels" | sed -n 's/^ *Test *#[0-9]*: //p')
cmake --build --preset sanitize --target rbu-sim "${programs[@]}"
ctest --preset sanitize -j2 --label-regex "$labels"
