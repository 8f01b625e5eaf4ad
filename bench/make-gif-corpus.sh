#!/usr/bin/env bash
# make-gif-corpus.sh DIR — writes the GIF decoding benchmark's corpus into DIR: two 4000×4000
# pictures, one smooth (long LZW strings) and one grainy (short strings, the decoder's worst
# case), each as a plain and as an interlaced GIF. ImageMagick makes them from a fixed seed, so
# every run decodes the same files. Takes a minute or two; files already there are kept.
set -euo pipefail
dir=${1:?usage: make-gif-corpus.sh DIR}
mkdir -p "$dir"
# The real ImageMagick, not a wrapper that may stand in front of it on the PATH.
convert=/usr/bin/convert
[ -x "$convert" ] || convert=convert
size=4000x4000

make() {  # make NAME EFFECTS...
  local name=$1
  shift
  if [ -s "$dir/$name-plain.gif" ] && [ -s "$dir/$name-interlaced.gif" ]; then return; fi
  echo "corpus: making $name ($size)" >&2
  "$convert" -seed 4242 -size "$size" plasma:fractal "$@" +dither -remap netscape: \
    "$dir/$name.miff"
  "$convert" "$dir/$name.miff" -interlace none "$dir/$name-plain.gif"
  "$convert" "$dir/$name.miff" -interlace GIF "$dir/$name-interlaced.gif"
  rm -f "$dir/$name.miff"
}

make smooth
make grainy -attenuate 0.6 +noise Gaussian
