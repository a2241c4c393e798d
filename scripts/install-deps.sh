#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks to build shower:
#   scripts/install-deps.sh program   the program: compiler, CMake and the
#                                     libraries of the command line and server
#   scripts/install-deps.sh all       also everything the tests need: GoogleTest,
#                                     Google Benchmark, the Python module's
#                                     toolchain and packages, Node.js with npm
#                                     and the browser of the page's tests
# Packages already present are left alone; nothing is installed when all are.
set -euo pipefail

packages=(
  cmake g++ make
  libcli11-dev libfmt-dev nlohmann-json3-dev libcpp-httplib-dev pkgconf
)
if [ "${1:-all}" = all ]; then
  packages+=(
    libgtest-dev libgmock-dev libbenchmark-dev
    pybind11-dev python3-dev python3-numpy python3-pandas python3-matplotlib
    python3-dask python3-distributed python3-pytest
    chromium nodejs npm
  )
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# node and npm may come from elsewhere than Debian's packages.
if command -v node >/dev/null && command -v npm >/dev/null; then
  keep=()
  for p in "${missing[@]}"; do [ "$p" = nodejs ] || [ "$p" = npm ] || keep+=("$p"); done
  missing=("${keep[@]+"${keep[@]}"}")
fi
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi
