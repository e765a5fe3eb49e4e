#!/usr/bin/python3
"""Runs Emscripten's file packager (its path first, then the packager's own
arguments) with its one source of chance fixed: some versions name the
package with a random uuid4, which only its IndexedDB cache reads. Here it is
derived from the bytes of every file packed and the name each is packed
under (never the folder it came from), so that the same pictures always
pack into the same pictures.js, wherever the sources are."""
import hashlib
import os
import runpy
import sys
import uuid

packer = sys.argv[1]
arguments = sys.argv[2:]
digest = hashlib.sha256()
for argument in arguments:
    source, packed_as = argument.split("@", 1) if "@" in argument else (None, argument)
    digest.update(packed_as.encode() + b"\0")
    if source is not None and os.path.isfile(source):
        with open(source, "rb") as picture:
            digest.update(picture.read())
uuid.uuid4 = lambda: uuid.UUID(bytes=digest.digest()[:16], version=4)
sys.argv = [packer] + arguments
runpy.run_path(packer, run_name="__main__")
