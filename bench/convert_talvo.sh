#!/bin/sh
# Whole-process conversion speed and memory for Talvo packages: every chart
# and bundle of the shared corpus is first converted (untimed) into a Talvo
# package folder and packed as pkg.tgz; then "zuziradi convert -i pkg.tgz -o
# out.tgz" is timed against the floor of the same file work done by tar
# (unpack the package, pack its raw folder, pack the whole folder), both by
# hyperfine in one run; peak memory of the conversion from /usr/bin/time.
# Prints one line per package, then the median ratio and the largest peak.
# Usage: bench/convert_talvo.sh [build-folder] (default build-convert-release)
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-$ROOT/build-convert-release}
CORPUS=${CORPUS:-$ROOT/../shared/corpus}
RUNS=${RUNS:-10}
command -v hyperfine >/dev/null 2>&1 || { echo "hyperfine is needed (apt-get install hyperfine)" >&2; exit 1; }
[ -d "$CORPUS/charts" ] || { echo "no corpus at $CORPUS" >&2; exit 1; }

cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD" --target zuziradi_cli -j2 | tail -1
BIN=$BUILD/zuziradi

WORK=$(mktemp -d /tmp/zuziradi-talvo-bench.XXXXXX)
trap 'rm -rf "$WORK"' EXIT INT TERM

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores; $RUNS runs each, medians"
printf '%-44s %9s %9s %6s %8s  %s\n' "Talvo package from" "ours ms" "floor ms" ratio "peak MB" result
: >"$WORK/ratios"
: >"$WORK/peaks"
for dir in "$CORPUS"/charts/*/ "$CORPUS"/bundles/*/; do
  name=$(basename "$dir")
  kind=$(basename "$(dirname "$dir")")
  run="$WORK/$kind-$name"
  mkdir -p "$run"
  # Packages the tool refuses have no Talvo form to time.
  "$BIN" convert -i "$dir" -o "$run/pkg" >/dev/null 2>&1 || { rm -rf "$run"; continue; }
  tar -czf "$run/pkg.tgz" -C "$run" pkg
  rm -rf "$run/pkg"

  if "$BIN" convert -i "$run/pkg.tgz" -o "$run/out.tgz" >"$run/msg" 2>&1; then result=converted; else result=refused; fi
  rm -rf "$run"/out.tgz "$run"/temp-*
  /usr/bin/time -f %M -o "$run/peak" "$BIN" convert -i "$run/pkg.tgz" -o "$run/out.tgz" >/dev/null 2>&1 || true

  hyperfine -N -i --style none --warmup 2 --runs "$RUNS" --export-json "$run/times.json" \
    --prepare "sh -c 'rm -rf $run/out.tgz $run/temp-*'" \
    "$BIN convert -i $run/pkg.tgz -o $run/out.tgz" \
    --prepare "rm -rf $run/floor $run/raw.tgz $run/out2.tgz" \
    "sh -c 'mkdir $run/floor && tar -xzf $run/pkg.tgz -C $run/floor && tar -czf $run/raw.tgz -C $run/floor/pkg raw && tar -czf $run/out2.tgz -C $run/floor pkg'" \
    >/dev/null 2>&1
  python3 "$ROOT/bench/convert_report.py" row "$run/times.json" "$run/peak" "$kind/$name" "$result" "$WORK/ratios" "$WORK/peaks"
  rm -rf "$run"
done
python3 "$ROOT/bench/convert_report.py" summary "$WORK/ratios" "$WORK/peaks" packages
