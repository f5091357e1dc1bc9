#!/usr/bin/env bash
# Builds everything and runs every test under Wine. Extra arguments go to ctest
# (for example: scripts/test.sh -R GuidText).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/build-and-serve.sh"
ctest --test-dir "$build" -j "$(nproc)" --output-on-failure --timeout 300 "$@"
