#!/bin/sh
# Installs the dependencies, builds, and runs every test: in the release tree
# (build/: g++, -O2, warnings as errors), where the installed library also
# serves a program that embeds it; in the sanitizer tree (build-san/: clang,
# AddressSanitizer + UndefinedBehaviorSanitizer), with the replays of the
# saved fuzz inputs; then every fuzz target for 30 seconds on its seeds, two
# at a time. Each stage prints the seconds it took.
set -eu
# The tests over the shared corpus of real charts and bundles must run here.
export ZUZIRADI_REQUIRE_CORPUS=1
cd "$(dirname "$0")/.."
start=$(date +%s)
mark=$start
stage() {
  now=$(date +%s)
  echo "== $1: $((now - mark)) s (total $((now - start)) s)"
  mark=$now
}

sh scripts/install-deps.sh --tests
stage "install"
sh scripts/build.sh --tests
stage "release tree: build"
(cd build && ctest --output-on-failure -j2)
stage "release tree: tests"
rm -rf build/install build/embed
cmake --install build --prefix build/install >/dev/null
cmake -S examples/embed -B build/embed -G Ninja -DCMAKE_PREFIX_PATH="$PWD/build/install" >/dev/null
cmake --build build/embed
build/embed/recognize examples/helm/hello-web >/dev/null || [ $? -eq 1 ]
build/embed/convert-package examples/helm/hello-web build/embed/hello-web.tgz >/dev/null
build/embed/render-chart examples/helm/hello-web --set replicaCount=3 --release-name demo | grep -q "replicas: 3"
stage "release tree: embedding program"
sh scripts/build.sh --sanitize
stage "sanitizer tree: build"
(cd build-san && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ctest --output-on-failure -j2)
stage "sanitizer tree: tests and fuzz input replays"
sh scripts/fuzz.sh 30
stage "fuzzing"
