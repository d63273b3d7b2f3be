#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need.
# Idempotent and quiet when everything is already there.
set -euo pipefail

packages=(
  cmake ninja-build g++ lld pkg-config ccache clang-format-14
  # The test build and the fuzz programs are compiled by clang, with its sanitizer and fuzzer runtimes.
  clang libclang-rt-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev liblua5.1-0-dev lua5.1 libexpat1-dev zlib1g-dev
  libgl-dev libgl1-mesa-dri
  # The OpenAL library the sound device looks for at run time (opened, never linked).
  libopenal1
  libavformat-dev libavcodec-dev libavutil-dev libswscale-dev
  libx11-dev xvfb xauth xdotool python3 python3-numpy zip unzip libxml2-utils graphviz
  python3-pil imagemagick netpbm
  curl
  # The LAN tests make a network of their own (a veth pair in a namespace).
  iproute2
  # The chat client's tests talk to a real chat server started on the loopback.
  ngircd
  libfreetype-dev fonts-dejavu-core
  # The Gribs' speech banks are spoken at build time.
  espeak-ng
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing missing packages: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
