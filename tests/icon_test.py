#!/usr/bin/python3
"""The page's icons, made small, still show the head as painted: each is a
palette PNG of its size, and each pixel, over a dark and a light ground,
lies within a few levels of the icon paint_pictures paints afresh.

Usage: icon_test.py PAINT_PICTURES ICON.png=SIZE..."""
import os
import struct
import subprocess
import sys
import tempfile
import zlib

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
PALETTE = 3
RGBA = 6
# A palette of 256 colours for a picture of thousands: each pixel may move
# a little, never far, and the whole hardly at all.
MOST_LEVELS_OFF = 32
MEAN_LEVELS_OFF = 1.0
# A chunk: its length and its kind (4 bytes each), its body, its CRC (4).
CHUNK_HEAD, CHUNK_CRC = 8, 4
GROUNDS = [(0x1b, 0x17, 0x14), (0xff, 0xff, 0xff)]  # the page's own, and a light launcher's


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    return a if pa <= pb and pa <= pc else b if pb <= pc else c


def read_png(path):
    """(width, height, colour type, [(r, g, b, a)] row by row)"""
    with open(path, "rb") as f:
        data = f.read()
    if not data.startswith(PNG_SIGNATURE):
        raise ValueError(path + " is no PNG")
    at, chunks, idat = len(PNG_SIGNATURE), {}, b""
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + CHUNK_HEAD])
        body = data[at + CHUNK_HEAD:at + CHUNK_HEAD + length]
        if kind == b"IDAT":
            idat += body
        else:
            chunks[kind] = body
        at += CHUNK_HEAD + length + CHUNK_CRC
    width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", chunks[b"IHDR"])
    if interlace or colour not in (PALETTE, RGBA) or (colour == RGBA and depth != 8):
        raise ValueError("%s: colour type %d, depth %d, interlace %d is not read here" % (path, colour, depth, interlace))
    bits_per_pixel = depth if colour == PALETTE else 32
    row_bytes = (width * bits_per_pixel + 7) // 8
    step = max(1, bits_per_pixel // 8)
    raw = zlib.decompress(idat)
    rows, previous = [], bytearray(row_bytes)
    for y in range(height):
        start = y * (row_bytes + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + row_bytes])
        for i in range(row_bytes):
            left = line[i - step] if i >= step else 0
            up, up_left = previous[i], previous[i - step] if i >= step else 0
            line[i] = (line[i] + [0, left, up, (left + up) // 2, paeth(left, up, up_left)][kind]) & 0xff
        rows.append(line)
        previous = line
    pixels = []
    if colour == RGBA:
        for line in rows:
            pixels += [tuple(line[i:i + 4]) for i in range(0, row_bytes, 4)]
    else:
        palette = chunks[b"PLTE"]
        opacity = chunks.get(b"tRNS", b"")
        for line in rows:
            for x in range(width):
                bit = x * depth
                index = (line[bit // 8] >> (8 - depth - bit % 8)) & ((1 << depth) - 1)
                alpha = opacity[index] if index < len(opacity) else 255
                pixels.append(tuple(palette[3 * index:3 * index + 3]) + (alpha,))
    return width, height, colour, pixels


def over(pixel, ground):
    return [(c * pixel[3] + g * (255 - pixel[3])) / 255 for c, g in zip(pixel[:3], ground)]


def main():
    painter, icons = sys.argv[1], sys.argv[2:]
    failures = []
    with tempfile.TemporaryDirectory() as scratch:
        for argument in icons:
            path, size = argument.rsplit("=", 1)
            name = os.path.basename(path)
            painted_path = os.path.join(scratch, name)
            subprocess.run([painter, "--icon", painted_path, size], check=True)
            width, height, colour, shipped = read_png(path)
            _, _, _, painted = read_png(painted_path)
            if (width, height) != (int(size), int(size)):
                failures.append("%s is %dx%d, not %sx%s" % (name, width, height, size, size))
                continue
            if colour != PALETTE:
                failures.append("%s is not a palette PNG (colour type %d): tools/shrink-icon.sh makes it one" % (name, colour))
            for ground in GROUNDS:
                offs = [max(abs(a - b) for a, b in zip(over(s, ground), over(p, ground)))
                        for s, p in zip(shipped, painted)]
                most, mean = max(offs), sum(offs) / len(offs)
                print("%s over %s: at most %.0f levels off, %.2f on average" % (name, ground, most, mean))
                if most > MOST_LEVELS_OFF or mean > MEAN_LEVELS_OFF:
                    failures.append("%s over %s is %.0f levels off at most and %.2f on average, not within %d and %.1f "
                                    "of the head as painted (paint the icons again: the pictures target)"
                                    % (name, ground, most, mean, MOST_LEVELS_OFF, MEAN_LEVELS_OFF))
    for failure in failures:
        print("icon_test: " + failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
