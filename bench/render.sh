#!/bin/sh
# Chart rendering as whole processes: bench_render_chart (RenderChart)
# against goref's `render --kube-version v1.24.0 --helm-errors` for every
# chart of the shared corpus. Prints, per chart, the median wall time of each
# (several runs, after a warm-up run) and their ratio, then the median ratio.
# Uses hyperfine when it is installed (installing it from Debian when it can),
# else repeated timing with date.
# Usage: bench/render.sh [build-folder] [runs]
# DRIVER=path times another build of the driver instead of building one.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-$ROOT/build-render-release}
RUNS=${2:-20}
CORPUS=${ZUZIRADI_CORPUS:-$ROOT/../shared/corpus}/charts
GOREF=${GOREF:-$HOME/.local/bin/goref}

[ -d "$CORPUS" ] || { echo "no corpus at $CORPUS" >&2; exit 1; }
[ -x "$GOREF" ] || { echo "no goref at $GOREF" >&2; exit 1; }
if ! command -v hyperfine >/dev/null 2>&1 && [ "$(id -u)" = 0 ]; then
  apt-get install -y hyperfine >/dev/null 2>&1 || true
fi

if [ -z "${DRIVER:-}" ]; then
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$BUILD" --target bench_render_chart -j2 | tail -1
  DRIVER=$BUILD/bench/bench_render_chart
fi

WORK=$(mktemp -d /tmp/zuziradi-render-bench.XXXXXX)
trap 'rm -rf "$WORK"' EXIT INT TERM

# Median wall time of a command in microseconds (the mean without hyperfine);
# the median keeps a stray slow run on a busy machine out of the figure.
time_us() {
  if command -v hyperfine >/dev/null 2>&1; then
    hyperfine -N -i --warmup 1 --runs "$RUNS" --export-json "$WORK/h.json" "$*" >/dev/null 2>&1
    sed -n 's/.*"median": *\([0-9.e+-]*\).*/\1/p' "$WORK/h.json" | head -1 | awk '{ printf "%d\n", $1 * 1000000 }'
  else
    "$@" >/dev/null 2>&1 || true
    start=$(date +%s%N)
    i=0
    while [ "$i" -lt "$RUNS" ]; do
      "$@" >/dev/null 2>&1 || true
      i=$((i + 1))
    done
    end=$(date +%s%N)
    echo $(((end - start) / 1000 / RUNS))
  fi
}

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores; $RUNS runs each"
printf '%-36s %10s %10s %7s\n' chart "ours(us)" "goref(us)" ratio
: >"$WORK/ratios"
for dir in "$CORPUS"/*/; do
  chart=$(basename "$dir")
  ours=$(time_us "$DRIVER" "$dir")
  ref=$(time_us "$GOREF" render "$dir" --kube-version v1.24.0 --helm-errors)
  ratio=$(echo "$ours $ref" | awk '{ printf "%.3f", $1 / $2 }')
  echo "$ratio" >>"$WORK/ratios"
  printf '%-36s %10s %10s %7s\n' "$chart" "$ours" "$ref" "$ratio"
done
sort -n "$WORK/ratios" | awk '{ r[NR] = $1 } END {
  m = (NR % 2) ? r[(NR + 1) / 2] : (r[NR / 2] + r[NR / 2 + 1]) / 2
  printf "median ratio (ours / goref) over %d charts: %.3f (min %.3f, max %.3f)\n", NR, m, r[1], r[NR] }'
