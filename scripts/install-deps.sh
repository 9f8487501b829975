#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the host need.
# Idempotent: asks apt only for what is missing. Run as root (or with sudo).
set -euo pipefail

PACKAGES=(
  g++ cmake ninja-build make clang pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  liblua5.3-dev zlib1g-dev libpugixml-dev
  libhowardhinnant-date-dev tzdata
  libarchive-dev libgif-dev libpng-dev libjpeg-dev
  # fonts: FreeType, and the Latin and CJK faces of the tests and the sample game
  libfreetype-dev fonts-dejavu-core fonts-wqy-microhei
  nettle-dev
  # the linear-time regular expressions of the hyper-text filter
  libre2-dev
  libcurl4-openssl-dev nginx-light openssl python3
  # the baseline of the download benchmark
  curl
  # the baseline of the pattern library's differential test and benchmark
  lua-lpeg
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "install-deps: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
