#!/usr/bin/python3
"""Writes a matrix of TGA files made by Pillow, ImageMagick and netpbm, plus a few written
byte by byte for what those tools never write (32-bit colour maps, a first colour-map index
above 0, right-to-left rows), into the folder given. Beside each NAME.tga goes NAME.ref: the
picture as Pillow decodes it, top row first, four bytes (red, green, blue, alpha) a texel; grey
pictures give their grey in the first three bytes."""
import os
import struct
import subprocess
import sys

from PIL import Image

CONVERT = "/usr/bin/convert"


def picture(width, height, alpha):
    """A deterministic picture with many colours and, when asked, graded alpha."""
    im = Image.new("RGBA", (width, height))
    for y in range(height):
        for x in range(width):
            a = (x * 37 + y * 11) % 256 if alpha else 255
            im.putpixel((x, y), ((x * 16 + y) % 256, (y * 23) % 256, (x * y * 7) % 256, a))
    return im


def flat_picture(width, height):
    """Runs of equal colours, so run-length packets repeat and cross rows."""
    im = Image.new("RGB", (width, height))
    for y in range(height):
        for x in range(width):
            im.putpixel((x, y), ((x // 5) * 40 % 256, y * 30 % 256, 90))
    return im


def pillow_files(out):
    rgb = picture(37, 11, False).convert("RGB")
    rgba = picture(37, 11, True)
    grey = rgb.convert("L")
    paletted = rgb.quantize(40)
    small = flat_picture(300, 3).quantize(12)  # indices below 16
    for rle in (False, True):
        for orientation in (-1, 1):
            tag = ("rle" if rle else "raw") + ("_top" if orientation > 0 else "_bottom")
            rgb.save(os.path.join(out, f"pil_rgb24_{tag}.tga"), rle=rle, orientation=orientation)
            rgba.save(os.path.join(out, f"pil_rgba32_{tag}.tga"), rle=rle, orientation=orientation)
            grey.save(os.path.join(out, f"pil_grey_{tag}.tga"), rle=rle, orientation=orientation)
            paletted.save(os.path.join(out, f"pil_indexed_{tag}.tga"), rle=rle, orientation=orientation)
            small.save(os.path.join(out, f"pil_indexed16_{tag}.tga"), rle=rle, orientation=orientation)
    flat_picture(300, 3).save(os.path.join(out, "pil_rgb24_long_runs.tga"), rle=True)


def magick_files(out):
    source = os.path.join(out, "source.png")
    picture(29, 13, True).save(source)
    variants = {
        "im_rgb24": ["-alpha", "off"],
        "im_rgb24_rle": ["-alpha", "off", "-compress", "RLE"],
        "im_rgba32": [],
        "im_rgba32_rle": ["-compress", "RLE"],
        "im_grey": ["-alpha", "off", "-type", "Grayscale"],
        "im_grey_rle": ["-alpha", "off", "-type", "Grayscale", "-compress", "RLE"],
        "im_indexed": ["-alpha", "off", "-type", "Palette"],
        "im_indexed_rle": ["-alpha", "off", "-type", "Palette", "-compress", "RLE"],
        "im_rgb24_top": ["-alpha", "off", "-orient", "TopLeft"],
    }
    for name, args in variants.items():
        subprocess.run([CONVERT, source] + args + [os.path.join(out, name + ".tga")], check=True)
    os.remove(source)


def netpbm_files(out):
    ppm = os.path.join(out, "source.ppm")
    picture(23, 9, False).convert("RGB").save(ppm)
    pgm = os.path.join(out, "source.pgm")
    picture(23, 9, False).convert("L").save(pgm)
    runs = [
        ("pbm_rgb24", ["ppmtotga", "-rgb", "-norle", ppm]),
        ("pbm_rgb24_rle", ["ppmtotga", "-rgb", ppm]),
        ("pbm_indexed_rle", ["ppmtotga", "-cmap", ppm]),
        ("pbm_indexed", ["ppmtotga", "-cmap", "-norle", ppm]),
        ("pbm_grey", ["ppmtotga", "-mono", "-norle", pgm]),
        ("pbm_grey_rle", ["ppmtotga", "-mono", pgm]),
    ]
    for name, command in runs:
        with open(os.path.join(out, name + ".tga"), "wb") as f:
            subprocess.run(command, stdout=f, stderr=subprocess.DEVNULL, check=True)
    os.remove(ppm)
    os.remove(pgm)


def tiny_files(out):
    """Files shorter than a footer, as ImageMagick and netpbm write small pictures."""
    for name, size, colours, args in (
        ("tiny_im_rgb24_1x1", "1x1", ["xc:#102030"], ["-alpha", "off"]),
        ("tiny_im_indexed_1x1", "1x1", ["xc:#c08040"], ["-alpha", "off", "-type", "Palette"]),
    ):
        subprocess.run([CONVERT, "-size", size] + colours + args + [os.path.join(out, name + ".tga")], check=True)
    runs = (
        ("tiny_pbm_rgb24_1x1", ["ppmtotga", "-rgb", "-norle"], b"P6\n1 1\n255\n\x10\x20\x30"),
        ("tiny_pbm_grey_2x1", ["ppmtotga", "-mono", "-norle"], b"P5\n2 1\n255\n\x07\x90"),
    )
    for name, command, source in runs:
        with open(os.path.join(out, name + ".tga"), "wb") as f:
            subprocess.run(command, input=source, stdout=f, stderr=subprocess.DEVNULL, check=True)
    for name in os.listdir(out):
        if name.startswith("tiny_") and os.path.getsize(os.path.join(out, name)) >= 26:
            raise SystemExit(name + " is not shorter than a footer")


def header(image_type, width, height, depth, descriptor, cmap=None, id_length=0):
    first, length, bits = cmap if cmap else (0, 0, 0)
    return struct.pack("<BBBHHBHHHHBB", id_length, 1 if cmap else 0, image_type, first, length, bits, 0, 0, width, height,
                       depth, descriptor)


FOOTER = b"\0" * 8 + b"TRUEVISION-XFILE.\0"


def write_reference(out, name, width, height, rgba):
    with open(os.path.join(out, name + ".ref"), "wb") as f:
        f.write(struct.pack("<II", width, height) + bytes(rgba))


def handmade_files(out):
    """Pillow cannot decode 32-bit colour maps: the references of those files are written here."""
    width, height = 6, 4
    # 32-bit colour map starting at index 2, with graded alphas.
    entries = [(10 * i, 255 - 10 * i, 3 * i, 40 + 50 * i) for i in range(5)]
    cmap = b"".join(struct.pack("BBBB", b, g, r, a) for (r, g, b, a) in entries)
    indices = bytes(2 + (x + y) % 5 for y in range(height) for x in range(width))
    with open(os.path.join(out, "hand_indexed_map32_first2.tga"), "wb") as f:
        f.write(header(1, width, height, 8, 0, (2, 5, 32)) + cmap + indices + FOOTER)
    # Stored bottom row first.
    write_reference(out, "hand_indexed_map32_first2", width, height,
                    [v for y in reversed(range(height)) for x in range(width)
                     for v in entries[indices[y * width + x] - 2]])
    # Run-length indexed with a 32-bit map, right to left and top down.
    rle = b""
    for y in range(height):
        rle += bytes([0x80 | 2, 2 + y % 5]) + bytes([2, 2, 3, 4])
    with open(os.path.join(out, "hand_indexed_map32_rle_rtl_top.tga"), "wb") as f:
        f.write(header(9, width, height, 8, 0x30, (2, 5, 32)) + cmap + rle)
    # Stored top row first, each row from the right.
    rows = [[2 + y % 5] * 3 + [2, 3, 4] for y in range(height)]
    write_reference(out, "hand_indexed_map32_rle_rtl_top", width, height,
                    [v for y in range(height) for x in range(width) for v in entries[rows[y][width - 1 - x] - 2]])
    # True colour right to left, with an ID field and no footer.
    texels = bytes(v for y in range(height) for x in range(width) for v in (x * 40, y * 60, 200, 255))
    with open(os.path.join(out, "hand_rgba32_rtl_id.tga"), "wb") as f:
        f.write(header(2, width, height, 32, 0x18, id_length=3) + b"abc" + texels)
    # A run packet of 128 texels that crosses from one row into the next (Pillow refuses such
    # packets). Blue, green, red in the file; the bottom row is all the first colour.
    width = 100
    body = bytes([0x80 | 127, 10, 20, 30]) + bytes([0x80 | 71, 40, 50, 60])
    with open(os.path.join(out, "hand_rgb24_rle_across_rows.tga"), "wb") as f:
        f.write(header(10, width, 2, 24, 0) + body + FOOTER)
    top = [30, 20, 10, 255] * 28 + [60, 50, 40, 255] * 72
    write_reference(out, "hand_rgb24_rle_across_rows", width, 2, top + [30, 20, 10, 255] * width)


def write_references(out):
    for name in sorted(os.listdir(out)):
        if not name.endswith(".tga") or os.path.exists(os.path.join(out, name[:-4] + ".ref")):
            continue
        im = Image.open(os.path.join(out, name))
        if im.mode == "L":
            data = b"".join(bytes((v, v, v, 255)) for v in im.getdata())
        else:
            data = im.convert("RGBA").tobytes()
        with open(os.path.join(out, name[:-4] + ".ref"), "wb") as f:
            f.write(struct.pack("<II", im.size[0], im.size[1]) + data)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    pillow_files(out)
    magick_files(out)
    netpbm_files(out)
    tiny_files(out)
    handmade_files(out)
    write_references(out)


if __name__ == "__main__":
    main()
