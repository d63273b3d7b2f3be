#!/usr/bin/python3
"""The heightmap picture test's outside half: numpy makes the hill and the reference picture.

    heightmap_hill.py hill OUT.hmp
        Writes a ".hmp" of an oval hill: 100 x 100 little-endian float heights (sample (i, j) at
        index i + 100 j, 0 outside the hill), then 100 x 100 blend bytes, all 0.
    heightmap_hill.py reference IN.hmp W H EX EY EZ TX TY TZ LEFT RIGHT BOTTOM TOP R G B OUT.txt
        Writes the picture compare_frame.py expects of the terrain seen by an orthographic camera
        at E looking at T (up +y) with that view box, in a W x H window: every triangle of the
        mesh filled with R G B over black.

The reference rebuilds the mesh from the file as the terrain defines it, without the renderer:
heights clamped to 0..1; interior samples above the skirt height 0.0001 lift their neighbours of
height 0 to it; samples above 0 are vertices at (i / 99, h, j / 99); each cell's triangles
(k, k + 100, k + 1) and (k + 100, k + 1, k + 101) whose three samples are vertices.
"""
import sys

import numpy as np

N = 100
SKIRT = np.float32(0.0001)


def hill(path):
    i, j = np.meshgrid(np.arange(N), np.arange(N), indexing="xy")
    # Longer along the columns than the rows, off centre, so a swapped axis shows.
    r2 = ((i - 42) / 30.0) ** 2 + ((j - 55) / 16.0) ** 2
    h = np.where(r2 < 1.0, 0.15 + 0.55 * (1.0 - r2), 0.0).astype("<f4")
    with open(path, "wb") as f:
        f.write(h.tobytes() + np.zeros(N * N, np.uint8).tobytes())


def reference(args):
    data = open(args[0], "rb").read()
    width, height = int(args[1]), int(args[2])
    eye, target = np.array(args[3:6], float), np.array(args[6:9], float)
    left, right, bottom, top = (float(v) for v in args[9:13])
    colour = " ".join(args[13:16])
    h = np.clip(np.frombuffer(data[: 4 * N * N], "<f4"), 0, 1).reshape(N, N).copy()  # [row j][column i]
    raised = np.zeros((N, N), bool)
    raised[1:-1, 1:-1] = h[1:-1, 1:-1] > SKIRT
    near = np.zeros((N, N), bool)
    for dj in (-1, 0, 1):
        for di in (-1, 0, 1):
            near |= np.roll(np.roll(raised, dj, 0), di, 1)
    h[near & (h == 0)] = SKIRT
    # The camera's axes: z from the target to the eye, y the up direction upright to it.
    z = (eye - target) / np.linalg.norm(eye - target)
    y = np.array([0.0, 1.0, 0.0]) - z * z[1]
    y /= np.linalg.norm(y)
    x = np.cross(y, z)
    j, i = np.mgrid[0:N, 0:N]
    points = np.stack([i / 99.0, h.astype(float), j / 99.0], -1).reshape(-1, 3) - eye
    px = (points @ x - left) / (right - left) * width
    py = (top - points @ y) / (top - bottom) * height
    vertex = (h > 0).reshape(-1)
    lines = ["size %d %d" % (width, height), "background 0 0 0"]
    for row in range(N - 1):
        for column in range(N - 1):
            k = column + N * row
            for tri in ((k, k + N, k + 1), (k + N, k + 1, k + N + 1)):
                if all(vertex[v] for v in tri):
                    xy = " ".join("%.3f %.3f" % (px[v], py[v]) for v in tri)
                    lines.append("polygon %s 255 %s" % (colour, xy))
    with open(args[16], "w") as f:
        f.write("\n".join(lines) + "\n")


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "hill":
        hill(sys.argv[2])
    elif len(sys.argv) == 19 and sys.argv[1] == "reference":
        reference(sys.argv[2:])
    else:
        print(__doc__)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main())
