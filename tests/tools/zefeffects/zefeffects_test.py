#!/usr/bin/env python3
"""The designed effects and beds (tools/zefeffects.py): each gives the same samples for the same
seed; a looped one runs on into its own start, a one-shot starts and ends on silence; each sits at
its kind's level (or below it, when its peaks would pass 0.9) and none is a bare tone, glide or
white noise by the bank check; an unknown design is refused."""
import os
import sys

import numpy as np

ROOT = sys.argv[1]
sys.path.insert(0, os.path.join(ROOT, "tools"))
import zefeffects  # noqa: E402
import zefsoundcheck  # noqa: E402


def main():
    failures = []
    for design in zefeffects.DESIGNS:
        bed = design in zefeffects.KINDS["bed"]
        rate, seconds = (11025, 8.0) if bed else (22050, 0.6)
        first = zefeffects.render(design, seconds, rate, 11)
        again = zefeffects.render(design, seconds, rate, 11)
        kind = next(k for k, names in zefeffects.KINDS.items() if design in names)
        loud = zefeffects.loudness(first, rate)
        checks = {
            "the same seed gives the same samples": np.array_equal(first, again),
            "its length": len(first) == int(rate * seconds),
            "peaks at most 0.9": np.max(np.abs(first)) <= 0.9 + 1e-9,
            "at its kind's level, or a little under it": zefeffects.LEVELS[kind] - 6.0 <= loud <= zefeffects.LEVELS[kind]
            + 0.5,
            "not a placeholder": zefsoundcheck.judge(first, rate) is None,
        }
        if design in zefeffects.LOOPED:
            checks["runs on into its start"] = not zefsoundcheck.clicks(first, rate)
        else:
            checks["starts and ends on silence"] = abs(first[0]) < 1e-3 and abs(first[-1]) < 1e-3
        failures += [f"{design}: {name}" for name, ok in checks.items() if not ok]
    try:
        zefeffects.render("bell", 0.2, 22050, 1)
        failures.append("an unknown design was made")
    except ValueError:
        pass
    for failure in failures:
        print(failure)
    print(f"{'FAILED' if failures else 'passed'}: {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
