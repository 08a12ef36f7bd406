#!/bin/sh
# Runs each libFuzzer target of the sanitizer tree (build-san/, built here if
# needed: clang, AddressSanitizer and UndefinedBehaviorSanitizer) for SECONDS
# (default 180) on its seeds: the hand-made ones in fuzz/seeds/, the saved
# faults in fuzz/regressions/, and inputs made from the shared corpus of real
# charts and bundles. Targets run JOBS (default 2) at a time.
# Usage: scripts/fuzz.sh [SECONDS] [TARGET...]
# A crashing input is kept as fuzz-crashes/<target>/crash-*; once its fault
# is fixed, move it into fuzz/regressions/<target>/, which every test run
# replays. Exits 1 when any target found a crash.
set -eu
cd "$(dirname "$0")/.."
seconds=${1:-180}
[ $# -gt 0 ] && shift
targets=${*:-"yaml json records crd tgz zip chart template bundle talvo"}
build="build-san"
corpus=../shared/corpus
jobs=${JOBS:-2}

programs=""
for t in $targets; do programs="$programs fuzz_$t"; done
# shellcheck disable=SC2086
sh scripts/build.sh --sanitize $programs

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

# One target's run; its outcome goes to $build/<target>.status.
fuzz_one() {
  t=$1
  work=$build/work/$t
  crashes=fuzz-crashes/$t
  mkdir -p "$work" "$crashes"
  dict=""
  [ -f "fuzz/dict/$t.dict" ] && dict="-dict=fuzz/dict/$t.dict"
  dirs="$work fuzz/seeds/$t"
  [ -d "fuzz/regressions/$t" ] && dirs="$dirs fuzz/regressions/$t"
  [ -d "$seeds/$t" ] && dirs="$dirs $seeds/$t"
  # shellcheck disable=SC2086
  if ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$crashes/" $dict $dirs >"$build/$t.log" 2>&1; then
    echo "$t: $(grep -E '^#[0-9]+.*(DONE|pulse)' "$build/$t.log" | tail -1)" >"$build/$t.status"
  else
    echo "$t: FAILED, input kept in $crashes/" >"$build/$t.status"
  fi
}

summary=$build/summary.txt
: >"$summary"
running=0
for t in $targets; do
  rm -f "$build/$t.status"
  echo "== fuzz_$t for ${seconds}s"
  fuzz_one "$t" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait
    running=0
  fi
done
wait
failed=""
for t in $targets; do
  status=$(cat "$build/$t.status" 2>/dev/null || echo "$t: FAILED, no outcome recorded")
  case "$status" in
    *FAILED*)
      failed="$failed $t"
      tail -40 "$build/$t.log"
      ;;
  esac
  echo "$status" | tee -a "$summary"
done
[ -z "$failed" ] || { echo "fuzzing found faults in:$failed"; exit 1; }
