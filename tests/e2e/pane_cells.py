#!/usr/bin/env python3
"""Checks of a terminal's cells, as tmux capture-pane -e gives them with their colours.

The first argument is the capture; each check after it passes or fails on its own, and the
script prints each failure and fails if any did. Colours are SGR numbers: a foreground 30 to 37
that is bold counts as its bright form, 90 to 97, as a terminal of eight colours shows a bright
colour; a background is 40 to 47 or 100 to 107.

  --word TEXT FG ROW COLUMN  TEXT stands in foreground FG, on ROW or a row next to it, from
                             COLUMN or a column next to it (0-based)
  --gone TEXT                TEXT stands nowhere
  --ink-blanks BG FIRST LAST no blank among columns FIRST to LAST has a background other than
                             those of BG (a list: 107,47): a blank in another colour is a cell
                             of ink drawn as a blank
  --no-background BG FIRST LAST FIRST_COLUMN LAST_COLUMN  no cell of rows FIRST to LAST, columns
                             FIRST_COLUMN to LAST_COLUMN, has a background of BG (a list)
  --rows-showing BG FIRST LAST   prints, one a line, the rows among FIRST to LAST with a cell
                             whose background is none of BG (a list): what shows there
"""
import re
import sys

SGR = re.compile(r"\x1b\[([0-9;]*)m")


def cells_of(path):
    """Each row as a list of (character, foreground, background)."""
    with open(path, encoding="utf-8") as f:
        rows = f.read().split("\n")
    grid = []
    for row in rows:
        fg = bg = None
        bold = False
        cells = []
        at = 0
        while at < len(row):
            m = SGR.match(row, at)
            if m:
                for n in [int(v) if v else 0 for v in m.group(1).split(";")]:
                    if n == 0:
                        fg = bg = None
                        bold = False
                    elif n == 1:
                        bold = True
                    elif n == 22:
                        bold = False
                    elif 30 <= n <= 37 or 90 <= n <= 97:
                        fg = n
                    elif 40 <= n <= 47 or 100 <= n <= 107:
                        bg = n
                    elif n == 39:
                        fg = None
                    elif n == 49:
                        bg = None
                at = m.end()
                continue
            shown_fg = fg + 60 if bold and fg is not None and fg < 90 else fg
            cells.append((row[at], shown_fg, bg))
            at += 1
        grid.append(cells)
    return grid


def text_at(grid, row, column, length):
    if row < 0 or row >= len(grid) or column < 0:
        return []
    return grid[row][column:column + length]


def check_word(grid, text, fg, row, column):
    for r in (row, row - 1, row + 1):
        for c in (column, column - 1, column + 1):
            found = text_at(grid, r, c, len(text))
            if "".join(ch for ch, _, _ in found) != text:
                continue
            wrong = [f for ch, f, _ in found if ch != " " and f != fg]
            if wrong:
                return f"{text!r} on row {r} from column {c} in colour {wrong[0]}, not {fg}"
            return None
    return f"{text!r} is not on row {row} from column {column}, nor next to it"


def check_gone(grid, text):
    for r, cells in enumerate(grid):
        if text in "".join(ch for ch, _, _ in cells):
            return f"{text!r} still stands, on row {r}"
    return None


def check_ink_blanks(grid, backgrounds, first, last):
    allowed = {int(b) for b in backgrounds.split(",")}
    for r, cells in enumerate(grid):
        for c in range(first, min(last + 1, len(cells))):
            ch, _, bg = cells[c]
            if ch == " " and bg not in allowed:
                return f"a blank in background {bg} on row {r}, column {c}"
    return None


def backgrounds_of(grid, first, last, first_column=0, last_column=None):
    for r in range(first, min(last + 1, len(grid))):
        for c, (_, _, bg) in enumerate(grid[r]):
            if c >= first_column and (last_column is None or c <= last_column):
                yield r, c, bg


def check_no_background(grid, backgrounds, first, last, first_column, last_column):
    banned = {int(b) for b in backgrounds.split(",")}
    for r, c, bg in backgrounds_of(grid, first, last, first_column, last_column):
        if bg in banned:
            return f"background {bg} on row {r}, column {c}"
    return None


def main(args):
    grid = cells_of(args[0])
    failures = []
    at = 1
    while at < len(args):
        check = args[at]
        if check == "--word":
            text, fg, row, column = args[at + 1], int(args[at + 2]), int(args[at + 3]), int(args[at + 4])
            failures.append(check_word(grid, text, fg, row, column))
            at += 5
        elif check == "--gone":
            failures.append(check_gone(grid, args[at + 1]))
            at += 2
        elif check == "--ink-blanks":
            failures.append(check_ink_blanks(grid, args[at + 1], int(args[at + 2]), int(args[at + 3])))
            at += 4
        elif check == "--no-background":
            bounds = [int(v) for v in args[at + 2:at + 6]]
            failures.append(check_no_background(grid, args[at + 1], *bounds))
            at += 6
        elif check == "--rows-showing":
            allowed = {int(b) for b in args[at + 1].split(",")}
            rows = {r for r, _, bg in backgrounds_of(grid, int(args[at + 2]), int(args[at + 3]))
                    if bg not in allowed}
            for r in sorted(rows):
                print(r)
            at += 4
        else:
            sys.exit(f"no such check: {check}")
    failures = [f for f in failures if f]
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
