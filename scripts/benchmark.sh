#!/usr/bin/env bash
# Builds everything and runs the benchmarks under Wine:
#   scripts/benchmark.sh [runs] [N...]            both; the arguments go to the first
#   scripts/benchmark.sh initialize [runs] [N...] module Initialize against a bare loop over
#                                                 the same fake endpoints (defaults: 7 runs,
#                                                 N = 1 16 64 256)
#   scripts/benchmark.sh unload [runs]            FreeLibrary of the shipped library in each
#                                                 state of its module (default: 5 runs)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/build-and-serve.sh"
which=both
case "${1:-}" in
    initialize|unload) which=$1; shift ;;
esac
if [ "$which" != unload ]; then
    "$root/scripts/wine-run.sh" "$build/benchmarks/initialize/initialize_benchmark.exe" "$@"
fi
if [ "$which" = unload ]; then
    "$root/scripts/wine-run.sh" "$build/benchmarks/unload_benchmark.exe" "$@"
elif [ "$which" = both ]; then
    echo
    "$root/scripts/wine-run.sh" "$build/benchmarks/unload_benchmark.exe"
fi
