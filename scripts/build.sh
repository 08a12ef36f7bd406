#!/bin/sh
# Configures and builds one of the project's two build trees. The quick
# start, scripts/test.sh and scripts/fuzz.sh all build through here, so a
# tree is always configured with the same flags and a later run compiles
# only what an earlier one did not.
#
# Usage: scripts/build.sh [--tests | --sanitize] [TARGET...]
#   (no flag)   build/, the release tree: g++, -O2, warnings as errors; the
#               library and the zuziradi program only (the quick start).
#   --tests     build/ as above, with the tests, the replays of the saved
#               fuzz inputs and the benchmarks.
#   --sanitize  build-san/, the sanitizer tree: clang with AddressSanitizer
#               and UndefinedBehaviorSanitizer, warnings as errors, linked
#               with lld; the library at -O1 with libFuzzer's coverage, the
#               tests, and the fuzz programs (fuzz/fuzz_<target>).
# TARGETs, when given, are built instead of the flag's default set.
set -eu
cd "$(dirname "$0")/.."
mode=${1:-}
case "$mode" in
  --tests | --sanitize) shift ;;
  *) mode="" ;;
esac

if [ "$mode" = "--sanitize" ]; then
  dir=build-san
  CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -gline-tables-only" -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld \
    -DZUZIRADI_WERROR=ON -DZUZIRADI_SANITIZE=ON -DZUZIRADI_FUZZ=ON -DZUZIRADI_TESTS=ON -DZUZIRADI_BENCH=OFF >/dev/null
else
  dir=build
  tests=OFF
  [ "$mode" = "--tests" ] && tests=ON
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZUZIRADI_WERROR=ON \
    -DZUZIRADI_TESTS=$tests -DZUZIRADI_BENCH=$tests >/dev/null
  [ -z "$mode" ] && [ $# -eq 0 ] && set -- zuziradi_cli
fi
if [ $# -gt 0 ]; then
  cmake --build "$dir" -j"${JOBS:-2}" --target "$@"
else
  cmake --build "$dir" -j"${JOBS:-2}"
fi
