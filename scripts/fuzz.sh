#!/usr/bin/env bash
# Builds the fuzz target of the model description reader with clang,
# libFuzzer and the address and undefined-behaviour sanitizers, and runs it
# for a bounded time over the example models as corpus.
#   FUZZ_SECONDS   run time in seconds (default 600)
#   FUZZ_JOBS      parallel fuzzing processes (default 1)
#   FUZZ_BUILD_DIR build folder (default build-fuzz)
# Exits non-zero when the fuzzer found a crash, a leak or a hang; the input
# that shows it is left in the build folder (crash-*, leak-*, timeout-*).
# Not part of scripts/test.sh: it runs for minutes.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
BUILD_DIR=${FUZZ_BUILD_DIR:-build-fuzz}
SECONDS_TO_RUN=${FUZZ_SECONDS:-600}
JOBS=${FUZZ_JOBS:-1}
CC=clang CXX=clang++ cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVX_BUILD_FUZZ=ON -DVX_BUILD_TESTS=OFF -DVX_BUILD_BENCH=OFF >/dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)" --target fuzz_modelfile
CORPUS="$BUILD_DIR/fuzz/corpus"
mkdir -p "$CORPUS"
for f in examples/*/input.dat; do
  [ -f "$f" ] && cp "$f" "$CORPUS/$(basename "$(dirname "$f")").dat"
done
cd "$BUILD_DIR/fuzz"
PARALLEL=()
# Several processes run in fork mode, which still ends non-zero on a finding.
[ "$JOBS" -gt 1 ] && PARALLEL=(-fork="$JOBS")
ASAN_OPTIONS=detect_leaks=1 ./fuzz_modelfile -max_total_time="$SECONDS_TO_RUN" -timeout=10 \
  -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1 "${PARALLEL[@]}" corpus
