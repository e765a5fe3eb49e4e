#!/usr/bin/python3
"""Packs a folder's pictures into one file for the page, as its worker reads
it (web/game-worker.js): a header of text, then the pictures' bytes one after
another, the whole gzipped. The header's first line is PACKAGE_MAGIC; each
next line is a picture's name in the game's folder and its size in bytes;
an empty line ends it. The same pictures always pack into the same bytes:
the names in a fixed order, and no time or file name in the gzip header.

Usage: pack_pictures.py FOLDER OUT_FILE  (FOLDER's img/ is packed as img/)"""
import gzip
import os
import sys

PACKAGE_MAGIC = "MORDAVEX-PICTURES 1"
PACKED_FOLDER = "img"
BEST_COMPRESSION = 9


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: pack_pictures.py FOLDER OUT_FILE")
    folder = os.path.join(sys.argv[1], PACKED_FOLDER)
    try:
        names = sorted(name for name in os.listdir(folder) if os.path.isfile(os.path.join(folder, name)))
    except OSError as error:
        sys.exit("pack_pictures: cannot read %s: %s" % (folder, error.strerror))
    header = [PACKAGE_MAGIC]
    body = []
    for name in names:
        # A name is one word of the header's line.
        if not name.isprintable() or " " in name:
            sys.exit("pack_pictures: cannot pack %r: a picture's name holds no space and no control character" % name)
        with open(os.path.join(folder, name), "rb") as picture:
            data = picture.read()
        header.append("%s/%s %d" % (PACKED_FOLDER, name, len(data)))
        body.append(data)
    package = ("\n".join(header) + "\n\n").encode() + b"".join(body)
    with open(sys.argv[2], "wb") as out:
        out.write(gzip.compress(package, compresslevel=BEST_COMPRESSION, mtime=0))


if __name__ == "__main__":
    main()
