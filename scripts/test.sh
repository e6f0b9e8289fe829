#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test.
#   scripts/test.sh             the normal build (build/) and every test
#   scripts/test.sh --sanitize  the build with the address and undefined-
#                               behaviour sanitizers (build-asan/) and every
#                               test under them; this is what CI runs
# GUI tests use Qt's offscreen platform; GL tests need an X server, so the
# whole run happens under xvfb-run.
set -euo pipefail
cd "$(dirname "$0")/.."
SANITIZE=0
for a in "$@"; do
  case "$a" in
    --sanitize) SANITIZE=1 ;;
    *) echo "usage: $0 [--sanitize]" >&2; exit 2 ;;
  esac
done
./scripts/install-deps.sh
# A build that fails for want of room says so at once in the log.
df -h . "${TMPDIR:-/tmp}" || true
./scripts/check-format.sh
# CI builds carry line tables only: enough for backtraces and the sanitizers'
# reports, far cheaper to compile and link than full debug information. The
# benchmarks are no tests: CI leaves them out of its build.
FLAGS=()
if [ -n "${CI:-}" ]; then
  FLAGS=(-DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1 -DVX_BUILD_BENCH=OFF)
fi
if [ "$SANITIZE" = 1 ]; then
  BUILD_DIR=${ASAN_BUILD_DIR:-build-asan}
  # Line tables are all the sanitizers' stack traces need; the benchmarks
  # are not built under them. A compiler warning fails this build: the code
  # builds without warnings and stays so.
  FLAGS=(-DVX_SANITIZE=ON -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1 -DVX_BUILD_BENCH=OFF
         -DCMAKE_COMPILE_WARNING_AS_ERROR=ON)
  # Any report ends the test that made it with a failure. The only reports
  # let through are allocations that system libraries keep until program
  # exit (scripts/lsan.supp), which are not ours to mend.
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:halt_on_error=1:detect_stack_use_after_return=0
  export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
else
  BUILD_DIR=${BUILD_DIR:-build}
fi
# A fresh machine's compiler cache is empty: passing every batch through
# ccache there only adds its preprocessing and storing.
if [ -n "${CI:-}" ] && command -v ccache >/dev/null; then
  if [ "$(ccache --print-stats 2>/dev/null | awk '$1 == "files_in_cache" {print $2}')" = 0 ]; then
    FLAGS+=(-DVX_CCACHE=OFF)
  else
    FLAGS+=(-DVX_CCACHE=ON)
  fi
fi
BUILD_DIR="$BUILD_DIR" ./scripts/build.sh "${FLAGS[@]}"
# CTest starts the longest tests first when it knows their times: a fresh
# tree takes those of a recent run, so that no long test starts last and
# runs alone at the end while the other core waits. CTest keeps them up to
# date from then on; a test it does not know starts after the known ones.
mkdir -p "$BUILD_DIR/Testing/Temporary"
[ -f "$BUILD_DIR/Testing/Temporary/CTestCostData.txt" ] ||
  cp scripts/ctest-costs.txt "$BUILD_DIR/Testing/Temporary/CTestCostData.txt"
export LIBGL_ALWAYS_SOFTWARE=1
# The software renderer draws on the thread that asks: no pool of render
# threads left behind for LeakSanitizer's tracer to stop at the end of every
# GL test (see below). The tests' windows are small; their pictures are the
# same.
export LP_NUM_THREADS=0
# Settings of the programs go to a throw-away folder, never the user's; so
# do the temporary files of the tests and the programs they start, so that
# nothing a killed or crashed test left behind outlives the run.
export XDG_CONFIG_HOME=$(mktemp -d)
TEST_TMP=$(mktemp -d)
trap 'rm -rf "$XDG_CONFIG_HOME" "$TEST_TMP"' EXIT
export TMPDIR=$TEST_TMP
# A test that fails gets a second attempt; a test that fails twice fails the
# run. Now and then the X server resets a new client's connection before its
# setup reply while many test processes start at once, and Qt then cannot open
# the display; under the sanitizers, LeakSanitizer's tracer now and then
# crashes by itself while it stops the threads Mesa's software renderer leaves
# behind ("Tracer caught signal 11" after the test passed; the tests that
# draw on an X display, where it comes most, run once more at once for it
# alone: scripts/tracer-retry.sh). A report that a test makes again still
# fails the run.
# One test more than there are cores: the end-to-end tests spend part of their
# time waiting for the programs and compilers they start.
xvfb-run -a -s "-screen 0 1280x1024x24" \
  ctest --test-dir "$BUILD_DIR" --output-on-failure --repeat until-pass:2 \
  -j "${TEST_JOBS:-$(( $(nproc) + 1 ))}"
./scripts/count-tests.sh "$BUILD_DIR"
