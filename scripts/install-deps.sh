#!/usr/bin/env bash
# Installs every Debian 12 package that building, running and testing Plotrella needs.
# Idempotent: installs only what is missing and refreshes the package lists only then.
# It prints one line per step; the package manager's own output goes to a log file named in that
# line, whose end is shown if a step fails.
set -euo pipefail

# librsvg2-common lets GTK load its theme's SVG icons; --no-install-recommends would leave it out.
packages=(
  build-essential cmake ninja-build pkg-config ccache lld git
  libwxgtk3.2-dev libgtk-3-dev libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev libpng-dev libjpeg-dev libfreetype-dev libexpat1-dev
  libfparser-dev libgsl-dev libusb-1.0-0-dev libcurl4-openssl-dev libfftw3-dev
  libgl-dev libglu1-mesa-dev fonts-dejavu-core librsvg2-common
  gettext locales xvfb xauth libgl1-mesa-dri x11-utils xdotool openbox
  python3 python3-scipy
)

# sudo drops the caller's environment, so the non-interactive setting goes on its command line.
as_root=(env DEBIAN_FRONTEND=noninteractive)
if [ "$(id -u)" -ne 0 ]; then
  as_root=(sudo DEBIAN_FRONTEND=noninteractive)
fi

log=""
# Runs one step with its output in the log; on failure shows the log's end and stops.
step() {
  if ! "$@" >>"$log" 2>&1; then
    echo "install-deps: this step failed: $*" >&2
    echo "install-deps: the end of $log:" >&2
    tail -n 30 "$log" >&2
    exit 1
  fi
}

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -gt 0 ]; then
  log="$(mktemp "${TMPDIR:-/tmp}/plotrella-install-XXXXXX.log")"
  echo "Refreshing the package lists (log: $log)…"
  step "${as_root[@]}" apt-get update -q
  # What apt would install, dependencies included, for the count in the next line.
  count=$(apt-get install -s --no-install-recommends "${missing[@]}" 2>/dev/null | grep -c '^Inst ' || true)
  echo "Installing ${count} packages (log: $log)…"
  step "${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# Tests also run under a locale whose decimal separator is a comma.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  [ -n "$log" ] || log="$(mktemp "${TMPDIR:-/tmp}/plotrella-install-XXXXXX.log")"
  echo "Generating the de_DE.UTF-8 locale (log: $log)…"
  if [ -f /etc/locale.gen ] && grep -q '^# *de_DE.UTF-8 UTF-8' /etc/locale.gen; then
    step "${as_root[@]}" sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
  elif ! grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null; then
    step "${as_root[@]}" sh -c "echo 'de_DE.UTF-8 UTF-8' >> /etc/locale.gen"
  fi
  step "${as_root[@]}" locale-gen
fi
