# What the program test scripts share; sourced after prog is set.

# A scratch folder, removed at exit, that also holds the programs' settings.
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
export XDG_CONFIG_HOME="$dir/config"

# copy_model <folder> <copy>: the model without its run configuration, which
# may open an animation window that needs OpenGL; the offscreen platform of
# these runs has none.
copy_model() {
  cp -r "$1" "$2"
  rm -f "$2/last.icf"
}

# table_text <N>: the longest piece of text N of the language table beside
# the program between its arguments: the logs speak the shipped table's
# language.
table_text() {
  sed -n "s/^$1=//p" "$(dirname "$prog")/vx.rsc" | tr -d '\r' |
    awk -F'%s' '{ m = $1; for (i = 2; i <= NF; i++) if (length($i) > length(m)) m = $i; print m }'
}
