#!/usr/bin/env bash
# make-fixtures.sh — remakes the picture fixtures of the image decoder tests in this folder.
#
# Each GIF and XBM here was written by ImageMagick from a source picture that this script draws
# (PPM for colour, PBM for bitmaps) and that sits beside it: the tests decode the GIF or XBM
# and compare every pixel with the source. The fixtures are committed, so the tests need no
# ImageMagick and the malformed variants they cut from them stay byte-exact; rerun this only
# to change them, then check the tests still pass. local-table.gif is colours-16.gif with its
# colour table moved into the image (ImageMagick never writes the first image that way) and a
# wrong global table put in its place. (Tiny interlaced pictures are built by the tests
# themselves: this ImageMagick writes the rows of 3- and 4-row interlaced GIFs in a wrong order.)
set -euo pipefail
cd "$(dirname "$0")"
convert=/usr/bin/convert  # the real ImageMagick, not a wrapper in front of it on the PATH
[ -x "$convert" ] || convert=convert

python3 - <<'PY'
def colour(i):
    """Distinct colours for indices 0..255."""
    return ((i * 37) % 256, (i * 91 + 17) % 256, (i * 53 + 100) % 256)

assert len({colour(i) for i in range(256)}) == 256

def ppm(name, width, height, colours, seed=0):
    rows = bytearray()
    for y in range(height):
        for x in range(width):
            rows += bytes(colour((x * 7 + y * 13 + (x * y + seed) % 5 + seed) % colours))
    with open(name, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (width, height) + rows)

def pbm(name, width, height):
    rows = bytearray()
    for y in range(height):
        row = bytearray((width + 7) // 8)
        for x in range(width):
            if (x * x + 3 * y) % 7 < 3 or x == y:
                row[x // 8] |= 0x80 >> (x % 8)
        rows += row
    with open(name, "wb") as f:
        f.write(b"P4\n%d %d\n" % (width, height) + rows)

for bits in range(1, 9):
    ppm("colours-%d.ppm" % (1 << bits), 29, 13, 1 << bits)
ppm("plain.ppm", 61, 37, 256)
ppm("wide.ppm", 64, 20, 200, seed=3)
ppm("frame-first.ppm", 20, 10, 12, seed=2)
ppm("frame-second.ppm", 30, 20, 9, seed=4)
ppm("transparent.ppm", 17, 9, 16, seed=5)
pbm("bitmap-37x11.pbm", 37, 11)
pbm("bitmap-10x4.pbm", 10, 4)
PY

for n in 2 4 8 16 32 64 128 256; do "$convert" colours-$n.ppm colours-$n.gif; done
"$convert" plain.ppm -interlace none plain.gif
"$convert" wide.ppm -interlace none wide.gif
"$convert" plain.ppm -interlace GIF interlaced.gif
"$convert" wide.ppm -interlace GIF interlaced-wide.gif
"$convert" -page 40x30+3+2 frame-first.ppm -page 40x30+0+0 frame-second.ppm frames.gif
# Colour index 5 of the source becomes the transparent colour.
"$convert" transparent.ppm -transparent "rgb(185,216,109)" transparent.gif
"$convert" bitmap-37x11.pbm bitmap-37x11.xbm
"$convert" bitmap-10x4.pbm bitmap-10x4.xbm

python3 - <<'PY'
def table_end(data):
    """Offset after the header, screen descriptor and global colour table."""
    packed = data[10]
    return 13 + (3 << ((packed & 7) + 1) if packed & 0x80 else 0)

data = bytearray(open("colours-16.gif", "rb").read())
end = table_end(data)
table = data[13:end]
pos = end
while data[pos] == 0x21:  # skip extensions to the image descriptor
    pos += 2
    while data[pos]:
        pos += data[pos] + 1
    pos += 1
assert data[pos] == 0x2C
descriptor = pos + 10
data[descriptor - 1] |= 0x80 | (data[10] & 7)  # a local table of the global table's size
data[descriptor:descriptor] = table
data[13:end] = bytes([1, 2, 3]) * (len(table) // 3)  # a global table the image must not use
open("local-table.gif", "wb").write(data)
PY

# Plain colour blocks for the printing tests: a picture found on a printed page by its colour,
# and one taller than a printed page (800 pixels are 3333 at 300 dots per inch).
"$convert" -size 60x40 xc:'#FF0000' -type Palette red-60x40.gif
"$convert" -size 40x800 xc:'#0000FF' -type Palette blue-40x800.gif

# Every GIF (first frame) must give back its source exactly, the transparent one aside.
for gif in colours-*.gif plain.gif wide.gif interlaced*.gif local-table.gif; do
  src=${gif%.gif}.ppm
  case $gif in interlaced.gif) src=plain.ppm ;; interlaced-wide.gif) src=wide.ppm ;;
    local-table.gif) src=colours-16.ppm ;; esac
  cmp -s <("$convert" "$gif" -depth 8 rgb:-) <("$convert" "$src" -depth 8 rgb:-) ||
    { echo "make-fixtures: $gif does not match $src" >&2; exit 1; }
done
cmp -s <("$convert" "frames.gif[0]" -depth 8 rgb:-) <("$convert" frame-first.ppm -depth 8 rgb:-) ||
  { echo "make-fixtures: frames.gif does not match frame-first.ppm" >&2; exit 1; }
echo "make-fixtures: done"
