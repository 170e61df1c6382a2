#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Draws the program's logo, assets/logo.jpg: "Vantorel" in glowing amber over a rule and
# "Lanterfold Edition" on black. 500x300, baseline JFIF JPEG with three components.
#
# The About box lays its labels over the picture: a column at x 294-404 in the top 118 rows, the
# edition at 150,192-206 and the addresses from row 264 down at the left. The drawing keeps clear
# of them, and of everything right of column 409, which the main window does not show.
#
#   scripts/make-logo.sh [OUTPUT.jpg]     (needs ImageMagick and the DejaVu fonts)
set -euo pipefail
out=${1:-$(cd "$(dirname "$0")/.." && pwd)/assets/logo.jpg}
fonts=/usr/share/fonts/truetype/dejavu
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
amber='#ff8a2a'

# The title's letters, white on black: the mask of its colours and of its glow.
convert -size 500x300 xc:black -font "$fonts/DejaVuSerif-Bold.ttf" -pointsize 68 -fill white \
    -gravity north -annotate -8+116 Vantorel "$work/mask.png"
# A soft amber halo around them.
convert "$work/mask.png" -blur 0x6 \( -size 500x300 xc:"$amber" \) -compose multiply -composite \
    -evaluate multiply 0.85 "$work/glow.png"
# The letters themselves, pale at the top and deep amber at the foot.
convert -size 500x300 xc:'#d9661a' \( -size 500x56 gradient:'#ffe4b8-#df6e1a' \) -geometry +0+124 \
    -compose over -composite "$work/mask.png" -alpha off -compose copy_opacity -composite "$work/title.png"

convert -size 500x300 xc:black \
    "$work/glow.png" -compose screen -composite \
    "$work/title.png" -compose over -composite \
    -stroke '#c9803c' -strokewidth 1.5 -draw 'line 92,214 308,214' \
    -stroke none -fill '#d9903f' -draw 'circle 200,214 203,214' \
    -font "$fonts/DejaVuSerif-Italic.ttf" -pointsize 26 -fill '#f3d9a8' \
    -gravity north -annotate -50+222 'Lanterfold Edition' \
    -strip -type TrueColor -interlace none -sampling-factor 2x2 -quality 90 "$out"
