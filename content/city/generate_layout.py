#!/usr/bin/env python3
"""Writes the city's road network and building plots: assets/city/layout.json.

The city is a grid of blocks inside a ring road, avenues every fourth line, and a highway that
leaves the ring to the east, runs a long straight and turns back on a loop. Blocks hold
buildings around their edges; a few blocks are parks, the fuel stations' forecourts or the
parking area. The output is committed; run this again after changing it:
    python3 content/city/generate_layout.py > assets/city/layout.json
"""
import json
import math
import random

SPACING = 150.0          # metres between grid lines
LINES = 17               # grid lines each way: 16 blocks of 150 m = 2.4 km
HALF = SPACING * (LINES - 1) / 2
AVENUE_EVERY = 4
HIGHWAY_LENGTH = 3200.0  # the straight, east of the ring
LOOP_RADIUS = 180.0

# Blocks (column, row from the south-west corner) that hold no buildings.
PARKS = {(3, 3), (3, 4), (7, 7), (8, 7), (12, 11), (5, 12), (11, 2)}
OPEN_LOTS = {(9, 8), (2, 9), (13, 6), (6, 1), (10, 13)}   # fuel stations, parking, event sites


def kind_of(line):
    if line == 0 or line == LINES - 1:
        return "ring", 16.0, 2
    if line % AVENUE_EVERY == 0:
        return "avenue", 14.0, 2
    return "street", 10.0, 1


def main():
    rnd = random.Random(2026)
    nodes, roads, buildings = [], [], []
    ids = {}

    def node(x, z):
        nodes.append({"id": len(nodes), "x": round(x, 2), "z": round(z, 2)})
        return len(nodes) - 1

    for i in range(LINES):
        for j in range(LINES):
            ids[(i, j)] = node(-HALF + i * SPACING, -HALF + j * SPACING)
    for i in range(LINES):
        for j in range(LINES):
            if i + 1 < LINES:   # east-west segment along row j
                k, w, lanes = kind_of(j)
                roads.append({"from": ids[(i, j)], "to": ids[(i + 1, j)], "width": w, "lanes": lanes, "kind": k})
            if j + 1 < LINES:   # north-south segment along column i
                k, w, lanes = kind_of(i)
                roads.append({"from": ids[(i, j)], "to": ids[(i, j + 1)], "width": w, "lanes": lanes, "kind": k})

    # The highway: from the ring's east side at z = 0, straight east, then a loop back onto itself.
    start = ids[(LINES - 1, LINES // 2)]
    prev = start
    x0 = HALF
    steps = 16
    for s in range(1, steps + 1):
        cur = node(x0 + HIGHWAY_LENGTH * s / steps, 0.0)
        roads.append({"from": prev, "to": cur, "width": 24.0, "lanes": 3, "kind": "highway"})
        prev = cur
    end = prev
    cx = x0 + HIGHWAY_LENGTH + LOOP_RADIUS
    loop = []
    for s in range(1, 12):
        a = math.pi - 2 * math.pi * s / 12
        loop.append(node(cx + LOOP_RADIUS * math.cos(a), LOOP_RADIUS * math.sin(a)))
    chain = [end] + loop + [end]
    for a, b in zip(chain, chain[1:]):
        roads.append({"from": a, "to": b, "width": 24.0, "lanes": 3, "kind": "highway"})

    palette = [(0.78, 0.72, 0.64), (0.66, 0.6, 0.55), (0.85, 0.83, 0.78), (0.55, 0.6, 0.68), (0.72, 0.5, 0.42),
               (0.6, 0.66, 0.6), (0.9, 0.86, 0.7), (0.5, 0.52, 0.56), (0.82, 0.68, 0.56), (0.42, 0.48, 0.6)]
    for bi in range(LINES - 1):
        for bj in range(LINES - 1):
            if (bi, bj) in PARKS or (bi, bj) in OPEN_LOTS:
                continue
            x0b = -HALF + bi * SPACING
            z0b = -HALF + bj * SPACING
            # Edge roads' half widths plus pavement: the buildable square inside the block.
            inner0 = 14.0
            size = SPACING - 2 * inner0
            centre_dist = math.hypot(x0b + SPACING / 2, z0b + SPACING / 2)
            tall = max(0.0, 1.0 - centre_dist / 1300.0)   # downtown is tall
            # Four sides, each a row of plots along the street, facing out.
            per_side = 4
            plot = size / per_side
            for side in range(4):
                for p in range(per_side):
                    if side in (1, 3) and p in (0, per_side - 1):
                        continue   # corners are taken by the other two sides
                    depth = rnd.uniform(18, 30)
                    width = plot - rnd.uniform(2, 5)
                    h = rnd.uniform(8, 22) + tall * tall * rnd.uniform(20, 110)
                    along = inner0 + plot * (p + 0.5)
                    if side == 0:
                        x, z, w, d = x0b + along, z0b + inner0 + depth / 2, width, depth
                    elif side == 2:
                        x, z, w, d = x0b + along, z0b + SPACING - inner0 - depth / 2, width, depth
                    elif side == 1:
                        x, z, w, d = x0b + inner0 + depth / 2, z0b + along, depth, width
                    else:
                        x, z, w, d = x0b + SPACING - inner0 - depth / 2, z0b + along, depth, width
                    c = palette[rnd.randrange(len(palette))]
                    shade = rnd.uniform(0.9, 1.08)
                    buildings.append({"x": round(x, 2), "z": round(z, 2), "w": round(w, 2), "d": round(d, 2),
                                      "h": round(h, 1),
                                      "color": [round(min(1, c[0] * shade), 3), round(min(1, c[1] * shade), 3),
                                                round(min(1, c[2] * shade), 3), 1]})

    parks = [{"x": -HALF + (bi + 0.5) * SPACING, "z": -HALF + (bj + 0.5) * SPACING, "size": SPACING - 28}
             for (bi, bj) in sorted(PARKS)]
    lots = [{"x": -HALF + (bi + 0.5) * SPACING, "z": -HALF + (bj + 0.5) * SPACING, "size": SPACING - 28}
            for (bi, bj) in sorted(OPEN_LOTS)]
    out = {"nodes": nodes, "roads": roads, "buildings": buildings, "parks": parks, "lots": lots}
    print(json.dumps(out, separators=(",", ":")))


if __name__ == "__main__":
    main()
