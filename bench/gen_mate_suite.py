#!/usr/bin/env python3
"""Random K+R v K and K+Q v K positions, White to move, as EPD records with a
deep mate claim ("bm #16" / "bm #10"): run them through kalvo-suite to learn
each proven distance, then keep_distances() picks a suite from its output.

    gen_mate_suite.py candidates N SEED [PIECES] > cand.epd   (PIECES: RQ, R or Q)
    kalvo-suite cand.epd > proven.epd
    gen_mate_suite.py pick proven.epd COUNT LOW HIGH > suite.epd
"""
import random
import re
import sys


def square(f, r):
    return r * 8 + f


def adjacent(a, b):
    return max(abs(a % 8 - b % 8), abs(a // 8 - b // 8)) <= 1


def attacks(piece, frm, to, blockers):
    """Rook or queen on frm attacks to, given occupied squares."""
    df, dr = to % 8 - frm % 8, to // 8 - frm // 8
    straight = df == 0 or dr == 0
    diagonal = abs(df) == abs(dr)
    if not (straight or (piece == "Q" and diagonal)) or frm == to:
        return False
    sf, sr = (df > 0) - (df < 0), (dr > 0) - (dr < 0)
    f, r = frm % 8 + sf, frm // 8 + sr
    while square(f, r) != to:
        if square(f, r) in blockers:
            return False
        f, r = f + sf, r + sr
    return True


def fen(wk, piece, ps, bk):
    rows = []
    for r in range(7, -1, -1):
        row, empty = "", 0
        for f in range(8):
            s = square(f, r)
            c = {wk: "K", ps: piece, bk: "k"}.get(s)
            if c:
                row += (str(empty) if empty else "") + c
                empty = 0
            else:
                empty += 1
        rows.append(row + (str(empty) if empty else ""))
    return "/".join(rows)


def candidates(n, seed, pieces="RQ"):
    rng = random.Random(seed)
    seen = set()
    while len(seen) < n:
        piece = rng.choice(pieces)
        wk, ps, bk = rng.sample(range(64), 3)
        if adjacent(wk, bk) or attacks(piece, ps, bk, {wk}):
            continue
        key = (piece, wk, ps, bk)
        if key in seen:
            continue
        seen.add(key)
        claim = 16 if piece == "R" else 10
        print(f'{fen(wk, piece, ps, bk)} w - - bm #{claim}; id "k{piece.lower()}k {len(seen)}";')


def pick(path, count, low, high):
    by_distance = {}
    for line in open(path):
        m = re.search(r" dm (\d+);", line)
        idm = re.search(r'id "([^"]*)"', line)
        if not m or not idm:
            continue
        d = int(m.group(1))
        if low <= d <= high:
            board = line.split()[0]
            by_distance.setdefault(d, []).append((board, idm.group(1)))
    # Round-robin over the distances so that every length is represented.
    out = []
    while len(out) < count and any(by_distance.values()):
        for d in sorted(by_distance):
            if by_distance[d] and len(out) < count:
                board, ident = by_distance[d].pop(0)
                out.append(f'{board} w - - bm #{d}; id "{ident}";')
    print("\n".join(out))


if __name__ == "__main__":
    if sys.argv[1] == "candidates":
        candidates(int(sys.argv[2]), int(sys.argv[3]), *sys.argv[4:5])
    else:
        pick(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5]))
