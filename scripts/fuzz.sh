#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, instrumented libraries, ASan + UBSan) in build-fuzz/ and
# runs each for a while, at most JOBS at a time, starting from its seed corpus.
#   scripts/fuzz.sh [SECONDS per target, default 180] [target names, default all]
# New inputs go to build-fuzz/corpus/<name>/, findings to build-fuzz/findings/<name>/, the log
# of each run to build-fuzz/logs/<name>.log; a summary line per target is printed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-180}
shift || true
jobs=${JOBS:-4}
./scripts/deps.sh --fuzz
dir=build-fuzz
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DGARUPA_FUZZ=ON -DGARUPA_SANITIZE=ON -DGARUPA_BUILD_BENCH=OFF >/dev/null
cmake --build "$dir" -j"$jobs" --target fuzzers
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in tests/fuzz/corpus/*/; do targets+=("$(basename "$f")"); done
fi
mkdir -p "$dir/logs"
run_one() {
  local name=$1 dir=$2 seconds=$3
  mkdir -p "$dir/corpus/$name" "$dir/findings/$name"
  if "$dir/fuzz/fuzz_$name" -max_total_time="$seconds" -print_final_stats=1 -rss_limit_mb=2048 \
      -artifact_prefix="$dir/findings/$name/" "$dir/corpus/$name" "tests/fuzz/corpus/$name" \
      >"$dir/logs/$name.log" 2>&1; then
    status=ok
  else
    status=FINDING
  fi
  local last runs
  last=$(grep -E '^#[0-9]+' "$dir/logs/$name.log" | tail -1)
  runs=$(grep -oE 'stat::number_of_executed_units: *[0-9]+' "$dir/logs/$name.log" | grep -oE '[0-9]+$' || true)
  echo "$name: $status runs=${runs:-?} $(echo "$last" | grep -oE 'cov: [0-9]+ ft: [0-9]+ corp: [0-9]+/[^ ]+')"
}
export -f run_one
export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one "$@"' _ {} "$dir" "$seconds" | sort
