#!/usr/bin/env bash
# Renders the background picture and the icons from the public-domain NASA Blue Marble
# texture that Debian ships in xplanet-images. The outputs are committed; run this again
# only to change them. Needs: xplanet, xplanet-images, imagemagick.
#
#   earth.png                the picture, 711 x 728, drawn pixel for pixel at scale 1
#   earth@1.5x.png           the same view with 1.5 and 2 times the pixels, for screens with
#   earth@2x.png             those device pixel ratios; each covers the same 711 x 728
#   earth@3x.png             logical pixels (the 3x for the web page scaled up on a large
#                            screen)
#   icon-{16,32,48}.png      the window icon, 16 colours
#   icon-{64,96}.png         the same icon for 32 and 48 logical pixels at scale 2
#   app-icon-N.png           the desktop's icon (menu, software centre), full colour,
#                            N = 16 24 32 48 64 128 256, and 192 and 512 for the web page's
#                            manifest (a phone's home screen and splash)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One view for every output: the globe sits under the reels, Japan near the middle. A fixed
# date keeps the lighting, and so the files, the same on every run.
view=(-body earth -latitude 22 -longitude 135 -radius 44 -date 20260321.030000 -starfreq 0
  -quality 100)

# The window's client area is 705 x 694 pixels; the picture is a little larger and is cut
# off at the right and bottom. xplanet puts the globe's centre on the middle of the pixel
# named by -center, here (352.5, 340.5) in continuous coordinates.
xplanet -num_times 1 -output "$work/earth.png" -geometry 711x728 -center +352+340 "${view[@]}"
convert "$work/earth.png" -strip -define png:color-type=2 "$here/earth.png"

# The finer pictures come from one render at three times the size, whose globe centre
# (1057.5, 1021.5) is exactly three times the one above. Scaling it by 1/2 and by 2/3 keeps
# that centre at exactly 1.5 and 2 times the one above, so each finer picture matches the
# picture above when scaled down. An integer centre at 2x itself would sit half a pixel off.
# The render is one column wider than 3 x 711 so that half of it is a whole 1067 columns.
xplanet -num_times 1 -output "$work/earth-3x.png" -geometry 2134x2184 -center +1057+1021 \
  "${view[@]}"
convert "$work/earth-3x.png" -filter Lanczos -resize 1067x1092! -strip \
  -define png:color-type=2 "$here/earth@1.5x.png"
convert "$work/earth-3x.png" -crop 2133x2184+0+0 +repage -filter Lanczos -resize 1422x1456! \
  -strip -define png:color-type=2 "$here/earth@2x.png"
convert "$work/earth-3x.png" -crop 2133x2184+0+0 +repage -strip -define png:color-type=2 \
  "$here/earth@3x.png"

# Window icons: the globe alone, on a transparent ground, quantised to 16 colours.
radius=$((728 * 44 / 100 + 2))
convert "$work/earth.png" -crop "$((2 * radius))x$((2 * radius))+$((352 - radius))+$((340 - radius))" +repage \
  "$work/globe.png"
for px in 16 32 48 64 96; do
  convert "$work/globe.png" -resize "${px}x${px}" \
    \( -size "${px}x${px}" xc:black -fill white -draw "circle $((px / 2)),$((px / 2)) $((px / 2)),0" \) \
    -alpha off -compose copy_opacity -composite \
    -dither None -colors 16 -strip "PNG8:$here/icon-$px.png"
done

# The desktop's icon: the same globe in full colour with a smooth edge, from the large
# render so that even 256 pixels are a reduction. The square is odd-sized so that the
# globe's centre, the middle of pixel (1057, 1021), is the middle of its centre pixel, where
# ImageMagick's drawing coordinates put (966, 966); the globe is 2 x 960.96 pixels across.
side=1933
convert "$work/earth-3x.png" -crop "${side}x${side}+$((1057 - side / 2))+$((1021 - side / 2))" +repage \
  \( -size "${side}x${side}" xc:black -fill white \
     -draw "translate $((side / 2)),$((side / 2)) circle 0,0 0,960.96" \) \
  -alpha off -compose copy_opacity -composite "$work/globe-3x.png"
for px in 16 24 32 48 64 128 192 256 512; do
  convert "$work/globe-3x.png" -filter Lanczos -resize "${px}x${px}" -strip \
    -define png:color-type=6 "$here/app-icon-$px.png"
done
