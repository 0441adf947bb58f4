#!/usr/bin/env python3
"""Writes the language menu's pictures (lang_*.bmp, lang_update.bmp) into this folder.

Each language picture is a 30 x 29 tile of its own colour with rounded corners and the
language code in two capital letters; the update picture is a 16 x 16 list icon. The
files are 16-bit (5-5-5) bottom-up bitmaps; after the pixels they carry four zero bytes,
so that the bitmap without its file header is 1784 (tiles) or 556 (icon) bytes, the size
the pictures have in the module. Run it again only to change the pictures.
"""
import os
import struct

FONT = {  # 5 x 7 capitals, one row a string
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "D": ["11110", "10001", "10001", "10001", "10001", "10001", "11110"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "F": ["11111", "10000", "10000", "11110", "10000", "10000", "10000"],
    "H": ["10001", "10001", "10001", "11111", "10001", "10001", "10001"],
    "I": ["01110", "00100", "00100", "00100", "00100", "00100", "01110"],
    "J": ["00111", "00010", "00010", "00010", "00010", "10010", "01100"],
    "K": ["10001", "10010", "10100", "11000", "10100", "10010", "10001"],
    "N": ["10001", "11001", "10101", "10011", "10001", "10001", "10001"],
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "S": ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    "U": ["10001", "10001", "10001", "10001", "10001", "10001", "01110"],
    "Z": ["11111", "00001", "00010", "00100", "01000", "10000", "11111"],
}

LANGUAGES = [  # code, file, tile colour
    ("En", "lang_en.bmp", (30, 70, 160)),
    ("Hi", "lang_hi.bmp", (240, 130, 20)),
    ("Ar", "lang_ar.bmp", (20, 130, 60)),
    ("Ko", "lang_ko.bmp", (60, 60, 60)),
    ("Ja", "lang_ja.bmp", (200, 20, 40)),
    ("Fr", "lang_fr.bmp", (40, 80, 200)),
    ("De", "lang_de.bmp", (180, 150, 0)),
    ("It", "lang_it.bmp", (0, 140, 70)),
    ("Zs", "lang_zs.bmp", (220, 40, 20)),
    ("Ru", "lang_ru.bmp", (120, 40, 160)),
    ("Es", "lang_es.bmp", (190, 100, 0)),
]

WHITE = (255, 255, 255)
NONE = (192, 192, 192)  # the corners outside the tile


def pixel555(rgb):
    r, g, b = rgb
    return ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3)


def bitmap_file(width, height, rows):
    """rows: top-down lists of colours."""
    pixels = bytearray()
    for row in reversed(rows):  # bottom-up
        line = b"".join(struct.pack("<H", pixel555(c)) for c in row)
        line += b"\0" * ((4 - len(line) % 4) % 4)
        pixels += line
    pixels += b"\0" * 4
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 16, 0, len(pixels) - 4, 2835, 2835, 0, 0)
    dib = header + bytes(pixels)
    return b"BM" + struct.pack("<IHHI", 14 + len(dib), 0, 0, 54) + dib


def tile(code, colour):
    w, h = 30, 29
    rows = [[colour] * w for _ in range(h)]
    for y in range(h):
        for x in range(w):
            dx = min(x, w - 1 - x)
            dy = min(y, h - 1 - y)
            if dx + dy < 3:
                rows[y][x] = NONE
    letters = code.upper()
    left, top = 4, 7  # two letters of 10 x 14 with a gap of 2
    for i, ch in enumerate(letters):
        glyph = FONT[ch]
        for gy, line in enumerate(glyph):
            for gx, bit in enumerate(line):
                if bit == "1":
                    for sy in range(2):
                        for sx in range(2):
                            rows[top + gy * 2 + sy][left + i * 12 + gx * 2 + sx] = WHITE
    return bitmap_file(w, h, rows)


def update_icon():
    w = h = 16
    paper, ink, edge = (255, 255, 255), (30, 70, 160), (90, 90, 90)
    rows = [[NONE] * w for _ in range(h)]
    for y in range(1, 15):
        for x in range(2, 14):
            rows[y][x] = edge if y in (1, 14) or x in (2, 13) else paper
    for y in (4, 7, 10):
        rows[y][4] = ink
        for x in range(6, 12):
            rows[y][x] = ink
    return bitmap_file(w, h, rows)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    for code, name, colour in LANGUAGES:
        with open(os.path.join(here, name), "wb") as f:
            f.write(tile(code, colour))
    with open(os.path.join(here, "lang_update.bmp"), "wb") as f:
        f.write(update_icon())


if __name__ == "__main__":
    main()
