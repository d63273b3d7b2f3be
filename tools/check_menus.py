#!/usr/bin/env python3
"""Checks the front end's menus as the menu banks describe them (Data/Tweak/*.xml, written by the
bank program), before any of them is drawn.

Layout: every item that draws a box (a button, a list, a text box, a title, a picture) is placed
in the menus' 640 x 480 screen space, which the screen camera stretches over the whole window
at every window size. The check lays each menu out at each window size asked for and names every
box that leaves the window and every two boxes of one menu that cover each other.

Frames: a menu with a border type (1 to 46) draws a frame: its Scale about its place, or, with
BorderAutoSize (on unless the bank says false), its items' extents (each Position +- Scale, children
placed from their parent, a nested framed menu counting as its frame) widened by its Scale on each
side and centred on them, as the game lays it out. The check names every frame that does not hold
one of its items' boxes and every frame that leaves the window (a speech bubble, which the game
places beside the item it talks about, must fit the bounds it is kept to).

Keyboard: a menu opens on its default item; from there the arrows follow the items' Navigate_
names. An input item (ZNFE_InputDesc) that posts its own list for an arrow keeps the focus on that
arrow. The check names every navigation name that is no item of the menu, every item with a way
in but no way on (an arrow trap), and every control that the arrows never reach from the default
item (Back included).

Usage: check_menus.py [--size WxH]... BANK.xml...   (exit status 1 when something is named)
"""
import argparse
import sys
import xml.etree.ElementTree as ElementTree

# The menus' screen space: x from -320 to 320, y from -240 to 240.
HALF_WIDTH = 320.0
HALF_HEIGHT = 240.0
# Window sizes the game offers and the check lays menus out at unless told otherwise.
DEFAULT_SIZES = ((800, 600), (1280, 1024))
# The divide (the blue bars of the model ZN.Mesh.BlueDivide) a menu brings in after it shows: its
# curve stands at the sides from x = 284 outwards, its split at the top and bottom from y = 231.
DIVIDES = {"ZNMsg.AnimDivide$In_Curve": (284.0, HALF_HEIGHT), "ZNMsg.AnimDivide$In_Split": (HALF_WIDTH, 231.0)}
# Boxes that share less than this (in screen units) along either axis only touch.
TOUCH = 0.5

# The frame round a list without a border size of its own, and the largest title text.
LIST_FRAME = 12.0
TITLE_SIZE = 40.0
# Item classes that draw a box of their Scale about their Position.
BOX_CLASSES = {
    "ZNFE_MenuButtonDesc", "ZNFE_ListControlDesc", "ZNFE_TextBoxDesc", "ZNFE_TextEditBoxDesc", "ZNFE_ListDetailDesc",
    "ZNFE_TitleControlDesc", "ZNFE_LandscapeBoxDesc", "ZNFE_ImageViewDesc", "ZNFE_BriefingDesc",
    "ZNFE_ScrollingTextDesc", "ZNFE_TrophyDesc",
}
# The border types that draw a frame, the speech bubble's type and the bounds the game keeps a
# bubble to (left and right, bottom, top).
FRAME_TYPES = range(1, 47)
BUBBLE_TYPE = 36
BUBBLE_BOUNDS = (280.0, -175.0, 210.0)
# The deepest item tree the game builds.
MOST_DEPTH = 32
# Item classes the player works with the arrows; each must be reached from the default item.
CONTROL_CLASSES = {
    "ZNFE_MenuButtonDesc", "ZNFE_ListControlDesc", "ZNFE_TextEditBoxDesc", "ZNFE_ListDetailDesc",
    "ZNFE_LandscapeBoxDesc", "ZNFE_InputDesc", "ZNFE_TrophyDesc",
}
# Items the focus may also rest on (previews and machines shown beside a control).
NAVIGABLE_CLASSES = CONTROL_CLASSES | {"ZNFE_TextBoxDesc", "ZNFE_BriefingDesc", "ZNFE_TrophyCabinetDesc",
                                       "ZNFE_SoftwareKeyBoardDesc", "ZNFE_FlagObjectDesc", "ZNFE_GribPotControlDesc"}
DIRECTIONS = ("Left", "Right", "Up", "Down")
# Items a menu's code adds to it while it runs: menu data name -> (data name, whether the arrows
# reach it). A page (a menu or a holder without text of its own) brings its items.
ADDED_LATER = {
    "ZNFE.TrophyCabinet": (("ZNFE.TrophyRequirements", False),),
    "ZNFE.ControlsPC": (("ZNFE.ControlsPC1", True),),
    "ZNFE.TeamOptions": (("ZNFE.TeamPage1", True),),
}


