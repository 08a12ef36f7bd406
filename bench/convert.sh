#!/bin/sh
# Whole-process conversion speed and memory over the shared corpus of charts.
# For each chart, packed as chart.tgz: "zuziradi convert -i chart.tgz -o
# out.tgz" against the floor of the same file work done by tar (unpack the
# chart, then pack the folder twice: the raw archive and the output), both
# timed by hyperfine in one run; peak memory of the conversion from
# /usr/bin/time. Prints one line per chart, then the median ratio and the
# largest peak. Charts that the linter refuses are timed as failing runs.
# Usage: bench/convert.sh [build-folder] (default build-convert-release)
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-$ROOT/build-convert-release}
CHARTS=${CHARTS:-$ROOT/../shared/corpus/charts}
RUNS=${RUNS:-10}
command -v hyperfine >/dev/null 2>&1 || { echo "hyperfine is needed (apt-get install hyperfine)" >&2; exit 1; }
[ -d "$CHARTS" ] || { echo "no charts at $CHARTS" >&2; exit 1; }

cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD" --target zuziradi_cli -j2 | tail -1
BIN=$BUILD/zuziradi

WORK=$(mktemp -d /tmp/zuziradi-convert-bench.XXXXXX)
trap 'rm -rf "$WORK"' EXIT INT TERM

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores; $RUNS runs each, medians"
printf '%-44s %9s %9s %6s %8s  %s\n' chart "ours ms" "floor ms" ratio "peak MB" result
: >"$WORK/ratios"
: >"$WORK/peaks"
for dir in "$CHARTS"/*/; do
  name=$(basename "$dir")
  run="$WORK/$name"
  mkdir -p "$run"
  tar -czf "$run/chart.tgz" -C "$CHARTS" "$name"

  if "$BIN" convert -i "$run/chart.tgz" -o "$run/out.tgz" >"$run/msg" 2>&1; then result=converted; else result=refused; fi
  rm -rf "$run"/out.tgz "$run"/temp-*
  /usr/bin/time -f %M -o "$run/peak" "$BIN" convert -i "$run/chart.tgz" -o "$run/out.tgz" >/dev/null 2>&1 || true

  hyperfine -N -i --style none --warmup 2 --runs "$RUNS" --export-json "$run/times.json" \
    --prepare "sh -c 'rm -rf $run/out.tgz $run/temp-*'" \
    "$BIN convert -i $run/chart.tgz -o $run/out.tgz" \
    --prepare "rm -rf $run/floor $run/raw.tgz $run/out2.tgz" \
    "sh -c 'mkdir $run/floor && tar -xzf $run/chart.tgz -C $run/floor && tar -czf $run/raw.tgz -C $run/floor $name && tar -czf $run/out2.tgz -C $run/floor $name'" \
    >/dev/null 2>&1
  python3 "$ROOT/bench/convert_report.py" row "$run/times.json" "$run/peak" "$name" "$result" "$WORK/ratios" "$WORK/peaks"
  rm -rf "$run"
done
python3 "$ROOT/bench/convert_report.py" summary "$WORK/ratios" "$WORK/peaks" charts

# The Operator bundles of the corpus (zip output), with the same build.
sh "$ROOT/bench/convert_bundles.sh" "$BUILD"

# The Talvo packages written from the corpus (tgz in, tgz out), with the same build.
sh "$ROOT/bench/convert_talvo.sh" "$BUILD"
