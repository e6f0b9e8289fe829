#!/usr/bin/env bash
# Builds the fuzz target of the model description reader with clang,
# libFuzzer and the address and undefined-behaviour sanitizers, and runs it
# for a bounded time. The corpus starts from every example model's
# description and the cases found before (model/fuzz/seeds); inputs may grow
# to 64 KB. Each input is read, written, read
# again and written again: the two written texts must be the same.
#   FUZZ_SECONDS    run time in seconds (default 600)
#   FUZZ_JOBS       parallel fuzzing processes (default 1)
#   FUZZ_BUILD_DIR  build folder (default build-fuzz)
#   FUZZ_BUILD_JOBS parallel compile jobs (default: the number of processors)
# Exits non-zero when the fuzzer found a crash, a leak, a hang or a changed
# text; the input that shows it is left in the build folder (crash-*,
# leak-*, timeout-*). The last line gives executions, coverage and the
# largest input of the corpus.
# Not part of scripts/test.sh: it runs for minutes.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
BUILD_DIR=${FUZZ_BUILD_DIR:-build-fuzz}
SECONDS_TO_RUN=${FUZZ_SECONDS:-600}
JOBS=${FUZZ_JOBS:-1}
BUILD_JOBS=${FUZZ_BUILD_JOBS:-$(nproc)}
MAX_LEN=65536
CC=clang CXX=clang++ cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVX_BUILD_FUZZ=ON -DVX_BUILD_TESTS=OFF -DVX_BUILD_BENCH=OFF >/dev/null
cmake --build "$BUILD_DIR" -j "$BUILD_JOBS" --target fuzz_modelfile
CORPUS="$BUILD_DIR/fuzz/corpus"
mkdir -p "$CORPUS"
# Every example description, subsystems included, is a seed.
while IFS= read -r -d '' f; do
  seed="$(echo "${f#examples/}" | tr '/' '_')"
  cp "$f" "$CORPUS/$seed"
done < <(find examples -name input.dat -print0)
# So is every case the fuzzer found (the description tests read them too).
cp model/fuzz/seeds/* "$CORPUS/"
cd "$BUILD_DIR/fuzz"
PARALLEL=()
# Several processes run in fork mode, which still ends non-zero on a finding.
[ "$JOBS" -gt 1 ] && PARALLEL=(-fork="$JOBS")
LOG=fuzz.log
set +e
# -len_control=0: inputs may grow to the full length at once instead of
# creeping up from the seeds' sizes.
ASAN_OPTIONS=detect_leaks=1 ./fuzz_modelfile -max_total_time="$SECONDS_TO_RUN" -timeout=10 \
  -rss_limit_mb=2048 -max_len=$MAX_LEN -len_control=0 -print_final_stats=1 \
  "${PARALLEL[@]}" corpus 2>&1 | tee "$LOG"
STATUS=${PIPESTATUS[0]}
set -e
EXECS=$(grep -oE 'stat::number_of_executed_units: [0-9]+' "$LOG" | tail -1 | grep -oE '[0-9]+$' || true)
[ -n "$EXECS" ] || EXECS=$(grep -oE '^#[0-9]+' "$LOG" | tail -1 | tr -d '#' || true)
COV=$(grep -oE 'cov: [0-9]+' "$LOG" | tail -1 | grep -oE '[0-9]+' || true)
FT=$(grep -oE 'ft: [0-9]+' "$LOG" | tail -1 | grep -oE '[0-9]+' || true)
LARGEST=$(find corpus -type f -printf '%s\n' | sort -n | tail -1)
INPUTS=$(find corpus -type f | wc -l)
RESULT=clean
[ "$STATUS" -eq 0 ] || RESULT="FOUND A FAULT (exit $STATUS)"
echo "fuzz: ${EXECS:-0} executions, coverage ${COV:-0} points (${FT:-0} features), $INPUTS inputs, largest ${LARGEST:-0} bytes (limit $MAX_LEN): $RESULT"
exit "$STATUS"
