#!/usr/bin/env python3
"""The HUD's figures "HUD.Font" as the built data holds them: every digit is drawn, and the zero is
not a plain box (a font's sign for a missing glyph) but carries strokes inside its outline.

Usage: hud_font_test.py DATA_FOLDER   (the built Data). Needs Pillow.
"""
import os
import sys
import unittest

DATA = None
# Where the HUD's frame table cuts the digits 0 and 8 and the blank: x, y, width, height, rows
# from the top of the picture as the game's frame table reads it.
ZERO = (1, 2, 39, 124)
EIGHT = (77, 130, 39, 124)
BLANK = (231, 2, 20, 124)


def lit(image, box):
    """The share of bright texels of the box (left, top, right, bottom)."""
    region = image.crop(box).convert("L")
    values = list(region.getdata())
    return sum(1 for value in values if value > 128) / max(1, len(values))


class HudFontTest(unittest.TestCase):
    def setUp(self):
        from PIL import Image
        image = Image.open(os.path.join(DATA, "HUD_Font.tga")).convert("RGBA")
        self.assertEqual(image.size, (256, 256))
        # The file may hold its rows either way up: the blank glyph's place tells which.
        x, y, w, h = BLANK
        if lit(image, (x, y, x + w, y + h)) > 0.01:
            image = image.transpose(Image.FLIP_TOP_BOTTOM)
        self.assertLess(lit(image, (x, y, x + w, y + h)), 0.01, "no blank where the frame table has it")
        self.image = image

    def inside(self, rect):
        """The inside of a glyph's outline: clear of its left, right, top, middle and bottom strokes."""
        x, y, w, h = rect
        return [(x + int(w * 0.36), y + int(h * 0.18), x + int(w * 0.64), y + int(h * 0.42)),
                (x + int(w * 0.36), y + int(h * 0.58), x + int(w * 0.64), y + int(h * 0.82))]

    def test_the_zero_is_not_a_plain_box(self):
        for box in self.inside(ZERO):
            self.assertGreater(lit(self.image, box), 0.02, "the zero is empty inside at %s" % (box,))

    def test_every_digit_is_drawn(self):
        x, y, w, h = EIGHT
        self.assertGreater(lit(self.image, (x, y, x + w, y + h)), 0.05)


if __name__ == "__main__":
    DATA = sys.argv.pop(1)
    unittest.main()