class Item:
    def __init__(self, element, records, offset, depth=0):
        self.cls = element.tag
        self.name = text_of(element, "ItemName")
        position = vector_of(element, "Position")
        scale = vector_of(element, "Scale")
        self.x = offset[0] + position[0]
        self.y = offset[1] + position[1]
        self.half_width = abs(scale[0])
        self.half_height = abs(scale[1])
        # A list's frame stands round its rows: its border size out, or 12 without one.
        if self.cls == "ZNFE_ListControlDesc" and text_of(element, "Border_Normal") not in ("", "0"):
            pad = number_of(element, "BorderSize") or LIST_FRAME
            self.half_width += pad
            self.half_height += pad
        # A framed text box stands in a text strip, which pads it by its height.
        if self.cls in ("ZNFE_TextBoxDesc", "ZNFE_TextEditBoxDesc") and \
                text_of(element, "Border_Normal") not in ("", "0"):
            strip = 2.0 * (self.half_height + number_of(element, "BorderSize")) / 29.0
            self.half_width += 28.5 * strip
            self.half_height += 16.5 * strip
        # A title is one line of text, at most TITLE_SIZE high, standing 15 above the foot of its box.
        if self.cls == "ZNFE_TitleControlDesc":
            foot = self.y - self.half_height + 15.0
            self.y = foot + TITLE_SIZE / 2.0
            self.half_height = TITLE_SIZE / 2.0
        self.navigate = {direction: text_of(element, "Navigate_" + direction) for direction in DIRECTIONS}
        self.swallows = {direction for direction in DIRECTIONS
                         if self.cls == "ZNFE_InputDesc" and element.findall("Messages_" + direction)}
        self.shown_only = False
        self.children = []
        if depth < 16:
            for child in element.findall("ChildrenItems"):
                record = records.get(child.get("href"))
                if record is not None:
                    self.children.append(Item(record, records, (self.x, self.y), depth + 1))

    def walk(self):
        yield self
        for child in self.children:
            yield from child.walk()

    def box(self):
        return (self.x - self.half_width, self.y - self.half_height, self.x + self.half_width,
                self.y + self.half_height)


def text_of(element, field):
    found = element.find(field)
    return (found.text or "") if found is not None else ""


def number_of(element, field):
    try:
        return float(text_of(element, field) or "0")
    except ValueError:
        return 0.0


def vector_of(element, field):
    found = element.find(field)
    if found is None:
        return (0.0, 0.0)
    try:
        return (float(found.get("x", "0")), float(found.get("y", "0")))
    except ValueError:
        return (0.0, 0.0)


def read_menus(paths):
    """{menu data name: (menu descriptor element, records of its bank)} of every bank."""
    menus = {}
    for path in paths:
        root = ElementTree.parse(path).getroot()
        records = {element.get("id"): element for element in root.iter() if element.get("id") is not None}
        for details in root.iter("XContainerResourceDetails"):
            value = details.find("Value")
            record = records.get(value.get("href")) if value is not None else None
            if record is not None:
                menus[text_of(details, "Name")] = (record, records)
    return menus


def menu_items(menus, name):
    """The menu's items, with the ones its code adds while it runs."""
    element, records = menus[name]
    menu = Item(element, records, (0.0, 0.0))
    items = [item for child in menu.children for item in child.walk()]
    for added, reached in ADDED_LATER.get(name, ()):
        if added not in menus:
            continue
        element, records = menus[added]
        root = Item(element, records, (menu.x, menu.y))
        holder = element.tag == "ZNFE_MenuDescription" or (element.tag == "ZNFE_TitleControlDesc" and
                                                            not text_of(element, "TextResourceID"))
        brought = [item for child in root.children for item in child.walk()] if holder else [root]
        for item in brought:
            item.shown_only = not reached
        items += brought
    return items


def border_type(element):
    try:
        return int(text_of(element, "BorderType") or "0")
    except ValueError:
        return 0


