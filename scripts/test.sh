#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test.
# GUI tests use Qt's offscreen platform; GL tests need an X server, so the
# whole run happens under xvfb-run.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/check-format.sh
# CI builds carry line tables only: enough for backtraces, far cheaper to
# compile and link than full debug information. The benchmarks are no tests:
# CI leaves them out of its build.
if [ -n "${CI:-}" ]; then
  ./scripts/build.sh -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1 -DVX_BUILD_BENCH=OFF
else
  ./scripts/build.sh
fi
BUILD_DIR=${BUILD_DIR:-build}
export LIBGL_ALWAYS_SOFTWARE=1
# Settings of the programs go to a throw-away folder, never the user's.
export XDG_CONFIG_HOME=$(mktemp -d)
trap 'rm -rf "$XDG_CONFIG_HOME"' EXIT
# Now and then the X server resets a new client's connection before its
# setup reply while many test processes start at once; Qt then cannot open
# the display and the test aborts before it ran. A failing test gets a
# second attempt; a test that fails twice fails the run.
xvfb-run -a -s "-screen 0 1280x1024x24" \
  ctest --test-dir "$BUILD_DIR" --output-on-failure --repeat until-pass:2 -j "$(nproc)"
./scripts/count-tests.sh "$BUILD_DIR"
