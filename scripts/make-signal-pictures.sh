#!/usr/bin/env bash
# Draws the two signal pictures the configuration panel shows beside an output's logic level:
# assets/high.jpg (active high: the line rises while the output is active) and assets/low.jpg
# (active low: the line falls while active). Needs ImageMagick's convert.
set -euo pipefail
out="$(cd "$(dirname "$0")/.." && pwd)/assets"
font=DejaVu-Sans

# draw NAME CAPTION IDLE ACTIVE: the active time shaded, the two levels, the signal (at the
# idle level, then the active level, then idle again) and the caption.
draw() {
    local idle=$3 active=$4
    convert -size 300x112 xc:white \
        -stroke none -fill '#e6eef8' -draw "rectangle 110,20 200,92" \
        -stroke '#d0d0d0' -strokewidth 1 \
        -draw "line 20,28 290,28" -draw "line 20,84 290,84" \
        -stroke none -fill '#666666' -font "$font" -pointsize 11 \
        -draw "text 6,32 '1'" -draw "text 6,88 '0'" \
        -fill '#1f5fa8' -pointsize 10 -draw "text 134,106 'ACTIVE'" \
        -stroke '#1f5fa8' -strokewidth 4 -fill none \
        -draw "line 20,$idle 110,$idle" -draw "line 110,$idle 110,$active" \
        -draw "line 110,$active 200,$active" -draw "line 200,$active 200,$idle" \
        -draw "line 200,$idle 290,$idle" \
        -stroke none -fill black -pointsize 13 -font "$font-Bold" -draw "text 20,14 '$2'" \
        -quality 92 "$out/$1"
}

draw high.jpg "ACTIVE HIGH" 84 28
draw low.jpg "ACTIVE LOW" 28 84
echo "wrote $out/high.jpg and $out/low.jpg"
