#!/usr/bin/env bash
# Sets up, builds and runs every test. --sanitize: Debug build with ASan + UBSan in build-asan/.
# Extra arguments go to ctest (for example -L physics).
set -euo pipefail
cd "$(dirname "$0")"
./scripts/deps.sh
dir=build
cfg=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
if [ "${1:-}" = "--sanitize" ]; then
  shift
  dir=build-asan
  cfg=(-DCMAKE_BUILD_TYPE=Debug -DGARUPA_SANITIZE=ON)
fi
cmake -S . -B "$dir" "${cfg[@]}" >/dev/null
cmake --build "$dir" -j"$(nproc)"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$dir" --output-on-failure -j"$(nproc)" --timeout 300 "$@"
