#!/usr/bin/env bash
# The layer check over small trees of its own: which includes it refuses, names or lets pass.
set -uo pipefail
check=$(cd "$(dirname "$0")/../../scripts" && pwd)/layercheck
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# Runs the check over a tree of "file|include" lines with the allowed lines; expects its exit
# status and a text in its output.
run() {
    local name=$1 status=$2 expect=$3 allowed=$4
    shift 4
    local tree="$work/$name"
    mkdir -p "$tree/scripts"
    cp "$check" "$tree/scripts/layercheck"
    printf '%s\n' "# allowed" "$allowed" >"$tree/scripts/layers-allowed"
    for entry in "$@"; do
        mkdir -p "$tree/$(dirname "${entry%%|*}")"
        echo "#include ${entry#*|}" >>"$tree/${entry%%|*}"
    done
    local output actual
    output=$("$tree/scripts/layercheck" 2>&1)
    actual=$?
    if [[ $actual -ne $status || "$output" != *"$expect"* ]]; then
        echo "FAIL $name: status $actual (wanted $status), output:"
        echo "$output"
        failures=$((failures + 1))
    fi
}

# A header of a higher layer is refused and named.
run upward 1 "core/a.cpp: toolkit/x.h" "" 'core/a.cpp|"toolkit/x.h"' 'core/a.h|"core/b.h"'
# Downward, within one layer and between two folders that share one: nothing to say.
run downward 0 "0 includes run up" "" 'toolkit/a.cpp|"core/x.h"' 'audio/b.cpp|"net/y.h"' 'shell/c.cpp|"tools/z.h"'
# The composition root includes everything.
run top 0 "0 includes run up" "" 'program/main.cpp|"shell/x.h"'
# An allowed one passes and is listed; system headers and headers of no folder do not count.
run allowed 0 "imaging/a.cpp: audio/x.h" "imaging/a.cpp: audio/x.h" 'imaging/a.cpp|"audio/x.h"' \
    'imaging/b.cpp|<toolkit/x.h>' 'imaging/c.cpp|"gtest/gtest.h"'
# An allowed line nothing includes any more is reported for removal.
run gone 0 "remove from scripts/layers-allowed" "core/a.cpp: net/x.h" 'core/b.cpp|"core/x.h"'

exit $((failures > 0))
