#!/usr/bin/env bash
# Installs every Debian 12 package that building, running and testing Plotrella needs.
# Idempotent: installs only what is missing and refreshes the package lists only then.
set -euo pipefail

# librsvg2-common lets GTK load its theme's SVG icons; --no-install-recommends would leave it out.
packages=(
  build-essential cmake ninja-build pkg-config ccache lld git
  libwxgtk3.2-dev libgtk-3-dev libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev libpng-dev libjpeg-dev libfreetype-dev libexpat1-dev
  libfparser-dev libgsl-dev libusb-1.0-0-dev libcurl4-openssl-dev libfftw3-dev
  libgl-dev libglu1-mesa-dev fonts-dejavu-core librsvg2-common
  gettext locales xvfb xauth libgl1-mesa-dri x11-utils xdotool
  python3 python3-scipy
)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Tests also run under a locale whose decimal separator is a comma.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  echo "Generating the de_DE.UTF-8 locale"
  if [ -f /etc/locale.gen ] && grep -q '^# *de_DE.UTF-8 UTF-8' /etc/locale.gen; then
    $SUDO sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
  elif ! grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null; then
    echo 'de_DE.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
  fi
  $SUDO locale-gen >/dev/null
fi
