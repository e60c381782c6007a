#!/usr/bin/env bash
# Installs the Debian packages the build and the tests use, when missing.
# Runs apt-get only as root; otherwise it lists what is missing and goes on
# (tests that need a missing tool skip).
set -u
packages=(
  cmake ninja-build g++ make libgtest-dev libgmock-dev
  hfsutils sleuthkit libtsk-dev parted xorriso 7zip libfshfs-utils
  clang libclang-rt-14-dev lld util-linux ccache tmux socat xxd libvterm-dev libncurses-dev
)
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -ne 0 ]; then
  echo "install-deps: not root; missing packages: ${missing[*]}" >&2
  exit 0
fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
if ! apt-get install -y -q --no-install-recommends "${missing[@]}"; then
  apt-get update -q && apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
