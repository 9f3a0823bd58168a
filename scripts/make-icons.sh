#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes the PNG sizes of the program icon from app/resources/seqlens.svg into
# app/resources/icons/<size>x<size>/seqlens.png, where the packages take them
# from. Run it after a change of the SVG and commit the PNGs with it; it
# installs librsvg2-bin (rsvg-convert) when that is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v rsvg-convert > /dev/null; then
    SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO="sudo"
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq librsvg2-bin > /dev/null
fi
for size in 16 22 24 32 48 64 128 256; do
    mkdir -p "app/resources/icons/${size}x${size}"
    rsvg-convert -w "$size" -h "$size" -o "app/resources/icons/${size}x${size}/seqlens.png" app/resources/seqlens.svg
done
echo "icons made: $(ls app/resources/icons | tr '\n' ' ')"
