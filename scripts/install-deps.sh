#!/usr/bin/env bash
# Installs those of the Debian packages named on the command line that this
# machine lacks (as root, or through sudo); nothing when all are there. The
# README's two commands name what the program and what the tests need:
#   scripts/install-deps.sh cmake g++ libcli11-dev ...
# Node.js and npm count as present when node and npm are on the PATH, from
# wherever they came.
set -euo pipefail

packages=("$@")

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
