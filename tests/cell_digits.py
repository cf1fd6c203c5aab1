#!/usr/bin/env python3
"""How far apart the pictures of a digit are, as a terminal shows them in cells.

Each argument is a file of captured cells (rows of characters, as tmux capture-pane gives them).
Every cell is drawn as the shape its character stands for, on a grid of 2 x 4 parts, read from
the character's Unicode name ("BRAILLE PATTERN DOTS-1245": dots 1-2-3 down the left, 4-5-6 down
the right, 7 and 8 below; the half and full blocks by their names). Prints the smallest share of
the ink either of two pictures shows that only one of them shows, and fails when the pictures
are not all different by at least the share given with --least (default 0.15).
"""
import argparse
import itertools
import sys
import unicodedata

DOT_PLACES = {1: (0, 0), 2: (0, 1), 3: (0, 2), 4: (1, 0), 5: (1, 1), 6: (1, 2), 7: (0, 3), 8: (1, 3)}
BLOCK_ROWS = {"UPPER HALF BLOCK": (0, 1), "LOWER HALF BLOCK": (2, 3), "FULL BLOCK": (0, 1, 2, 3)}


def parts_of(character):
    if character == " ":
        return set()
    name = unicodedata.name(character, "")
    if name.startswith("BRAILLE PATTERN DOTS-"):
        return {DOT_PLACES[int(d)] for d in name[len("BRAILLE PATTERN DOTS-"):]}
    if name == "BRAILLE PATTERN BLANK":
        return set()
    if name in BLOCK_ROWS:
        return {(x, y) for y in BLOCK_ROWS[name] for x in (0, 1)}
    sys.exit(f"no shape known for {character!r} ({name or 'unnamed'})")


def ink_of(path):
    with open(path, encoding="utf-8") as f:
        rows = f.read().split("\n")
    ink = set()
    for r, row in enumerate(rows):
        for c, character in enumerate(row):
            ink |= {(2 * c + x, 4 * r + y) for x, y in parts_of(character)}
    return ink


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--least", type=float, default=0.15)
    parser.add_argument("captures", nargs="+")
    args = parser.parse_args()
    pictures = [ink_of(p) for p in args.captures]
    smallest = 1.0
    for (a, ink_a), (b, ink_b) in itertools.combinations(enumerate(pictures), 2):
        either = len(ink_a | ink_b)
        share = len(ink_a ^ ink_b) / either if either else 0.0
        if share < smallest:
            smallest, closest = share, (args.captures[a], args.captures[b])
    print(f"{len(pictures)} pictures, the closest two differ in {smallest:.0%} of their ink")
    if smallest < args.least:
        print(f"too close: {closest[0]} and {closest[1]}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
