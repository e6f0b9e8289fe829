#!/usr/bin/env bash
# A program whose language table is missing ends with an error code, and in a
# batch run it does so without waiting for anybody.
set -u
prog=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir -p "$dir/bin"
cp "$prog" "$dir/bin/"
out=$(QT_QPA_PLATFORM=offscreen timeout 20 "$dir/bin/$(basename "$prog")" "$dir/model" /b 2>&1)
rc=$?
[ $rc -eq 1 ] || { echo "exit code $rc, expected 1"; exit 1; }
grep -q "vx.rsc not found" <<<"$out" || { echo "message missing: $out"; exit 1; }
echo "ok"
