#!/usr/bin/env bash
# Draws the logo the About window shows: a banknote on a blue-green badge above the square
# wave of a serial line. Writes assets/images/tarnel-logo.png (96 x 96, transparent corners).
# Needs ImageMagick's convert. Drawn at four times the size, then scaled down for smooth edges.
set -euo pipefail
out="$(cd "$(dirname "$0")/.." && pwd)/assets/images"
mkdir -p "$out"
font=DejaVu-Sans-Bold

convert -size 384x384 xc:none \
    -fill '#17607a' -stroke none -draw "roundrectangle 8,8 375,375 64,64" \
    -fill '#1d7893' -draw "roundrectangle 8,8 375,190 64,64" -draw "rectangle 8,120 375,190" \
    -fill '#f2f8ee' -stroke '#9cc9a4' -strokewidth 8 -draw "roundrectangle 52,84 332,244 18,18" \
    -fill none -stroke '#2e8b57' -strokewidth 6 -draw "roundrectangle 72,104 312,224 10,10" \
    -fill '#2e8b57' -stroke none -draw "circle 192,164 192,212" \
    -fill '#f2f8ee' -font "$font" -pointsize 84 -gravity NorthWest -draw "text 165,117 'T'" \
    -fill '#2e8b57' -draw "circle 104,132 104,142" -draw "circle 280,196 280,206" \
    -fill none -stroke '#ffd166' -strokewidth 14 \
    -draw "stroke-linejoin round stroke-linecap round polyline 52,318 100,318 100,282 148,282 148,318 196,318 196,282 244,282 244,318 332,318" \
    -resize 96x96 -strip "$out/tarnel-logo.png"
echo "wrote $out/tarnel-logo.png"
