#!/usr/bin/env bash
# Renders the windows of the programs into build/screens/*.png, headless, for
# looking at them: the windows that scripts/screens.list names, one run of a
# test program per line (Qt's offscreen platform, or a virtual X server for
# the GL views). Each picture is checked as it is taken: its texts fit and
# speak the table's language (foundation/ui/tests/ScreenShots.h); a fault
# fails the run and is printed. Later windows add their lines to the list.
# The pictures show the shipped language tables, the Russian ones (the
# build copies lang/vx.rsc and lang/GraphRes.rsc beside the programs), in the
# language of the windows' own captions, with Qt's own texts in it too.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
OUT="$PWD/$BUILD_DIR/screens"
LIST=scripts/screens.list
mkdir -p "$OUT"
# The test programs of the list, and the programs some of them start.
mapfile -t PROGRAMS < <(grep -v '^\s*\(#\|$\)' "$LIST" | awk '{print $1}' | sort -u)
ninja -C "$BUILD_DIR" "${PROGRAMS[@]}" vxinput vxsimul vxexport >/dev/null
# Settings go to a throw-away folder, never the user's.
export XDG_CONFIG_HOME=$(mktemp -d)
trap 'rm -rf "$XDG_CONFIG_HOME"' EXIT
export LIBGL_ALWAYS_SOFTWARE=1 VX_INSTALL_ROOT="$PWD/$BUILD_DIR" VX_SCREENS_DIR="$OUT"
failed=0
while read -r program display filter; do
  case "$program" in '' | \#*) continue ;; esac
  log=$(mktemp)
  if [ "$display" = gl ]; then
    run=(env QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24")
  else
    run=(env QT_QPA_PLATFORM=offscreen)
  fi
  if ! "${run[@]}" "$BUILD_DIR/tests/$program" --gtest_filter="$filter" >"$log" 2>&1; then
    echo "== $program $filter"
    grep -E '^\[  FAILED|Failure|^  (label|button|group|tab|column|combo|status|window|menu|field|item) ' "$log" ||
      tail -20 "$log"
    failed=1
  fi
  rm -f "$log"
done <"$LIST"
# Every picture written.
ls "$OUT"/*.png
exit $failed
