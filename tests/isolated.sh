#!/bin/sh
# Runs one test program in user folders of its own below the test home ($1), so that
# tests running side by side never share settings, profiles or the single-instance lock.
base=$1
shift
dir=$(mktemp -d "$base/run.XXXXXXXX") || exit 1
mkdir -p "$dir/home" "$dir/config" "$dir/data" "$dir/runtime"
chmod 700 "$dir/runtime"
HOME=$dir/home XDG_CONFIG_HOME=$dir/config XDG_DATA_HOME=$dir/data XDG_RUNTIME_DIR=$dir/runtime "$@"
status=$?
rm -rf "$dir"
exit $status
