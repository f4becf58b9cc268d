#!/usr/bin/env bash
# Installs what `make test-arm64` needs and the machine lacks: Debian's cross
# compiler for arm64, qemu's user-mode emulator that runs its binaries here,
# and GoogleTest's sources, which the arm64 build compiles for itself. Does
# nothing when all three are there. Installing takes root and apt-get; without
# them it names the packages and fails. With --check it installs nothing,
# only fails naming what is missing.
set -euo pipefail
missing=()
command -v aarch64-linux-gnu-g++ >/dev/null 2>&1 || missing+=(g++-aarch64-linux-gnu)
command -v qemu-aarch64 >/dev/null 2>&1 || missing+=(qemu-user)
[ -f /usr/src/googletest/CMakeLists.txt ] || missing+=(libgtest-dev)
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
if [ "${1:-}" = --check ] || [ "$(id -u)" -ne 0 ] || ! command -v apt-get >/dev/null 2>&1; then
  echo "error: the arm64 build needs ${missing[*]}; as root, run" \
       "bash tools/install_arm64_tools.sh (or apt-get install ${missing[*]})" >&2
  exit 1
fi
echo "installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
