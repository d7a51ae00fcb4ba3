#!/usr/bin/env bash
# Makes docs/play.gif, the README's animation: builds quindaro_frames (the program's build,
# Release, in build), lets it find an early super reach with the Eco notice and the premium lamp
# and play it offscreen on the virtual clock, then assembles the frames with ImageMagick.
#
#   scripts/make-gif.sh [scale]      scale of the window in the animation, default 70%
set -euo pipefail
cd "$(dirname "$0")/.."

scale="${1:-70%}"
if ! [[ "$scale" =~ ^[1-9][0-9]?%$|^100%$ ]]; then
  echo "scale must be a percentage from 1% to 100%, as 70%" >&2
  exit 2
fi
# Machine time between frames; a GIF counts its delays in hundredths of a second.
frame_ms=90
out=docs/play.gif

for tool in cmake convert mogrify; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/setup.sh --test installs it)" >&2; exit 1; }
done

cmake --preset program >/dev/null
cmake --build --preset program --target quindaro_frames --parallel "$(nproc)"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/full" "$work/small"

QT_QPA_PLATFORM=offscreen build/tools/frames/quindaro_frames --frame-ms "$frame_ms" \
  "$work/full"

# Scaled one at a time, so ImageMagick never holds the full-size frames together.
mogrify -path "$work/small" -resize "$scale" "$work/full"/frame-*.png
rm -rf "$work/full"

# One palette for every frame and no dithering: the still parts of the picture come out
# identical in every frame, so each GIF frame stores only what moved. The palette is the
# photograph's colours, from a sample of frames, plus the machine's own colours exactly, which
# cover too little of any frame to survive the reduction on their own.
mapfile -t frames < <(find "$work/small" -name 'frame-*.png' | sort)
sample=()
for ((i = 0; i < ${#frames[@]}; i += 8)); do sample+=("${frames[i]}"); done
convert "${sample[@]}" +append +dither -colors 230 -unique-colors "$work/photo.png"
machine=()
for c in 000000 FFFFFF 00FF00 C0FFC0 FF00FF FFC0FF 0000FF 80FFFF E0E0E0 FFFF00 FF0000 FFFF80 \
  00FFFF 00C0C0 8080FF 000080 808080; do
  machine+=("xc:#$c")
done
convert "$work/photo.png" "${machine[@]}" +append -unique-colors "$work/palette.png"

convert -delay "$((frame_ms / 10))" -loop 0 "${frames[@]}" +dither -remap "$work/palette.png" \
  -layers Optimize "$out.tmp.gif"
mv "$out.tmp.gif" "$out"

bytes="$(stat -c %s "$out")"
echo "$out: ${#frames[@]} frames at ${scale}, $((frame_ms / 10))/100 s each," \
  "$(awk -v b="$bytes" 'BEGIN { printf "%.2f MB", b / 1048576 }') ($bytes bytes)"
