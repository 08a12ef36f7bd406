#!/bin/sh
# Installs the Debian 12 packages the build needs, without recommended
# packages. Usage: scripts/install-deps.sh [--tests]
#   (no flag)  what building the library and the zuziradi program needs: the
#              compiler, CMake and Ninja, and the libraries with their static
#              archives (the program is linked statically);
#   --tests    also what the test command needs: GoogleTest, Google
#              Benchmark, clang with its sanitizer and libFuzzer runtimes and
#              lld (the sanitizer tree), the JSON Schema test suite (schema
#              tests) and zip (fuzz seeds).
set -eu
PACKAGES="g++ cmake ninja-build pkg-config libarchive-dev nettle-dev liblzma-dev libbz2-dev libzstd-dev zlib1g-dev \
libyaml-dev nlohmann-json3-dev libre2-dev libssl-dev libcrypt-dev tzdata"
if [ "${1:-}" = "--tests" ]; then
  PACKAGES="$PACKAGES libgtest-dev libbenchmark-dev clang lld libclang-rt-14-dev json-schema-test-suite zip"
fi
missing=""
for p in $PACKAGES; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  # shellcheck disable=SC2086
  apt-get install -y -qq --no-install-recommends $missing
fi
