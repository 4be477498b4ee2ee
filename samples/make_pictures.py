#!/usr/bin/env python3
"""Draws the pictures of the sample title (pictures/*.png) with nothing but
the standard library: a rainbow, a prism splitting a beam (and a larger one
for the question that is answered by a click on it), the Back, Next, Send,
Submit and "Start again" buttons, each in its normal and pointed-at looks,
and the two colour labels that are dragged onto the rainbow. Words are drawn
in a 5 x 7 pixel font."""
import math
import os
import struct
import zlib

# The pages' cream background (bgcolor F7F4EC): the buttons' rounded corners
# take it, so that they show no white corners on the page.
PAGE = (0xF7, 0xF4, 0xEC)
SPECTRUM = [(228, 3, 3), (255, 140, 0), (255, 237, 0), (0, 128, 38), (0, 77, 255), (75, 0, 130), (148, 0, 211)]


def write_png(path, width, height, pixel):
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(pixel(x, y))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 9)) +
                chunk(b"IEND", b""))


def mix(a, b, t):
    return tuple(int(a[i] + (b[i] - a[i]) * t) for i in range(3))


def rainbow(x, y, w=360, h=220):
    ground = h - 40
    if y >= ground:
        return mix((96, 170, 70), (60, 120, 45), (y - ground) / 40)
    sky = mix((120, 180, 235), (225, 240, 252), y / ground)
    d = math.hypot(x - w / 2, y - ground)
    band = int((170 - d) // 9)
    if 0 <= band < len(SPECTRUM):
        return mix(sky, SPECTRUM[band], 0.8)
    return sky


def prism(x, y, w=360, h=220):
    background = (24, 28, 48)
    apex, left, right = (170, 40), (110, 170), (230, 170)

    def side(p, a, b):
        return (b[0] - a[0]) * (p[1] - a[1]) - (b[1] - a[1]) * (p[0] - a[0])

    p = (x, y)
    inside = side(p, apex, left) <= 0 and side(p, left, right) <= 0 and side(p, right, apex) <= 0
    if inside:
        return (150, 160, 180)
    if x < 140 and abs(y - (150 - (x * 0.25))) < 2.5:
        return (250, 250, 250)
    if x > 200:
        spread = (x - 200) / (w - 200)
        top = 105 - 10 * spread
        height = 12 + 70 * spread
        if top <= y < top + height:
            return SPECTRUM[min(6, int((y - top) / height * 7))]
    return background


def button(forward, lit):
    def pixel(x, y, w=96, h=32):
        r = 8
        cx = min(max(x, r), w - 1 - r)
        cy = min(max(y, r), h - 1 - r)
        if math.hypot(x - cx, y - cy) > r:
            return PAGE
        base = (40, 110, 200) if not lit else (70, 150, 235)
        color = mix(base, (20, 60, 140), y / h)
        ax = x if forward else w - 1 - x
        if 40 <= ax <= 58 and abs(y - h / 2) <= (58 - ax) * 0.6:
            return (255, 255, 255)
        return color
    return pixel


# The letters of "START AGAIN", "SEND", "SUBMIT", "RED" and "VIOLET", 5 x 7
# pixels each.
LETTERS = {
    "S": [".####", "#....", "#....", ".###.", "....#", "....#", "####."],
    "E": ["#####", "#....", "#....", "####.", "#....", "#....", "#####"],
    "D": ["####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."],
    "V": ["#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."],
    "O": [".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    "L": ["#....", "#....", "#....", "#....", "#....", "#....", "#####"],
    "U": ["#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    "B": ["####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."],
    "M": ["#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"],
    "T": ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."],
    "A": [".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    "R": ["####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"],
    "G": [".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".###."],
    "I": [".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."],
    "N": ["#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"],
    " ": [".....", ".....", ".....", ".....", ".....", ".....", "....."],
}


def words_button(text, lit, w=150, h=32, scale=2):
    """A button of the page's look that says `text` in white capitals."""
    width = len(text) * 6 * scale - scale
    left, top = (w - width) // 2, (h - 7 * scale) // 2

    def pixel(x, y):
        r = 8
        cx = min(max(x, r), w - 1 - r)
        cy = min(max(y, r), h - 1 - r)
        if math.hypot(x - cx, y - cy) > r:
            return PAGE
        gx, gy = (x - left) // scale, (y - top) // scale
        if 0 <= gy < 7 and 0 <= x - left < width and gx % 6 < 5:
            if LETTERS[text[gx // 6]][gy][gx % 6] == "#":
                return (255, 255, 255)
        base = (40, 110, 200) if not lit else (70, 150, 235)
        return mix(base, (20, 60, 140), y / h)
    return pixel


def large_prism(x, y):
    """The prism picture half as large again (540 x 330)."""
    return prism(x * 2 // 3, y * 2 // 3)


def label(text, color, w=90, h=24, scale=2):
    """A label to drag: `text` in white capitals on `color`, with a dark
    border."""
    width = len(text) * 6 * scale - scale
    left, top = (w - width) // 2, (h - 7 * scale) // 2

    def pixel(x, y):
        if x < 2 or y < 2 or x >= w - 2 or y >= h - 2:
            return (40, 40, 74)
        gx, gy = (x - left) // scale, (y - top) // scale
        if 0 <= gy < 7 and 0 <= x - left < width and gx % 6 < 5:
            if LETTERS[text[gx // 6]][gy][gx % 6] == "#":
                return (255, 255, 255)
        return color
    return pixel


def main():
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "pictures")
    os.makedirs(folder, exist_ok=True)
    write_png(os.path.join(folder, "rainbow.png"), 360, 220, rainbow)
    write_png(os.path.join(folder, "prism.png"), 360, 220, prism)
    for name, forward in (("next", True), ("back", False)):
        write_png(os.path.join(folder, name + ".png"), 96, 32, button(forward, False))
        write_png(os.path.join(folder, name + "-over.png"), 96, 32, button(forward, True))
    write_png(os.path.join(folder, "start-again.png"), 150, 32, words_button("START AGAIN", False))
    write_png(os.path.join(folder, "start-again-over.png"), 150, 32, words_button("START AGAIN", True))
    for name, text in (("send", "SEND"), ("submit", "SUBMIT")):
        write_png(os.path.join(folder, name + ".png"), 96, 32, words_button(text, False, w=96))
        write_png(os.path.join(folder, name + "-over.png"), 96, 32, words_button(text, True, w=96))
    write_png(os.path.join(folder, "prism-large.png"), 540, 330, large_prism)
    write_png(os.path.join(folder, "label-red.png"), 90, 24, label("RED", SPECTRUM[0]))
    write_png(os.path.join(folder, "label-violet.png"), 90, 24, label("VIOLET", SPECTRUM[6]))


if __name__ == "__main__":
    main()
