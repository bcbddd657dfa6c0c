#!/usr/bin/env python3
"""Packs PNG icons into one Windows .ico file (PNG entries, as Windows Vista and later read them).

    make_ico.py OUTPUT.ico INPUT.png...   each INPUT a square PNG of 1 to 256 pixels a side
"""
import struct
import sys


def png_side(data: bytes, name: str) -> int:
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        sys.exit(f"make_ico: {name} is not a PNG file")
    width, height = struct.unpack(">II", data[16:24])
    if width != height or not 1 <= width <= 256:
        sys.exit(f"make_ico: {name} is {width}x{height}, not a square of 1 to 256 pixels")
    return width


def main() -> None:
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    images = []
    for name in sys.argv[2:]:
        with open(name, "rb") as f:
            data = f.read()
        images.append((png_side(data, name), data))
    images.sort(key=lambda image: image[0])
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = len(header) + 16 * len(images)
    directory, bodies = b"", b""
    for side, data in images:
        # A side of 256 is written as 0; 32 bits a pixel, no palette.
        directory += struct.pack("<BBBBHHII", side % 256, side % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
        bodies += data
    with open(sys.argv[1], "wb") as f:
        f.write(header + directory + bodies)


if __name__ == "__main__":
    main()
