#!/bin/sh
# Installs the Debian 12 packages that building, testing and benchmarking need.
set -eu
PACKAGES="g++ cmake ninja-build libarchive-dev nettle-dev liblzma-dev libbz2-dev libzstd-dev libyaml-dev nlohmann-json3-dev \
libre2-dev libfmt-dev zlib1g-dev libssl-dev libcrypt-dev tzdata libvalijson-dev json-schema-test-suite libgtest-dev libbenchmark-dev zip unzip tar gzip clang libclang-rt-14-dev"
missing=""
for p in $PACKAGES; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  # shellcheck disable=SC2086
  apt-get install -y -qq $missing
fi
