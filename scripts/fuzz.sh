#!/usr/bin/env bash
# Builds the fuzz preset and runs every fuzz target (tests/fuzz) for N minutes, at most J at
# once, niced: scripts/fuzz.sh [minutes, default 5] [parallel, default 4] [target ...].
# Not part of scripts/test.sh or CI. New inputs go to build/fuzz/work/<target> (the committed
# corpus in tests/fuzz/corpus/<target> only seeds them); a crash or leak leaves its input in
# build/fuzz/findings/<target>/ and makes the script exit 1.
set -euo pipefail
cd "$(dirname "$0")/.."

minutes=${1:-5}
parallel=${2:-4}
shift $(( $# > 2 ? 2 : $# ))

# libFuzzer's runtime comes with Debian's compiler-rt package.
if ! ls /usr/lib/llvm-14/lib/clang/14*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; then
  sudo=""; [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get install -y libclang-rt-14-dev
fi

cmake --preset fuzz
cmake --build --preset fuzz -j "$parallel"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for d in tests/fuzz/corpus/*/; do targets+=("$(basename "$d")"); done
fi

run_one() {
  local name=$1
  local work=build/fuzz/work/$name findings=build/fuzz/findings/$name
  mkdir -p "$work" "$findings"
  if nice build/fuzz/tests/fuzz/"fuzz_$name" -max_total_time=$((minutes * 60)) -timeout=10 \
       -artifact_prefix="$findings/" "$work" "tests/fuzz/corpus/$name" > "build/fuzz/$name.log" 2>&1; then
    echo "$name: no finding ($(grep -o 'cov: [0-9]*' "build/fuzz/$name.log" | tail -1))"
  else
    echo "$name: FINDING, see build/fuzz/$name.log and $findings/"
    return 1
  fi
}

failed=0
running=0
for name in "${targets[@]}"; do
  run_one "$name" &
  running=$((running + 1))
  if [ "$running" -ge "$parallel" ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
done
while [ "$running" -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done
exit "$failed"
