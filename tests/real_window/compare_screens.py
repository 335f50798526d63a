#!/usr/bin/env python3
"""Compares a screenshot of a real X window (xwd's dump of the window) with the script driver's
PNG dump of the same screen, pixel by pixel: the window shows the picture scaled by a whole
factor and centred (letterboxed), so each pixel of the PNG must be the block of
factor x factor window pixels at its place.

    compare_screens.py WINDOW.xwd SCREEN.png DECODER.py

Exit status 0 when they match, 1 with the count of differing pixels and the first few otherwise,
2 when a file cannot be read.
"""
import os
import struct
import subprocess
import sys
import tempfile


def read_xwd(path):
    data = open(path, "rb").read()
    if len(data) < 100:
        sys.exit(2)
    fields = struct.unpack(">25I", data[:100])
    (header_size, version, _format, _depth, width, height, _xoffset, byte_order, _unit,
     _bit_order, _pad, bits_per_pixel, bytes_per_line, _visual, red_mask, green_mask, blue_mask,
     _bits_rgb, _entries, ncolors) = fields[:20]
    if version != 7 or bits_per_pixel != 32:
        print("unexpected xwd: version %d, %d bits a pixel" % (version, bits_per_pixel))
        sys.exit(2)
    at = header_size + 12 * ncolors
    order = "<" if byte_order == 0 else ">"

    def shift(mask):
        return (mask & -mask).bit_length() - 1

    shifts = [(red_mask, shift(red_mask)), (green_mask, shift(green_mask)),
              (blue_mask, shift(blue_mask))]
    rows = []
    for y in range(height):
        line = data[at + y * bytes_per_line:at + y * bytes_per_line + 4 * width]
        values = struct.unpack(order + "%dI" % width, line)
        rows.append([tuple((v & m) >> s for m, s in shifts) for v in values])
    return width, height, rows


def read_png(path, decoder):
    with tempfile.TemporaryDirectory() as work:
        raw = os.path.join(work, "screen.raw")
        subprocess.run([sys.executable, decoder, path, raw], check=True)
        data = open(raw, "rb").read()
    width, height = struct.unpack("<II", data[:8])
    pixels = data[8:]
    return width, height, lambda x, y: tuple(pixels[3 * (y * width + x):3 * (y * width + x) + 3])


def main(xwd_path, png_path, decoder):
    ww, wh, window = read_xwd(xwd_path)
    pw, ph, picture = read_png(png_path, decoder)
    scale = min(ww // pw, wh // ph)
    if scale < 1:
        print("window %dx%d smaller than the picture %dx%d" % (ww, wh, pw, ph))
        return 1
    ox, oy = (ww - pw * scale) // 2, (wh - ph * scale) // 2
    differing, shown = 0, []
    for y in range(ph):
        for x in range(pw):
            want = picture(x, y)
            for dy in range(scale):
                got = window[oy + y * scale + dy][ox + x * scale:ox + (x + 1) * scale]
                if any(pixel != want for pixel in got):
                    differing += 1
                    if len(shown) < 5:
                        shown.append("(%d,%d) window %s, dump %s" % (x, y, got[0], want))
                    break
    if differing:
        print("%d of %d pixels differ (window %dx%d, scale %d): %s" %
              (differing, pw * ph, ww, wh, scale, "; ".join(shown)))
        return 1
    print("window %dx%d shows the dump's %dx%d picture at scale %d, pixel for pixel" %
          (ww, wh, pw, ph, scale))
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit("usage: compare_screens.py WINDOW.xwd SCREEN.png DECODER.py")
    sys.exit(main(*sys.argv[1:]))
