#!/usr/bin/env bash
# Plays the built-in demo headless: boot, the menus, then host a game. It plays on a throw-away
# preference file, so the user's own (names, settings, the last game's hand-off) stays as it was.
# Usage: scripts/demo.sh [GARUPA] [extra garupa options]
set -euo pipefail
cd "$(dirname "$0")/.."
garupa=./build/garupa
if [ $# -gt 0 ] && [ "${1#-}" = "$1" ]; then
  garupa="$1"
  shift
fi
prefs_dir="$(mktemp -d)"
trap 'rm -rf "$prefs_dir"' EXIT
"$garupa" --headless --script content/scripts/demo.txt --prefs "$prefs_dir/prefs.json" "$@"
