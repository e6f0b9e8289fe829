#!/usr/bin/env bash
# Installs, builds and runs the main job of Tarnex. What the job makes (the
# model folder with its library, recording and recorded variables, the graph
# picture and the video) stays in demo-output/ of the checkout, which git
# ignores; the last lines name those files.
# DEMO_NO_BUILD=1 runs the job on the build that is there (BUILD_DIR);
# DEMO_OUTPUT names another folder for the files.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${DEMO_NO_BUILD:-0}" != 1 ]; then
  ./scripts/install-deps.sh
  ./scripts/build.sh
fi
BUILD_DIR=${BUILD_DIR:-build}
export QT_QPA_PLATFORM=offscreen
"$BUILD_DIR/bin/vxsimul" --version
"$BUILD_DIR/bin/vxinput" --version
# Reads example models and prints what they hold.
for model in examples/pendulum examples/fourbar examples/with_subsystem examples/all_families; do
  echo "== $model"
  "$BUILD_DIR/bin/vxmodelinfo" "$model"
done
# The main job: the pendulum's equations synthesised and built by VxInput
# (C++), then 5 s of its motion by VxSimul in batch (the settings of the
# example's last.icf), recorded to pend.xva, with the variables of pend.var
# recorded beside it (pend.tgr, pend.sgr).
OUT=${DEMO_OUTPUT:-demo-output}
mkdir -p "$OUT"
OUT=$(cd "$OUT" && pwd)
MODEL="$OUT/pendulum"
# Only what an earlier demo made here is replaced.
rm -rf "$MODEL" "$OUT/pend.png" "$OUT/pend.avi" "$OUT/vxinput.log" "$OUT/vxsimul.log"
mkdir -p "$MODEL"
cp examples/pendulum/input.dat examples/pendulum/pend.var examples/pendulum/last.icf "$MODEL/"
echo "== vxinput: synthesis and build of examples/pendulum"
"$BUILD_DIR/bin/vxinput" "$MODEL" /G /C /L1 "/F$OUT/vxinput.log" || {
  cat "$OUT/vxinput.log"
  exit 1
}
echo "== vxsimul: 5 s in batch"
"$BUILD_DIR/bin/vxsimul" "$MODEL" /B /Vpend.var /Xpend "/F$OUT/vxsimul.log" || {
  cat "$OUT/vxsimul.log"
  exit 1
}
# The recording: "xva." then t, q, v, a per output point as 4-byte floats.
echo "== pend.xva, every 0.5 s:   t   q (rad)   v (rad/s)   a (rad/s^2)"
od -A n -v -t f4 -j 4 -w16 "$MODEL/pend.xva" | awk 'NR % 50 == 1'
# The recorded variables against time in a graph window, its list naming
# the curves.
echo "== vxexport: pend.tgr as a graph"
"$BUILD_DIR/bin/vxexport" "$MODEL" /Gpend.tgr "/P$OUT/pend.png"
# The swing as a video: the recording replayed into an animation window
# with the view of the model's last.icf (OpenGL needs an X server: a
# virtual one) and written as an MJPEG .avi, its frame count and size read
# back from the file.
echo "== vxexport: pend.xva as a video"
QT_QPA_PLATFORM=xcb xvfb-run -a "$BUILD_DIR/bin/vxexport" "$MODEL" \
  "/A$MODEL/pend.xva" "/V$OUT/pend.avi"
echo "== The demo's files, kept in $OUT"
echo "model folder:  $MODEL"
echo "recording:     $MODEL/pend.xva"
echo "variables:     $MODEL/pend.tgr  $MODEL/pend.sgr"
echo "graph:         $OUT/pend.png"
echo "video:         $OUT/pend.avi"
