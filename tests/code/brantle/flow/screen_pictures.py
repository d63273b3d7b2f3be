"""Pictures of the game's window for the drive tests that look at what it draws: a part of the window
as a Pillow image, taken again until it stops changing (the game has drawn what it settled on).

Needs ImageMagick's import, Pillow and numpy (see game_under_x.py).
"""
import os
import subprocess


def save_window(game, path):
    """Writes the game's window to the picture file (its kind from the path's ending)."""
    # Eight bits a channel, as the window holds them: ImageMagick's default of sixteen makes Pillow
    # take seconds (on a busy core) to read each picture, where eight take milliseconds.
    subprocess.run(["import", "-window", game.window(), "-depth", "8", path], check=True, timeout=60)


def photograph(game, folder, name, box):
    """The box (left, top, right, bottom) of the game's window as a Pillow image."""
    from PIL import Image
    path = os.path.join(folder, name + ".ppm")
    save_window(game, path)
    with Image.open(path) as image:
        return image.convert("RGB").crop(box)


def changed_share(first, second, most=40):
    """The share of pixels of two pictures of one size whose channels differ by more than most."""
    import numpy
    a = numpy.asarray(first.convert("RGB"), dtype=numpy.int16)
    b = numpy.asarray(second.convert("RGB"), dtype=numpy.int16)
    return float((numpy.abs(a - b).max(axis=2) > most).mean())


def settled(game, folder, name, box, unlike=None, ready=None, tries=60):
    """The box once two pictures in a row look alike (and, with unlike, once it no longer looks
    like that picture; with ready, once ready says yes to it); None when it never settles within
    the tries."""
    last = None
    for attempt in range(tries):
        if game.process.poll() is not None:
            return None
        shot = photograph(game, folder, "%s-%d" % (name, attempt), box)
        if last is not None and changed_share(last, shot) < 0.005:
            if (unlike is None or changed_share(unlike, shot) > 0.02) and (ready is None or ready(shot)):
                return shot
        last = shot
    return None


def kept_picture(game, name):
    """The game's window as a PNG kept for a look after the run (in BRANTLE_PICTURES, or
    Testing/Pictures of the build folder): its path."""
    folder = os.environ.get("BRANTLE_PICTURES", os.path.join(os.getcwd(), "Testing", "Pictures"))
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, name + ".png")
    save_window(game, path)
    return path


def picture_content(path):
    """(colours, share of the commonest colour) of a picture: a blank or single-colour frame has one
    colour that covers it all; a drawn scene has hundreds, none covering most of it."""
    from PIL import Image
    with Image.open(path) as image:
        rgb = image.convert("RGB")
        counts = rgb.getcolors(rgb.width * rgb.height)
    return len(counts), max(count for count, _ in counts) / float(rgb.width * rgb.height)
