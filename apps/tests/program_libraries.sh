#!/usr/bin/env bash
# vxsimul <model> /B runs without loading any window library (the Qt GUI
# and widget libraries, OpenGL, X, fonts, Qt's platform plug-ins): its start
# stays cheap. Any other start becomes the window program in the same
# process, which loads them and keeps its main window open.
#   program_libraries.sh <vxsimul> <model folder>
set -u
prog=$1
model=$2
. "$(dirname "$0")/program_test.sh"
copy_model "$model" "$dir/m"
window='libQt6(Gui|Widgets|OpenGL|OpenGLWidgets|Charts|PrintSupport)\.so|lib(GL|GLU|EGL|GLX|X11|xcb|fontconfig)\.so|/platforms/'
# loaded <name>: the libraries the dynamic loader initialised in the run <name>
loaded() { grep -h 'calling init:' "$dir/$1".* | sed 's/.*calling init: //' | sort -u; }

LD_DEBUG=libs LD_DEBUG_OUTPUT="$dir/batch" QT_QPA_PLATFORM=offscreen timeout 60 \
  "$prog" "$dir/m" /b /f"$dir/batch.log" >/dev/null 2>&1
rc=$?
[ $rc -eq 0 ] || { echo "batch run: exit code $rc"; cat "$dir/batch.log" 2>/dev/null; exit 1; }
if loaded batch | grep -E "$window"; then
  echo "the batch run loaded the window libraries above"
  exit 1
fi
loaded batch | grep -q 'libQt6Core\.so' || { echo "batch run: no loader record"; exit 1; }

LD_DEBUG=libs LD_DEBUG_OUTPUT="$dir/window" QT_QPA_PLATFORM=offscreen timeout 5 \
  "$prog" "$dir/m" >/dev/null 2>&1
rc=$?
[ $rc -eq 124 ] || { echo "window start: ended by itself with $rc"; exit 1; }
loaded window | grep -q 'libQt6Widgets\.so' || { echo "window start: no window program"; exit 1; }
echo "ok"
