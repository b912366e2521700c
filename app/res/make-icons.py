#!/usr/bin/env python3
# Draws the converter's icons (a film frame with a play arrow) as 32-bit .ico
# files beside this script: program.ico and frame-large.ico hold 32 and 48
# pixels, frame-small.ico 16 pixels. Run it again after changing the drawing.
import os
import struct

def pixel(x, y, n):
    # Background: transparent; a rounded blue square with a white play arrow.
    m = n // 8
    if x < m or y < m or x >= n - m or y >= n - m:
        return (0, 0, 0, 0)
    cx, cy = n / 2, n / 2
    # Play arrow: triangle pointing right.
    ax0, ax1 = n * 0.38, n * 0.70
    half = (x - ax0) / (ax1 - ax0) if ax1 > ax0 else 0
    if ax0 <= x <= ax1 and abs(y + 0.5 - cy) <= (1 - half) * n * 0.22:
        return (255, 255, 255, 255)
    # Film holes along the left and right edges.
    if (x < m * 2 or x >= n - m * 2) and ((y // max(1, n // 8)) % 2 == 0):
        return (230, 230, 240, 255)
    return (60, 110, 210, 255)

def image(n):
    rows = []
    for y in range(n - 1, -1, -1):          # bottom-up rows
        row = b""
        for x in range(n):
            r, g, b, a = pixel(x, y, n)
            row += bytes((b, g, r, a))
        rows.append(row)
    xor = b"".join(rows)
    mask_row = ((n + 31) // 32) * 4
    andmask = b"\0" * (mask_row * n)
    header = struct.pack("<IiiHHIIiiII", 40, n, n * 2, 1, 32, 0, len(xor) + len(andmask), 0, 0, 0, 0)
    return header + xor + andmask

def write_ico(path, sizes):
    images = [image(n) for n in sizes]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for n, data in zip(sizes, images):
        out += struct.pack("<BBBBHHII", n % 256, n % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    for data in images:
        out += data
    with open(path, "wb") as f:
        f.write(out)

here = os.path.dirname(os.path.abspath(__file__))
write_ico(os.path.join(here, "program.ico"), [32, 48])
write_ico(os.path.join(here, "frame-large.ico"), [32, 48])
write_ico(os.path.join(here, "frame-small.ico"), [16])
