#!/usr/bin/env python3
"""Draws the two placeholder pictures of data/: a musical note for sound
entries ("audioimage.jpg") and a film strip for video entries
("videoimage.jpg"). Writes 24-bit BMP files; vesper-cli turns them into
JPEG with the program's own writer:

    python3 image/tools/make_placeholders.py /tmp
    vesper-cli image /tmp/audioimage.bmp data/audioimage.jpg
    vesper-cli image /tmp/videoimage.bmp data/videoimage.jpg
"""
import struct
import sys

W, H = 160, 120


def write_bmp(path, pixels):
    stride = (W * 3 + 3) & ~3
    rows = b""
    for y in range(H - 1, -1, -1):
        row = b"".join(bytes((b, g, r)) for (r, g, b) in pixels[y])
        rows += row + b"\0" * (stride - len(row))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(rows), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, W, H, 1, 24, 0, len(rows), 0, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + rows)


def canvas(colour):
    return [[colour for _ in range(W)] for _ in range(H)]


def note():
    px = canvas((236, 240, 250))
    ink = (40, 40, 90)
    for y in range(H):
        for x in range(W):
            # Two note heads (tilted ellipses), stems and a beam.
            for cx, cy in ((58, 88), (108, 78)):
                dx, dy = x - cx, y - cy
                u, v = 0.87 * dx + 0.5 * dy, -0.5 * dx + 0.87 * dy
                if (u / 14.0) ** 2 + (v / 9.5) ** 2 <= 1.0:
                    px[y][x] = ink
            if 69 <= x <= 72 and 28 <= y <= 86:
                px[y][x] = ink
            if 119 <= x <= 122 and 18 <= y <= 76:
                px[y][x] = ink
            top = 28 - (x - 69) * 10 / 53.0
            if 69 <= x <= 122 and top <= y <= top + 9:
                px[y][x] = ink
    return px


def film():
    px = canvas((250, 250, 250))
    strip = (30, 30, 34)
    for y in range(14, 106):
        for x in range(W):
            px[y][x] = strip
    for x0 in range(6, W, 16):          # sprocket holes
        for y0 in (19, 95):
            for y in range(y0, y0 + 6):
                for x in range(x0, x0 + 8):
                    px[y][x] = (250, 250, 250)
    frames = ((110, 170, 230), (240, 190, 90), (120, 200, 130))
    for i, colour in enumerate(frames):     # three frames, each a small scene
        x0 = 8 + i * 50
        for y in range(32, 88):
            for x in range(x0, x0 + 44):
                sky = y < 68
                hill = y > 60 + ((x - x0 - 22) ** 2) / 60.0
                px[y][x] = colour if sky and not hill else (60, 120, 60) if hill else colour
    return px


if __name__ == "__main__":
    out = sys.argv[1] if len(sys.argv) > 1 else "."
    write_bmp(out + "/audioimage.bmp", note())
    write_bmp(out + "/videoimage.bmp", film())
