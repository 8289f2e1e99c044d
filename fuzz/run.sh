#!/usr/bin/env bash
# Builds the libFuzzer harnesses with clang (address and undefined-behaviour sanitizers)
# in build-fuzz and runs each one for a while, starting from generated seed files.
#
#   fuzz/run.sh          10 seconds per harness (the short pass of scripts/test.sh)
#   fuzz/run.sh 600      ten minutes per harness, by hand
#   fuzz/run.sh 600 wav_header     one harness only
#
# The corpus grows in build-fuzz/corpus/HARNESS across runs. A crash, a failed check or
# a hang (no result within 10 seconds) leaves its input in build-fuzz/artifacts/ and
# makes the script fail; such an input belongs in a test of tests/robustness/. Without
# clang and its libFuzzer runtime the script says so and succeeds.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-10}"
shift || true
harnesses=("$@")
((${#harnesses[@]})) || harnesses=(sds_header sds_packets wav_header kwm_header smp_header sds_receiver handshake_replies aiff_header table_readers device_names)
build=build-fuzz

probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT
echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' \
  >"$probe/probe.cpp"
if ! command -v clang++ >/dev/null ||
  ! clang++ -fsanitize=fuzzer,address,undefined "$probe/probe.cpp" -o "$probe/probe" 2>/dev/null; then
  echo "fuzz: skipped (clang++ with libFuzzer is not installed)"
  exit 0
fi

jobs=$(nproc 2>/dev/null || echo 2)
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKWM_FUZZ=ON \
  -DKWM_BUILD_TESTS=OFF -DKWM_WERROR=ON >/dev/null
cmake --build "$build" -j"$jobs" --target fuzz_all >/dev/null

"$build/make_fuzz_seeds" "$build/seeds"
mkdir -p "$build/artifacts"
failed=()
for harness in "${harnesses[@]}"; do
  mkdir -p "$build/corpus/$harness"
  log="$build/artifacts/$harness.log"
  if "$build/fuzz_$harness" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$build/artifacts/$harness-" -print_final_stats=1 \
    "$build/corpus/$harness" "$build/seeds/$harness" >"$log" 2>&1; then
    runs=$(awk '/stat::number_of_executed_units/ { print $NF }' "$log")
    echo "fuzz: $harness clean, $runs inputs in ${seconds}s"
  else
    echo "fuzz: $harness FAILED, see $log:"
    grep -E "ERROR|runtime error|fuzz check failed|Test unit written" "$log" | head -5
    failed+=("$harness")
  fi
done
((${#failed[@]} == 0))
