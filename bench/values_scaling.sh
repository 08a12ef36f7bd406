#!/bin/sh
# Whole processes over charts whose values grow: one map (or list) of N
# entries, flat, nested three levels deep, or a list, and one template that
# ranges over it. For each chart: bench_render_chart (RenderChart) against
# goref's render in Helm 3.9.4's install mode, and "zuziradi convert" (which
# lints and renders in lint mode before it writes) against goref's lint.
# Prints user CPU seconds and peak memory of each, and the ratios.
# Usage: bench/values_scaling.sh [build-folder] (default build-scaling-release)
# SIZES and SHAPES choose the charts, RUNS the runs of each command (the
# least time is kept); DRIVER and BIN time other builds.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-$ROOT/build-scaling-release}
SIZES=${SIZES:-1000 10000 100000 1000000}
SHAPES=${SHAPES:-flat nested list}
RUNS=${RUNS:-3}
GOREF=${GOREF:-$HOME/.local/bin/goref}
[ -x "$GOREF" ] || { echo "no goref at $GOREF" >&2; exit 1; }

if [ -z "${DRIVER:-}" ] || [ -z "${BIN:-}" ]; then
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$BUILD" --target bench_render_chart zuziradi_cli -j2 | tail -1
fi
DRIVER=${DRIVER:-$BUILD/bench/bench_render_chart}
BIN=${BIN:-$BUILD/zuziradi}

WORK=$(mktemp -d /tmp/zuziradi-scaling.XXXXXX)
trap 'rm -rf "$WORK"' EXIT INT TERM

# A chart of one shape and size.
make_chart() {
  python3 - "$1" "$2" "$3" <<'EOF'
import os, sys
shape, n, out = sys.argv[1], int(sys.argv[2]), sys.argv[3]
os.makedirs(out + "/templates", exist_ok=True)
with open(out + "/Chart.yaml", "w") as f:
    f.write("apiVersion: v2\nname: scale\nversion: 0.1.0\ndescription: values of %d entries\n" % n)
with open(out + "/values.yaml", "w") as f:
    f.write("items:\n")
    if shape == "flat":
        for i in range(n):
            f.write("  key%d: value%d\n" % (i, i))
    elif shape == "list":
        for i in range(n):
            f.write("  - value%d\n" % i)
    else:
        side = max(1, round(n ** (1 / 3)))
        leaf = 0
        for a in range(side):
            f.write("  a%d:\n" % a)
            for b in range(side):
                f.write("    b%d:\n" % b)
                for c in range(side):
                    f.write("      c%d: v%d\n" % (c, leaf))
                    leaf += 1
with open(out + "/templates/configmap.yaml", "w") as f:
    f.write("apiVersion: v1\nkind: ConfigMap\nmetadata:\n  name: {{ .Release.Name }}-scale\ndata:\n"
            "{{- range $k, $v := .Values.items }}\n  {{ $k }}: {{ toJson $v | quote }}\n{{- end }}\n")
EOF
}

# "user-seconds peak-MB" of a command: the least of RUNS runs (a busy
# machine only ever adds time). A command that fails has its seconds marked
# with "!" (the 4 MiB file limit of the package refuses the largest charts).
measure() {
  best=
  i=0
  while [ "$i" -lt "$RUNS" ]; do
    rm -rf "$WORK/out"
    if /usr/bin/time -f "%U %M" -o "$WORK/time" "$@" >/dev/null 2>&1; then mark=; else mark="!"; fi
    run=$(tail -1 "$WORK/time" | awk -v mark="$mark" '{ printf "%.2f%s %d\n", $1, mark, $2 / 1024 }')
    if [ -z "$best" ] || [ "$(echo "${run%% *}" "${best%% *}" | tr -d '!' | awk '{ print ($1 < $2) }')" = 1 ]; then best=$run; fi
    i=$((i + 1))
  done
  echo "$best"
}

ratio() { echo "${1%!} ${2%!}" | awk '{ if ($2 > 0) printf "%.2f", $1 / $2; else printf "-" }'; }

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores; least of $RUNS runs; CPU = user seconds"
printf '%-7s %8s | %13s %13s %5s %5s | %13s %13s %5s %5s\n' shape entries \
  "render s/MB" "go s/MB" cpu mem "convert s/MB" "go lint s/MB" cpu mem
for shape in $SHAPES; do
  for n in $SIZES; do
    chart="$WORK/$shape-$n"
    make_chart "$shape" "$n" "$chart"
    set -- $(measure "$DRIVER" "$chart"); r_cpu=$1 r_mem=$2
    set -- $(measure "$GOREF" render --kube-version v1.24.0 --helm-errors --helm394 "$chart"); g_cpu=$1 g_mem=$2
    set -- $(measure "$BIN" convert -i "$chart" -o "$WORK/out"); c_cpu=$1 c_mem=$2
    set -- $(measure "$GOREF" lint "$chart"); l_cpu=$1 l_mem=$2
    printf '%-7s %8s | %6s %6s %6s %6s %5s %5s | %6s %6s %6s %6s %5s %5s\n' "$shape" "$n" \
      "$r_cpu" "$r_mem" "$g_cpu" "$g_mem" "$(ratio "$r_cpu" "$g_cpu")" "$(ratio "$r_mem" "$g_mem")" \
      "$c_cpu" "$c_mem" "$l_cpu" "$l_mem" "$(ratio "$c_cpu" "$l_cpu")" "$(ratio "$c_mem" "$l_mem")"
    rm -rf "$chart" "$WORK/out"
  done
done
