#!/usr/bin/env python3
"""Writes the level backgrounds data/images/levels/<name>/<name>.svg from grids.xml.

Each background is drawn for the first layout that names it: a ground diamond per cell
around the cell's screen point (the grid transform of constants.xml), paths where people
walk, paving under plots, gates at the entrances, and trees on blocked cells beside the
fair. Run it again after a layout changes: python3 tools/levelart/levelart.py
"""
import os
import random
import re
import sys

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
DATA = os.path.join(ROOT, "data")

# name: (sky top, sky bottom, ground, cell fill, cell edge, path, path edge, tree)
PALETTES = {
    "meadow": ("#9fd3f0", "#d8f0fb", "#6aa842", "#7dbb4f", "#5f9a3c", "#d9c08a", "#b89a5e", "#2e7d32"),
    "harbour": ("#8fc4e8", "#e0f1fa", "#8a9aa6", "#a7b4bd", "#7f8e99", "#c9b48f", "#9c8560", "#3d6e52"),
    "square": ("#a9d2ee", "#e6f3fa", "#b59f80", "#cdb896", "#a38d6d", "#e3d2b0", "#bba27a", "#4f7d3a"),
    "orchard": ("#f6c98a", "#fbe8c4", "#7aa23c", "#8fb54c", "#6f9133", "#d8b77c", "#b08f56", "#3f6b24"),
}


def constants():
    text = open(os.path.join(DATA, "properties", "constants.xml"), encoding="utf-8").read()
    values = {}
    for tag, value in re.findall(r'<(?:int|real) tag="([^"]+)" value="([^"]+)"', text):
        values[tag] = float(value)
    return values


def layouts():
    text = open(os.path.join(DATA, "properties", "grids.xml"), encoding="utf-8").read()
    text = re.sub(r"<!--.*?-->", "", text, flags=re.S)
    found = []
    for background, body in re.findall(r'<level background="([^"]+)">(.*?)</level>', text, flags=re.S):
        rows = re.sub(r"<[^>]*>", " ", body).split()
        found.append((background, rows))
    return found


def draw(name, rows, c):
    sky0, sky1, ground, cell, edge, path, path_edge, tree = PALETTES[name]

    def at(col, row):
        return (c["grid_xx"] * col + c["grid_xy"] * row + c["grid_x"],
                c["grid_yx"] * col + c["grid_yy"] * row + c["grid_y"])

    hx, hy = abs(c["grid_xx"]), abs(c["grid_yx"])
    out = ['<svg xmlns="http://www.w3.org/2000/svg" width="1280" height="720" viewBox="0 0 1280 720">',
           "<!-- %s: a level's ground; each cell a diamond around its screen point, paths where people walk. -->" % name,
           '<defs><linearGradient id="sky" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="%s"/>'
           '<stop offset="1" stop-color="%s"/></linearGradient></defs>' % (sky0, sky1),
           '<rect width="1280" height="720" fill="url(#sky)"/>',
           '<rect y="120" width="1280" height="600" fill="%s"/>' % ground]
    trees = []
    for row in range(int(c["rows"])):
        for col in range(int(c["cols"])):
            letter = rows[row][col] if row < len(rows) and col < len(rows[row]) else "A"
            x, y = at(col, row)
            fill, stroke = cell, edge
            if letter in "BDE":
                fill, stroke = path, path_edge
            elif letter in "CF":
                fill, stroke = path_edge, path_edge
            out.append('<path d="M%g,%g L%g,%g L%g,%g L%g,%g Z" fill="%s" stroke="%s" stroke-width="0.6"/>'
                       % (x, y - hy, x + hx, y, x, y + hy, x - hx, y, fill, stroke))
            if letter == "D":
                out.append('<rect x="%g" y="%g" width="6" height="26" fill="#8b5a2b"/>' % (x - 20, y - 26))
                out.append('<rect x="%g" y="%g" width="6" height="26" fill="#8b5a2b"/>' % (x + 14, y - 26))
                out.append('<rect x="%g" y="%g" width="40" height="6" fill="#c0392b"/>' % (x - 20, y - 30))
            elif letter == "A":
                trees.append((col, row, x, y))
    # A tree on every blocked cell that borders nothing of the fair, chosen the same way each run.
    chooser = random.Random(name)

    def busy(col, row):
        for dr in (-1, 0, 1, 2):
            for dc in (-1, 0, 1, 2):
                r, k = row + dr, col + dc
                if 0 <= r < len(rows) and 0 <= k < len(rows[r]) and rows[r][k] != "A":
                    return True
        return False

    for col, row, x, y in trees:
        if not busy(col, row) and chooser.random() < 0.3:
            out.append('<rect x="%g" y="%g" width="6" height="16" fill="#6b4423"/><circle cx="%g" cy="%g" r="13" fill="%s"/>'
                       % (x - 3, y - 12, x, y - 20, tree))
    out.append("</svg>")
    return "\n".join(out) + "\n"


def main():
    c = constants()
    done = set()
    for name, rows in layouts():
        if name in done:
            continue
        done.add(name)
        if name not in PALETTES:
            sys.exit("no palette for background %s" % name)
        folder = os.path.join(DATA, "images", "levels", name)
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, name + ".svg"), "w", encoding="utf-8") as f:
            f.write(draw(name, rows, c))


if __name__ == "__main__":
    main()
