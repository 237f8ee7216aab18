#!/usr/bin/env bash
# Shared by ./run and ./test: installs the Debian packages the project needs
# (through sudo when not root), then configures and builds.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

packages=(
  build-essential cmake ninja-build
  # the linker (cmake/Linker.cmake)
  lld
  qt6-base-dev qt6-base-dev-tools libqt6gui6 qt6-qpa-plugins libgl-dev
  # the font configuration, read ahead while the window opens
  libfontconfig-dev
  libbenchmark-dev
  xvfb xauth xdotool
  # a window manager and the X clients that read windows back, for the tests
  # of the window under a window manager
  openbox x11-utils
  fonts-liberation fonts-dejavu-core tzdata
  # sanitizer build, fuzzing, leak checks, format and lint checks (clang-tidy
  # 22 is Debian 12's too, from its security archive)
  clang libclang-rt-14-dev clang-format clang-tidy-22 valgrind
  # install and package checks
  desktop-file-utils appstream dpkg-dev file groff-base
  # the console through the accessibility bus and the keyboard
  python3-pyatspi at-spi2-core dbus-x11 xdotool
  # the Modbus TCP server (--modbus) and the independent client that tests it
  # (Debian 12's python3-pymodbus does not import without a package it does
  # not depend on)
  qt6-serialbus-dev mbpoll
  # rbu-report's PDF read back by a real reader in the tests
  poppler-utils
  # rbu-report's workbook (--xlsx), read back by a real reader in the tests
  libxlsxwriter-dev python3-openpyxl
  # rbu-grade's exercise files
  libtomlplusplus-dev
  # rbu-instructor's live page, and the headless browser that tests it
  qt6-websockets-dev chromium python3-websocket
)

missing_packages() {
  local p
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || echo "$p"
  done
}

install_packages() {
  if ! command -v apt-get >/dev/null 2>&1 || ! command -v dpkg-query >/dev/null 2>&1; then
    echo "This system has no apt. Install these (Debian names) and run again:" >&2
    printf '  %s\n' "${packages[@]}" >&2
    exit 1
  fi
  local missing
  missing=$(missing_packages)
  [ -z "$missing" ] && return 0
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null 2>&1 || { echo "Not root and no sudo; install as root: $missing" >&2; exit 1; }
    sudo=(sudo)
  fi
  echo "Installing: $(echo $missing)"
  "${sudo[@]}" apt-get update -qq
  # shellcheck disable=SC2086
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends $missing
}

build() {
  cd "$root"
  "$root/scripts/configure.sh" default
  cmake --build --preset default
}

install_packages
# --packages-only: the packages, no build (./test --quick builds what it runs).
[ "${1:-}" = --packages-only ] || build
