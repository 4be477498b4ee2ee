#!/usr/bin/env bash
# Installs the Debian packages the build and tests need, only those that are missing.
# One package a line, so that additions do not collide.
set -euo pipefail
packages=(
  build-essential
  # The test build's compiler and the linker of every build.
  clang
  lld
  cmake
  pkg-config
  libgtest-dev
  libgmock-dev
  libbenchmark-dev
  zlib1g-dev
  libjpeg62-turbo-dev
  libtinyxml-dev
  libgtk-3-dev
  libx11-dev
  libcurl4-openssl-dev
  libmpv-dev
  libwmf-dev
  libemf2svg-dev
  librsvg2-dev
  fonts-liberation2
  fonts-dejavu-core
  xvfb
  xauth
  python3
  # Independent decoders and tools that tests compare against.
  python3-pil
  imagemagick
  libjpeg-turbo-progs
  gifsicle
  netpbm
  # Makes the tiny sound and video fixtures of the media tests.
  ffmpeg
  # Peers of the benchmarks.
  libpng-dev
  libgif-dev
  # Real input, read-back and drawing reports for the on-screen benchmarks.
  libxtst-dev
  libxdamage-dev
  libxext-dev
  # Real input through the X server, a decimal-comma locale, self-signed certificates.
  xdotool
  # A window manager the display tests run under, and the tool that tells it is there.
  openbox
  x11-utils
  locales
  openssl
  # Renders printed PDFs for the printing tests.
  poppler-utils
  # A keyboard layout with dead keys for the input-method test.
  x11-xkb-utils
  # The desktop's mail hand-over, run for real by the mail tests.
  xdg-utils
  # GLib's own desktop-entry launcher (gio launch), run by the launcher test.
  libglib2.0-bin
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  lock=(-o DPkg::Lock::Timeout=600)
  $sudo apt-get "${lock[@]}" update -qq
  $sudo apt-get "${lock[@]}" install -y -qq --no-install-recommends "${missing[@]}"
fi
# A decimal-comma locale for the tests that check numbers stay in the C locale.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  if [ -f /etc/locale.gen ]; then
    $sudo sed -i 's/^# *\(de_DE.UTF-8 UTF-8\)/\1/' /etc/locale.gen
    grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | $sudo tee -a /etc/locale.gen >/dev/null
    $sudo locale-gen >/dev/null 2>&1 || true
  fi
fi
