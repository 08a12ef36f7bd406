#!/bin/sh
# Converting Operator bundles against the floor of what any conversion must
# do: zip the bundle (the raw archive) and zip the written package (the
# output). For every bundle of the shared corpus, times
#   ours:  zuziradi convert -i BUNDLE -o out.zip
#   floor: zip -qr raw.zip BUNDLE; zip -qr out.zip PACKAGE   (one shell run)
# (each REPEAT times in one shell, best CPU time of three such runs; the
# clock counts in 10 ms steps) and prints the ratios, their median, and our
# largest peak memory. Targets: median ratio <= 2, peak <= 64 MB.
# Usage: [REPEAT=20] bench/convert_bundles.sh [build-folder]
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-$ROOT/build-bench-release}
BUNDLES=$ROOT/../shared/corpus/bundles
command -v zip >/dev/null 2>&1 || apt-get install -y zip >/dev/null

cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD" --target zuziradi_cli -j2 | tail -1
# Absolute: the runs below change folders.
BIN=$(cd "$BUILD" && pwd)/zuziradi

REPEAT=${REPEAT:-20}
WORK=$(mktemp -d /tmp/zuziradi-bundle-bench.XXXXXX)
trap 'rm -rf "$WORK"' EXIT INT TERM

# "wall-seconds cpu-seconds peak-KiB" of one run (cpu: user + system,
# children included).
measure() {
  /usr/bin/time -f "%e %U %S %M" -o "$WORK/time" "$@" >/dev/null 2>"$WORK/err" || { cat "$WORK/err" >&2; return 1; }
  awk '{ printf "%s %.3f %s\n", $1, $2 + $3, $4 }' "$WORK/time"
}

# The run with the least CPU time of three, each in a fresh output folder.
best() {
  best_line=""
  for _ in 1 2 3; do
    rm -rf "$WORK/run" && mkdir "$WORK/run"
    line=$(measure "$@") || return 1
    if [ -z "$best_line" ] || [ "$(echo "$line $best_line" | awk '{print ($2 < $5)}')" = 1 ]; then best_line=$line; fi
  done
  echo "$best_line"
}

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
: >"$WORK/ratios"
peak=0
for bundle in "$BUNDLES"/*/; do
  name=$(basename "$bundle")
  # The written package, for the floor's second zip.
  rm -rf "$WORK/pkg" && mkdir "$WORK/pkg"
  if ! (cd "$WORK/pkg" && "$BIN" convert -i "$bundle" -o "$name" >/dev/null); then
    echo "$name: not converted ($(cd "$WORK/pkg" && "$BIN" convert -i "$bundle" -o "$name" | head -c 120))"
    continue
  fi
  ours=$(best sh -c "cd '$WORK/run' && for i in \$(seq $REPEAT); do rm -f out.zip; '$BIN' convert -i '$bundle' -o out.zip || exit 1; done")
  floor=$(best sh -c "for i in \$(seq $REPEAT); do rm -f '$WORK/run/raw.zip' '$WORK/run/out.zip'; cd '$WORK/run' && zip -qr raw.zip '$bundle' && cd '$WORK/pkg' && zip -qr '$WORK/run/out.zip' '$name' || exit 1; done")
  echo "$ours $floor" | awk -v n="$name" -v rep="$REPEAT" '{ r = ($5 > 0 ? $2 / $5 : 0);
    printf "%-45s ours cpu %.3f s peak %5.1f MB | floor cpu %.3f s | ratio %.2f\n", n, $2 / rep, $3/1024, $5 / rep, r }'
  echo "$ours $floor" | awk '{ print ($5 > 0 ? $2 / $5 : 0) }' >>"$WORK/ratios"
  kib=$(echo "$ours" | cut -d' ' -f3)
  [ "$kib" -gt "$peak" ] && peak=$kib
done
sort -g "$WORK/ratios" | awk -v peak="$peak" '{ r[NR] = $1 } END {
  m = (NR % 2) ? r[(NR + 1) / 2] : (r[NR / 2] + r[NR / 2 + 1]) / 2;
  printf "bundles %d, median cpu ratio %.2f (target <= 2), largest peak %.1f MB (target <= 64)\n", NR, m, peak / 1024 }'
