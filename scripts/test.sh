#!/bin/sh
# Installs dependencies, builds, and runs every test: a normal build, then an
# AddressSanitizer + UndefinedBehaviorSanitizer build.
set -eu
# The tests over the shared corpus of real charts and bundles must run here.
export ZUZIRADI_REQUIRE_CORPUS=1
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh
sh scripts/build.sh build -DZUZIRADI_WERROR=ON
(cd build && ctest --output-on-failure -j2)
# The installed library and its package config serve a program that embeds it.
rm -rf build/install build/embed
cmake --install build --prefix build/install >/dev/null
cmake -S examples/embed -B build/embed -G Ninja -DCMAKE_PREFIX_PATH="$PWD/build/install" >/dev/null
cmake --build build/embed
build/embed/recognize examples/helm/hello-web >/dev/null || [ $? -eq 1 ]
BUILD_TYPE=Debug sh scripts/build.sh build-asan -DZUZIRADI_WERROR=ON -DZUZIRADI_SANITIZE=ON -DZUZIRADI_BENCH=OFF
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ctest --output-on-failure -j2)
# Every fuzz target, briefly, on its seeds: a fault the seeds reach fails here.
sh scripts/fuzz.sh 30
