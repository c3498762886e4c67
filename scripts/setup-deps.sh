#!/usr/bin/env bash
# Installs the Debian packages that the build and the tests need, only those
# that are missing. Safe to run again.
set -euo pipefail

packages=(
  cmake ninja-build g++ make pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev libgl-dev libglu1-mesa-dev libegl-dev libgl1-mesa-dri libegl-mesa0
  clang libclang-rt-dev lld
  ccache locales
  libasound2-dev  # the platform's beeps (ALSA)
  fonts-ipafont-gothic  # Japanese glyphs for the windows' Japanese texts
  xvfb  # a private X display: the server's tests on a screen, where a message box waits for an answer
  qt6-translations-l10n  # Qt's own texts (box buttons, the colour dialog) in French, German and Japanese
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; elif command -v sudo >/dev/null; then sudo "$@"; else
    echo "setup-deps: need root to run: $*" >&2; exit 1; fi
}

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup-deps: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  as_root apt-get update -qq || true
  as_root apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# A comma-decimal locale, so that tests prove our numbers ignore the locale.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  echo "setup-deps: generating de_DE.UTF-8"
  if [ -f /etc/locale.gen ]; then
    as_root sed -i 's/^# *\(de_DE.UTF-8 UTF-8\)/\1/' /etc/locale.gen
    grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | as_root tee -a /etc/locale.gen >/dev/null
    as_root locale-gen >/dev/null
  else
    as_root localedef -i de_DE -f UTF-8 de_DE.UTF-8
  fi
fi
