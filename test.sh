#!/usr/bin/env bash
# Sets up, builds and runs every test. --sanitize: Debug build with ASan + UBSan in build-asan/.
# Extra arguments go to ctest (for example -L physics). Without a display of its own, the tests
# that need one (label "display") run under xvfb-run. CI=true makes a test that cannot run fail.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/deps.sh
dir=build
cfg=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
sanitize=0
if [ "${1:-}" = "--sanitize" ]; then
  shift
  dir=build-asan
  cfg=(-DCMAKE_BUILD_TYPE=Debug -DGARUPA_SANITIZE=ON)
  sanitize=1
fi
cmake -S . -B "$dir" "${cfg[@]}" >/dev/null
# Many sanitizer links at once can run out of memory (the kernel kills a linker): what is left
# is then built two jobs at a time. A real build error fails both.
cmake --build "$dir" -j"$(nproc)" || cmake --build "$dir" -j2
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
run=(ctest --test-dir "$dir" --output-on-failure -j"$(nproc)" --timeout 300)
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "${run[@]}" "$@"
fi
status=0
"${run[@]}" -LE '^display$' "$@" || status=$?
# Mesa's software GL driver keeps allocations past exit that leak checking cannot attribute.
display_env=(SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1 LSAN_OPTIONS=suppressions="$PWD/tests/e2e/lsan.supp")
[ "$sanitize" = 1 ] && display_env+=(ASAN_OPTIONS=detect_leaks=0:abort_on_error=1)
env "${display_env[@]}" xvfb-run -a -s "-screen 0 1280x720x24" "${run[@]}" -L '^display$' "$@" || status=$?
exit "$status"
