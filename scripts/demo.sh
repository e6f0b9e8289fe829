#!/usr/bin/env bash
# Installs, builds and runs the main job of Tarnex.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/build.sh
BUILD_DIR=${BUILD_DIR:-build}
export QT_QPA_PLATFORM=offscreen
"$BUILD_DIR/bin/vxsimul" --version
"$BUILD_DIR/bin/vxinput" --version
# Reads example models and prints what they hold.
for model in examples/pendulum examples/fourbar examples/with_subsystem examples/all_families; do
  echo "== $model"
  "$BUILD_DIR/bin/vxmodelinfo" "$model"
done
