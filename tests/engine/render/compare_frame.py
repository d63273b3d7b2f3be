#!/usr/bin/python3
"""Compares a frame read back from the renderer with a reference drawn here by Pillow.

    compare_frame.py FRAME.ppm REFERENCE.txt [--save-reference OUT.png]

The reference file describes the expected picture in window pixels (y grows downwards):
    size W H
    background R G B
    polygon R G B A x1 y1 x2 y2 ...      (filled, blended over what is there by A/255)
    rect R G B A x0 y0 x1 y1             (x1, y1 exclusive)
Shape edges may fall one pixel differently (Pillow fills edge pixels that OpenGL's centre rule
leaves out), so each frame pixel is compared with the closest of the reference pixels around it
(3 x 3). The frame matches when at most 0.5% of the pixels then differ by more than 40 in a
channel and the mean of those differences is below 3.
Exit status 0 on a match, 1 on a mismatch (with the numbers on stdout), 2 on bad input.
"""
import sys
from PIL import Image, ImageDraw


def reference(path):
    image = None
    with open(path) as f:
        for line in f:
            words = line.split()
            if not words:
                continue
            if words[0] == "size":
                size = (int(words[1]), int(words[2]))
            elif words[0] == "background":
                image = Image.new("RGBA", size, tuple(int(v) for v in words[1:4]) + (255,))
            elif words[0] in ("polygon", "rect"):
                colour = tuple(int(v) for v in words[1:5])
                numbers = [float(v) for v in words[5:]]
                layer = Image.new("RGBA", size, (0, 0, 0, 0))
                draw = ImageDraw.Draw(layer)
                if words[0] == "rect":
                    x0, y0, x1, y1 = numbers
                    draw.rectangle([x0, y0, x1 - 1, y1 - 1], fill=colour)
                else:
                    draw.polygon(list(zip(numbers[0::2], numbers[1::2])), fill=colour)
                image = Image.alpha_composite(image, layer)
            else:
                raise ValueError("unknown line: " + line)
    return image.convert("RGB")


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    try:
        frame = Image.open(sys.argv[1]).convert("RGB")
        expected = reference(sys.argv[2])
    except (OSError, ValueError) as error:
        print("bad input:", error)
        return 2
    if "--save-reference" in sys.argv:
        expected.save(sys.argv[sys.argv.index("--save-reference") + 1])
    if frame.size != expected.size:
        print("size", frame.size, "expected", expected.size)
        return 1
    a = frame.tobytes()
    b = expected.tobytes()
    width, height = frame.size
    pixels = width * height
    far = 0
    total = 0
    for y in range(height):
        for x in range(width):
            i = y * width + x
            best = 255
            for ny in range(max(0, y - 1), min(height, y + 2)):
                for nx in range(max(0, x - 1), min(width, x + 2)):
                    j = ny * width + nx
                    d = max(abs(a[3 * i + c] - b[3 * j + c]) for c in range(3))
                    best = min(best, d)
            total += best
            if best > 40:
                far += 1
    mean = total / pixels
    if far > pixels * 0.005 or mean > 3.0:
        print("differing pixels %d of %d, mean difference %.2f" % (far, pixels, mean))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
