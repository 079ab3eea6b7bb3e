#!/usr/bin/env bash
# Seconds until the local services map lists nodes at hosts .12 and .250 of a private network
# (design bound: the first tick, and about 13 s, since 20 hosts are pinged a second): the
# namespace test of the map makes the namespaces, starts "tolvex /lsm" and two python3 nodes,
# and prints both figures. Needs root, iproute2 and curl.
# Usage: lsmdiscovery.sh <build folder>
set -euo pipefail
build=$1
TOLVEX_NET=loopback TOLVEX_PRINT=none TOLVEX_BACKEND=headless \
    "$build/tests/test_tools" --gtest_filter='ServicesMapNamespaces.*' | grep -E "listed host|OK|FAILED"
