#!/usr/bin/env bash
# The whole suite under the address and undefined-behaviour sanitizers, in
# build-asan/ (ASAN_BUILD_DIR): the same as scripts/test.sh --sanitize.
exec "$(dirname "$0")/test.sh" --sanitize
