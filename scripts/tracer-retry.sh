#!/usr/bin/env bash
# Runs a test command; when it failed only because LeakSanitizer's tracer
# crashed by itself while it stopped the threads the X display and the GL
# renderer leave ("Tracer caught signal" after the tests passed), runs it
# once more. Every other failure, and a report the second run makes, stands.
out=$(mktemp)
"$@" 2>&1 | tee "$out"
rc=${PIPESTATUS[0]}
if [ "$rc" -ne 0 ] && grep -q 'Tracer caught signal' "$out" &&
  ! grep -q -E '^\[  FAILED  \]|ERROR: (AddressSanitizer|LeakSanitizer: detected)|runtime error:' "$out"; then
  echo "== the leak checker's tracer crashed after the tests passed: run again"
  "$@"
  rc=$?
fi
rm -f "$out"
exit "$rc"
