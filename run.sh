#!/usr/bin/env bash
# Sets up, builds (Release with debug info) and starts the game.
# Without a display the built-in demo runs headless and prints its log (scripts/demo.sh).
set -euo pipefail
cd "$(dirname "$0")"
./scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target garupa
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec ./scripts/demo.sh ./build/garupa "$@"  # on a throw-away preference file
fi
exec ./build/garupa "$@"
