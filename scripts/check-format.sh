#!/usr/bin/env bash
# Fails when a C++ file of the tree differs from what clang-format makes of it
# (the style is in .clang-format). With --fix, formats the files in place.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h' '*.hpp')
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
clang-format --dry-run --Werror "${files[@]}"
