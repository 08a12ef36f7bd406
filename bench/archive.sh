#!/bin/sh
# Archive speed and memory against GNU tar/gzip and Info-ZIP zip/unzip.
# Builds bench_archive in Release, generates a 200 MB folder of 1,000 files
# and a 4 MB folder under /tmp, and prints wall times, ratios and peak memory.
# Usage: bench/archive.sh [build-folder]
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-$ROOT/build-archive-release}
command -v zip >/dev/null 2>&1 && command -v unzip >/dev/null 2>&1 || apt-get install -y zip unzip >/dev/null

cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD" --target bench_archive -j2 | tail -1
BENCH=$BUILD/bench/bench_archive

WORK=$(mktemp -d /tmp/zuziradi-archive-bench.XXXXXX)
trap 'rm -rf "$WORK"' EXIT INT TERM

# Runs a command under /usr/bin/time; prints "wall-seconds cpu-seconds peak-KiB"
# (cpu: user + system time of the process and the children it waited for).
measure() {
  /usr/bin/time -f "%e %U %S %M" -o "$WORK/time" "$@" >/dev/null 2>"$WORK/err" || { cat "$WORK/err" >&2; exit 1; }
  awk '{ printf "%s %.2f %s\n", $1, $2 + $3, $4 }' "$WORK/time"
}

# The run with the least CPU time of three. On a shared machine wall time
# mostly measures the other load; CPU time is the steadier figure.
best() {
  best_line=""
  for _ in 1 2 3; do
    rm -rf "$WORK"/out*  # every unpacking starts in fresh folders
    line=$(measure "$@")
    if [ -z "$best_line" ] || [ "$(echo "$line $best_line" | awk '{print ($2 < $5)}')" = 1 ]; then best_line=$line; fi
  done
  echo "$best_line"
}

report() {  # label "ours: wall cpu KiB" "reference: wall cpu KiB"
  echo "$2 $3" | awk -v label="$1" '{
    printf "%-30s ours cpu %6.2f s wall %6.2f s peak %5.1f MB | reference cpu %6.2f s wall %6.2f s peak %5.1f MB | cpu ratio %.2f, wall ratio %.2f\n",
      label, $2, $1, $3/1024, $5, $4, $6/1024, ($5 > 0 ? $2/$5 : 0), ($4 > 0 ? $1/$4 : 0) }'
}

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
mkdir -p "$WORK/big" "$WORK/small"
"$BENCH" gen "$WORK/big/pkg" 1000 209715
"$BENCH" gen "$WORK/small/pkg" 40 100000
echo "data: $(du -sb "$WORK/big/pkg" | cut -f1) bytes in 1000 files; $(du -sb "$WORK/small/pkg" | cut -f1) bytes in 40 files"

ours=$(best "$BENCH" pack-tgz "$WORK/big/pkg" "$WORK/ours.tgz")
ref=$(best sh -c "cd '$WORK/big' && tar -czf '$WORK/ref.tgz' pkg")
report "pack 200MB tgz (tar -czf)" "$ours" "$ref"
echo "  sizes: ours $(stat -c %s "$WORK/ours.tgz") bytes, tar $(stat -c %s "$WORK/ref.tgz") bytes"

ours=$(best "$BENCH" pack-zip "$WORK/big/pkg" "$WORK/ours.zip")
ref=$(best sh -c "cd '$WORK/big' && rm -f '$WORK/ref.zip' && zip -qr '$WORK/ref.zip' pkg")
report "pack 200MB zip (zip -r)" "$ours" "$ref"
echo "  sizes: ours $(stat -c %s "$WORK/ours.zip") bytes, zip $(stat -c %s "$WORK/ref.zip") bytes"

(cd "$WORK/small" && tar -czf "$WORK/small.tgz" pkg && zip -qr "$WORK/small.zip" pkg)
# Each of the N unpackings goes into a folder of its own, as a conversion
# unpacks into a fresh temporary folder (rewriting existing files costs a
# flush on close on ext4, for every tool alike).
N=20
ours=$(best "$BENCH" unpack "$WORK/small.tgz" "$WORK/out1" $N)
ref=$(best sh -c "i=0; while [ \$i -lt $N ]; do mkdir -p '$WORK/out2/'\$i && tar -xzf '$WORK/small.tgz' -C '$WORK/out2/'\$i; i=\$((i+1)); done")
report "unpack 4MB tgz x$N (tar -xzf)" "$ours" "$ref"

ours=$(best "$BENCH" unpack "$WORK/small.zip" "$WORK/out3" $N)
ref=$(best sh -c "i=0; while [ \$i -lt $N ]; do mkdir -p '$WORK/out4/'\$i && unzip -qo '$WORK/small.zip' -d '$WORK/out4/'\$i; i=\$((i+1)); done")
report "unpack 4MB zip x$N (unzip)" "$ours" "$ref"
