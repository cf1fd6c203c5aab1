#!/usr/bin/env python3
"""How far apart the pictures of a digit are, as a terminal shows them in cells.

Each argument is a file of captured cells (rows of characters, as tmux capture-pane gives them).
Every cell is drawn as the shape its character stands for, on a grid of 2 x 4 parts, read from
the character's Unicode name ("BRAILLE PATTERN DOTS-1245": dots 1-2-3 down the left, 4-5-6 down
the right, 7 and 8 below; the half and full blocks by their names). Letters, digits and signs are
the screen's words written over the picture, and none of its ink. Prints the smallest share of
the ink either of two pictures shows that only one of them shows, and fails when the pictures
are not all different by at least the share given with --least (default 0.15).

With --red the captures hold the colours too (capture-pane -e): the ink is then what shows in
red, dark or light, as a character's shape in its foreground or the rest of the cell in its
background; and --rightmost N keeps only the N columns of cells that end at the rightmost red
of all the pictures (the units digit of a readout drawn in red). With --same-left it only checks
that the leftmost ink stands in the same column of parts in every picture (a readout that does
not move as its digits change).
"""
import argparse
import itertools
import sys
import unicodedata

from pane_cells import cells_of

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
    if unicodedata.category(character)[0] in "LNPS":
        return set()  # a word's character, written over the picture: none of its ink
    sys.exit(f"no shape known for {character!r} ({name or 'unnamed'})")


def ink_of(path):
    with open(path, encoding="utf-8") as f:
        rows = f.read().split("\n")
    ink = set()
    for r, row in enumerate(rows):
        for c, character in enumerate(row):
            ink |= {(2 * c + x, 4 * r + y) for x, y in parts_of(character)}
    return ink


ALL_PARTS = {(x, y) for x in (0, 1) for y in range(4)}


def red(sgr):
    """Whether an SGR colour is red: 31 or 91 in front, 41 or 101 behind."""
    return sgr is not None and sgr % 10 == 1


def red_ink_of(path):
    """The parts shown in red, from a capture with its colours."""
    ink = set()
    for r, row in enumerate(cells_of(path)):
        for c, (character, fg, bg) in enumerate(row):
            shape = parts_of(character)
            parts = (shape if red(fg) else set()) | (ALL_PARTS - shape if red(bg) else set())
            ink |= {(2 * c + x, 4 * r + y) for x, y in parts}
    return ink


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--least", type=float, default=0.15)
    parser.add_argument("--red", action="store_true")
    parser.add_argument("--rightmost", type=int, default=0)
    parser.add_argument("--same-left", action="store_true")
    parser.add_argument("captures", nargs="+")
    args = parser.parse_args()
    pictures = [(red_ink_of if args.red else ink_of)(p) for p in args.captures]
    if args.same_left:
        lefts = [min((x for x, _ in ink), default=None) for ink in pictures]
        print(f"{len(pictures)} pictures, the ink's left edge at {sorted(set(lefts), key=str)}")
        return 0 if len(set(lefts)) == 1 and lefts[0] is not None else 1
    if args.rightmost > 0:
        right = max(x for ink in pictures for x, _ in ink) // 2
        pictures = [{(x, y) for x, y in ink if x // 2 > right - args.rightmost} for ink in pictures]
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
