#!/usr/bin/env bash
# Builds the whole suite once more with the address and undefined-behaviour
# sanitizers, in its own build folder, and runs every test under them. Any
# report ends the test that made it with a failure. The only reports let
# through are allocations that system libraries keep until program exit
# (scripts/lsan.supp), which are not ours to mend.
# Line tables (-g1) are all the reports need for their stack traces.
# Uses the packages that scripts/test.sh installs.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${ASAN_BUILD_DIR:-build-asan}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVX_SANITIZE=ON \
  -DVX_BUILD_BENCH=OFF -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1 >/dev/null
cmake --build "$BUILD_DIR" -j "${ASAN_BUILD_JOBS:-$(nproc)}"
export LIBGL_ALWAYS_SOFTWARE=1
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:halt_on_error=1:detect_stack_use_after_return=0
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export XDG_CONFIG_HOME=$(mktemp -d)
trap 'rm -rf "$XDG_CONFIG_HOME"' EXIT
# LeakSanitizer's tracer now and then crashes by itself while it stops the
# threads Mesa's software renderer leaves behind ("Tracer caught signal 11"
# after the test passed); a test that fails is therefore run once more, and a
# report it makes again still fails the run.
xvfb-run -a -s "-screen 0 1280x1024x24" \
  ctest --test-dir "$BUILD_DIR" --output-on-failure --repeat until-pass:2 \
  -j "${ASAN_TEST_JOBS:-$(nproc)}"
./scripts/count-tests.sh "$BUILD_DIR"