def grow_over_items(element, records, x, y, rect, depth):
    """Grows rect (left, bottom, right, top) over the boxes of the element's items as the game
    measures a menu's contents."""
    if depth > MOST_DEPTH:
        return
    for child in element.findall("ChildrenItems"):
        record = records.get(child.get("href"))
        if record is None:
            continue
        position = vector_of(record, "Position")
        cx, cy = x + position[0], y + position[1]
        if record.tag == "ZNFE_MenuDescription" and border_type(record) in FRAME_TYPES:
            w, h, ox, oy = frame_box(record, records, depth + 1)
            cx, cy = cx + ox, cy + oy
        else:
            scale = vector_of(record, "Scale")
            w, h = abs(scale[0]), abs(scale[1])
        rect[0] = min(rect[0], cx - w)
        rect[1] = min(rect[1], cy - h)
        rect[2] = max(rect[2], cx + w)
        rect[3] = max(rect[3], cy + h)
        if not (record.tag == "ZNFE_MenuDescription" and border_type(record) in FRAME_TYPES):
            grow_over_items(record, records, cx, cy, rect, depth + 1)


def frame_box(element, records, depth=0):
    """(half width, half height, x, y) of a menu's frame about the menu's place."""
    scale = vector_of(element, "Scale")
    if text_of(element, "BorderAutoSize").strip().lower() in ("false", "0"):
        return (scale[0], scale[1], 0.0, 0.0)
    rect = [5000.0, 5000.0, -5000.0, -5000.0]
    grow_over_items(element, records, 0.0, 0.0, rect, depth)
    if rect[0] > rect[2] or rect[1] > rect[3]:
        return (scale[0], scale[1], 0.0, 0.0)
    return ((rect[2] - rect[0]) / 2.0 + scale[0], (rect[3] - rect[1]) / 2.0 + scale[1], (rect[0] + rect[2]) / 2.0,
            (rect[1] + rect[3]) / 2.0)


def frame_problems(menus, sizes=DEFAULT_SIZES):
    problems = []
    for name in sorted(menus):
        element, records = menus[name]
        if element.tag != "ZNFE_MenuDescription" or border_type(element) not in FRAME_TYPES:
            continue
        w, h, ox, oy = frame_box(element, records)
        menu = Item(element, records, (0.0, 0.0))
        if border_type(element) == BUBBLE_TYPE:
            # Placed beside the point it talks about: it must fit the bounds it is kept to.
            side, bottom, top = BUBBLE_BOUNDS
            if 2.0 * w > 2.0 * side + TOUCH or 2.0 * h > top - bottom + TOUCH:
                problems.append("%s: its bubble (%.0f x %.0f) is larger than the room it is kept to" % (
                    name, 2.0 * w, 2.0 * h))
            x, y = ox, oy
        else:
            x, y = menu.x + ox, menu.y + oy
            for width, height in sizes:
                left, top, right, bottom = in_pixels((x - w, y - h, x + w, y + h), (width, height))
                if left < -TOUCH or top < -TOUCH or right > width + TOUCH or bottom > height + TOUCH:
                    problems.append("%s at %dx%d: its frame runs out of the window: %.0f,%.0f to %.0f,%.0f" % (
                        name, width, height, left, top, right, bottom))
        for item in (item for child in menu.children for item in child.walk()):
            if item.cls not in BOX_CLASSES:
                continue
            left, bottom, right, top = item.box()
            if left < x - w - TOUCH or right > x + w + TOUCH or bottom < y - h - TOUCH or top > y + h + TOUCH:
                problems.append("%s: its frame (%.0f,%.0f to %.0f,%.0f) does not hold %s (%s): %.0f,%.0f to %.0f,%.0f"
                                % (name, x - w, y - h, x + w, y + h, item.name, item.cls, left, bottom, right, top))
    return problems


def in_pixels(box, size):
    """The box in the window's pixels (x to the right, y down)."""
    width, height = size
    left = (box[0] + HALF_WIDTH) / (2.0 * HALF_WIDTH) * width
    right = (box[2] + HALF_WIDTH) / (2.0 * HALF_WIDTH) * width
    top = (HALF_HEIGHT - box[3]) / (2.0 * HALF_HEIGHT) * height
    bottom = (HALF_HEIGHT - box[1]) / (2.0 * HALF_HEIGHT) * height
    return (left, top, right, bottom)


