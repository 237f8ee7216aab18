#!/bin/sh
# run-fuzzer.sh FUZZER SEEDS DICT SECONDS LONG_SECONDS ARTIFACTS
# Runs a libFuzzer target for a bounded time over a copy of its seed corpus,
# so that the inputs it finds do not pile up in the source tree. With
# RBU_TEST_LONG=1 it runs for LONG_SECONDS. A crashing input is kept in
# ARTIFACTS; add it to the seeds once the fault is fixed.
set -eu
fuzzer=$1 seeds=$2 dict=$3 seconds=$4 long_seconds=$5 artifacts=$6
[ "${RBU_TEST_LONG:-}" = 1 ] && seconds=$long_seconds

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/corpus" "$artifacts"
cp "$seeds"/* "$work/corpus/"

# Leaks are checked by libFuzzer itself, per input.
ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=1"
export ASAN_OPTIONS
"$fuzzer" -max_total_time="$seconds" -rss_limit_mb=512 -timeout=10 -max_len=4096 \
    -dict="$dict" -artifact_prefix="$artifacts/" -print_final_stats=1 "$work/corpus"
