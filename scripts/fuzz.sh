#!/bin/sh
# Builds the libFuzzer targets with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs each for SECONDS (default 180) on its
# seeds: the hand-made ones in fuzz/seeds/, the saved faults in
# fuzz/regressions/, and inputs made from the shared corpus of real charts
# and bundles. Usage: scripts/fuzz.sh [SECONDS] [TARGET...]
# A crashing input is kept as fuzz-crashes/<target>/crash-*; once its fault
# is fixed, move it into fuzz/regressions/<target>/, which every test run
# replays. Exits 1 when any target found a crash.
set -eu
cd "$(dirname "$0")/.."
seconds=${1:-180}
[ $# -gt 0 ] && shift
targets=${*:-"yaml json records crd tgz zip chart template bundle talvo"}
build=build-fuzz
corpus=../shared/corpus

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS="-O1" \
  -DZUZIRADI_FUZZ=ON -DZUZIRADI_SANITIZE=ON -DZUZIRADI_TESTS=OFF -DZUZIRADI_BENCH=OFF >/dev/null
programs=""
for t in $targets; do programs="$programs fuzz_$t"; done
# shellcheck disable=SC2086
cmake --build "$build" -j"${JOBS:-2}" --target $programs

# Seeds from the corpus, made once per build folder.
seeds=$build/corpus-seeds
if [ -d "$corpus" ] && [ ! -d "$seeds" ]; then
  mkdir -p "$seeds/yaml" "$seeds/json" "$seeds/crd" "$seeds/tgz" "$seeds/chart" "$seeds/zip" "$seeds/template"
  i=0
  find "$corpus" -name '*.yaml' -size -64k | sort | while read -r f; do
    i=$((i + 1))
    cp "$f" "$seeds/yaml/$i.yaml"
    case "$f" in *crd*|*CRD*|*customresourcedefinition*) cp "$f" "$seeds/crd/$i.yaml" ;; esac
    case "$f" in */charts/*/templates/*) cp "$f" "$seeds/template/$i.tpl" ;; esac
  done
  find "$corpus" -name '*.json' -size -64k | sort | while read -r f; do
    i=$((i + 1)); cp "$f" "$seeds/json/$i.json"
  done
  find "$corpus" -name '*.tpl' | sort | while read -r f; do
    i=$((i + 1)); cp "$f" "$seeds/template/t$i.tpl"
  done
  for chart in "$corpus"/charts/*/; do
    name=$(basename "$chart")
    tar -czf "$seeds/chart/$name.tgz" -C "$corpus/charts" "$name"
    cp "$seeds/chart/$name.tgz" "$seeds/tgz/$name.tgz"
  done
  mkdir -p "$seeds/bundle"
  # Talvo packages as "-- path --" sections: the tool's own output for a few
  # corpus charts and bundles (raw/ left out: it is only packed, not parsed).
  mkdir -p "$seeds/talvo"
  if [ -x build/zuziradi ]; then
    for dir in $(ls -d "$corpus"/charts/*/ "$corpus"/bundles/*/ | head -n 400 | awk 'NR % 12 == 1'); do
      name=$(basename "$dir")
      rm -rf "$build/talvo-tmp" && build/zuziradi convert -i "$dir" -o "$build/talvo-tmp" >/dev/null || continue
      (cd "$build/talvo-tmp" && find . -type f ! -path './raw/*' | sort | while read -r f; do
        printf -- '-- %s --\n' "${f#./}"
        cat "$f"
      done) >"$seeds/talvo/$name.txt"
    done
    rm -rf "$build/talvo-tmp"
  fi
  for bundle in "$corpus"/bundles/*/; do
    name=$(basename "$bundle")
    (cd "$corpus/bundles" && zip -qr - "$name") >"$seeds/zip/$name.zip"
    # The bundle as "-- path --" sections, the form the bundle target reads.
    (cd "$bundle" && find . -type f | sort | while read -r f; do
      printf -- '-- %s --\n' "${f#./}"
      cat "$f"
    done) >"$seeds/bundle/$name.txt"
  done
fi

failed=""
summary=$build/summary.txt
: >"$summary"
for t in $targets; do
  work=$build/work/$t
  crashes=fuzz-crashes/$t
  mkdir -p "$work" "$crashes"
  dict=""
  [ -f "fuzz/dict/$t.dict" ] && dict="-dict=fuzz/dict/$t.dict"
  dirs="$work fuzz/seeds/$t"
  [ -d "fuzz/regressions/$t" ] && dirs="$dirs fuzz/regressions/$t"
  [ -d "$seeds/$t" ] && dirs="$dirs $seeds/$t"
  echo "== fuzz_$t for ${seconds}s"
  # shellcheck disable=SC2086
  if ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$crashes/" $dict $dirs >"$build/$t.log" 2>&1; then
    echo "$t: $(grep -E '^#[0-9]+.*(DONE|pulse)' "$build/$t.log" | tail -1)" | tee -a "$summary"
  else
    failed="$failed $t"
    tail -40 "$build/$t.log"
    echo "$t: FAILED, input kept in $crashes/" | tee -a "$summary"
  fi
done
[ -z "$failed" ] || { echo "fuzzing found faults in:$failed"; exit 1; }
