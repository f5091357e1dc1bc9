#!/usr/bin/env bash
# Builds everything and runs the module-initialisation benchmark under Wine: module
# Initialize against a bare loop over the same fake endpoints. Arguments go to the
# program: [runs] [N...] (defaults: 7 runs, N = 1 16 64 256).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/build-and-serve.sh"
"$root/scripts/wine-run.sh" "$build/benchmarks/initialize/initialize_benchmark.exe" "$@"
