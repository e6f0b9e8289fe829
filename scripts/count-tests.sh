#!/usr/bin/env bash
# Prints how many GoogleTest tests the last CTest run of a build folder ran
# and passed: CTest counts the shards of the test programs, this counts the
# tests inside them.
set -euo pipefail
log="${1:-build}/Testing/Temporary/LastTest.log"
[ -f "$log" ] || exit 0
awk '/^\[==========\] [0-9]+ tests? from .* ran\./ { ran += $2 }
     /^\[  PASSED  \] [0-9]+ tests?\./ { passed += $4 }
     END { printf "GoogleTest: %d tests ran, %d passed\n", ran, passed }' "$log"
