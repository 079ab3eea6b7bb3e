#!/usr/bin/env bash
# Seconds until instances on a private network know the map node (design bound 15 s) and one
# instance's shared printers file lists another's virtual printer (31 s): the namespace test of
# the LAN tools service makes the namespaces, starts the instances and a python3 node, and
# prints both figures. Needs root and iproute2.
# Usage: landiscovery.sh <build folder>
set -euo pipefail
build=$1
TOLVEX_NET=loopback TOLVEX_PRINT=none TOLVEX_BACKEND=headless \
    "$build/tests/test_net" --gtest_filter='LanNamespaces.*' | grep -E "namespaces|node known|OK|FAILED"
