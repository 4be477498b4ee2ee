#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those that are missing.
set -euo pipefail
packages=(
  build-essential cmake pkg-config libgtest-dev libgmock-dev libbenchmark-dev zlib1g-dev
  libjpeg62-turbo-dev libtinyxml-dev libgtk-3-dev libcurl4-openssl-dev libmpv-dev
  libwmf-dev libemf2svg-dev librsvg2-dev fonts-liberation2 fonts-dejavu-core xvfb xauth
  python3
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
