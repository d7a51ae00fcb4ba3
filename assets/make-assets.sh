#!/usr/bin/env bash
# Renders the background picture and the window icon from the public-domain NASA
# Blue Marble texture that Debian ships in xplanet-images. The outputs are committed;
# run this again only to change them. Needs: xplanet, xplanet-images, imagemagick.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The window's client area is 705 x 694 pixels; the picture is a little larger and is
# cut off at the right and bottom. The globe sits under the reels, Japan near the middle.
# A fixed date keeps the lighting, and so the file, the same on every run.
xplanet -num_times 1 -output "$work/earth.png" -geometry 711x728 -body earth \
  -latitude 22 -longitude 135 -center +352+340 -radius 44 \
  -date 20260321.030000 -starfreq 0 -quality 100
convert "$work/earth.png" -strip -define png:color-type=2 "$here/earth.png"

# Icons: the globe alone, on a transparent ground, quantised to 16 colours.
radius=$((728 * 44 / 100 + 2))
convert "$work/earth.png" -crop "$((2 * radius))x$((2 * radius))+$((352 - radius))+$((340 - radius))" +repage \
  "$work/globe.png"
for px in 16 32 48; do
  convert "$work/globe.png" -resize "${px}x${px}" \
    \( -size "${px}x${px}" xc:black -fill white -draw "circle $((px / 2)),$((px / 2)) $((px / 2)),0" \) \
    -alpha off -compose copy_opacity -composite \
    -dither None -colors 16 -strip "PNG8:$here/icon-$px.png"
done