def layout_problems(menus, sizes=DEFAULT_SIZES):
    problems = []
    for name in sorted(menus):
        if menus[name][0].tag != "ZNFE_MenuDescription":
            continue
        boxes = [item for item in menu_items(menus, name) if item.cls in BOX_CLASSES]
        free_x, free_y = HALF_WIDTH, HALF_HEIGHT
        for action in menus[name][0].findall("Messages_AfterMenuDisplayed"):
            if (action.text or "") in DIVIDES:
                free_x, free_y = DIVIDES[action.text]
        for item in boxes:
            left, bottom, right, top = item.box()
            if (free_x < HALF_WIDTH and (left < -free_x + TOUCH or right > free_x - TOUCH)) or \
                    (free_y < HALF_HEIGHT and (bottom < -free_y + TOUCH or top > free_y - TOUCH)):
                problems.append("%s: %s (%s) runs under the divide's bars: %.0f,%.0f to %.0f,%.0f" % (
                    name, item.name, item.cls, left, bottom, right, top))
        for width, height in sizes:
            scale_x = width / (2.0 * HALF_WIDTH)
            scale_y = height / (2.0 * HALF_HEIGHT)
            for item in boxes:
                left, top, right, bottom = in_pixels(item.box(), (width, height))
                if left < -TOUCH * scale_x or top < -TOUCH * scale_y or right > width + TOUCH * scale_x or \
                        bottom > height + TOUCH * scale_y:
                    problems.append("%s at %dx%d: %s (%s) runs out of the window: %.0f,%.0f to %.0f,%.0f" % (
                        name, width, height, item.name, item.cls, left, top, right, bottom))
            for first in range(len(boxes)):
                for second in range(first + 1, len(boxes)):
                    a = in_pixels(boxes[first].box(), (width, height))
                    b = in_pixels(boxes[second].box(), (width, height))
                    across = min(a[2], b[2]) - max(a[0], b[0])
                    down = min(a[3], b[3]) - max(a[1], b[1])
                    if across > TOUCH * scale_x and down > TOUCH * scale_y:
                        problems.append("%s at %dx%d: %s and %s cover each other (%.0f x %.0f pixels)" % (
                            name, width, height, boxes[first].name, boxes[second].name, across, down))
    return problems


def keyboard_problems(menus):
    problems = []
    for name in sorted(menus):
        element, _ = menus[name]
        if element.tag != "ZNFE_MenuDescription":
            continue
        items = [item for item in menu_items(menus, name) if item.cls in NAVIGABLE_CLASSES]
        by_name = {item.name: item for item in items}
        for item in items:
            for direction in DIRECTIONS:
                target = item.navigate[direction]
                # A "+" name is a data value that names the item while the menu runs.
                if target and not target.startswith("+") and direction not in item.swallows and \
                        target not in by_name:
                    problems.append("%s: %s's %s leads to %s, which the menu does not have" % (
                        name, item.name, direction, target))
            if item.swallows:
                ways_on = [d for d in DIRECTIONS if d not in item.swallows and item.navigate[d] in by_name]
                if not ways_on:
                    problems.append("%s: %s takes the arrows %s and leaves no arrow that leads on" % (
                        name, item.name, ", ".join(sorted(item.swallows))))
        controls = [item for item in items if item.cls in CONTROL_CLASSES and not item.shown_only]
        if not controls:
            continue
        start = text_of(element, "DefaultSelectedItem")
        # A default kept in a data value ("+Name") is whatever the player left the menu on: the walk
        # starts from the first control then.
        first = by_name.get(start) if start and not start.startswith("+") else None
        if first is None:
            first = controls[0]
        reached = {first.name}
        queue = [first]
        while queue:
            item = queue.pop()
            for direction in DIRECTIONS:
                target = by_name.get(item.navigate[direction])
                if direction not in item.swallows and target is not None and target.name not in reached:
                    reached.add(target.name)
                    queue.append(target)
        for item in controls:
            if item.name not in reached:
                problems.append("%s: %s cannot be reached with the arrows from %s" % (name, item.name, first.name))
    return problems


def parse_size(text):
    try:
        width, height = (int(part) for part in text.lower().split("x"))
    except ValueError:
        raise argparse.ArgumentTypeError("a size is WIDTHxHEIGHT, not %r" % text)
    if width <= 0 or height <= 0:
        raise argparse.ArgumentTypeError("a size is WIDTHxHEIGHT, not %r" % text)
    return (width, height)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--size", type=parse_size, action="append", help="window size, WIDTHxHEIGHT")
    parser.add_argument("--layout-only", action="store_true")
    parser.add_argument("--keyboard-only", action="store_true")
    parser.add_argument("banks", nargs="+")
    arguments = parser.parse_args(argv)
    try:
        menus = read_menus(arguments.banks)
    except (OSError, ElementTree.ParseError) as error:
        print("check_menus: %s" % error, file=sys.stderr)
        return 2
    problems = []
    if not arguments.keyboard_only:
        problems += layout_problems(menus, tuple(arguments.size or DEFAULT_SIZES))
        problems += frame_problems(menus, tuple(arguments.size or DEFAULT_SIZES))
    if not arguments.layout_only:
        problems += keyboard_problems(menus)
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
