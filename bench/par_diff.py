#!/usr/bin/env python3
"""Differential run of the threads (-j): every job of the corpus and N
generated jobs of all six types (depths 2 to 5) are solved with -j 1 and
with each other thread count, with the solution trees (-L), and the whole
outputs are compared apart from the options line and the time figures; the
corpus mates go through bulk mode too (acn and acs left out).  Prints the
counts and the first difference of each run; status 1 on any difference.

    par_diff.py KALVO [--generated N] [--seed S] [--threads 4,15] [--keep DIR] [--epd FILE]...

--epd adds a file of records solved in bulk mode, the same way: the deep
jobs (bench/data/krk_suite.epd, bench/data/mates56.epd) are the ones whose
threads share the replies and the attacker moves below the root.
"""
import argparse
import json
import os
import random
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "..", "tests", "data", "problems.jsonl")
TYPE_LINE = {"mate": "", "stalemate": "jN\n", "selfmate": "js\n",
             "selfstalemate": "jS\n", "helpmate": "jh\n", "helpstalemate": "jH\n"}
# Pieces beside the kings, by depth: deeper jobs get less material so that
# the whole run stays within minutes (help play branches most).
MAX_PIECES = {2: 9, 3: 7, 4: 5, 5: 4}
MAX_HELP_PIECES = {2: 7, 3: 5, 4: 3, 5: 2}


def job_text(fen, jobtype, depth, tag):
    side = fen.split()[1]
    return f"% {tag}\nL E\nF {fen}\nz{depth}{side}\n{TYPE_LINE[jobtype]}.\n"


def adjacent(a, b):
    return max(abs(a % 8 - b % 8), abs(a // 8 - b // 8)) <= 1


def random_fen(rng, pieces):
    """Kings apart, pawns off the first and last rank; the reader rejects
    the rest (a side not to move in check), alike with every -j."""
    board = [None] * 64
    wk = rng.randrange(64)
    bk = rng.choice([s for s in range(64) if not adjacent(s, wk)])
    board[wk], board[bk] = "K", "k"
    for _ in range(pieces):
        fig = rng.choice("QRRBBNNPPP")
        colour = rng.random() < 0.55
        free = [s for s in range(64) if board[s] is None and
                (fig != "P" or 8 <= s < 56)]
        board[rng.choice(free)] = fig if colour else fig.lower()
    rows = []
    for r in range(7, -1, -1):
        row, gap = "", 0
        for f in range(8):
            p = board[r * 8 + f]
            if p is None:
                gap += 1
                continue
            if gap:
                row += str(gap)
                gap = 0
            row += p
        rows.append(row + (str(gap) if gap else ""))
    return "/".join(rows) + (" w" if rng.random() < 0.5 else " b") + " - -"


def comparable(text):
    out = []
    for line in text.splitlines():
        if line.startswith("Options =") or "Time" in line:
            continue
        out.append(re.sub(r"\bac[ns] [0-9]+; ", "", line))
    return out


# A refutation table line whose only difference is the length proven.
REFU_LENGTH = re.compile(r"\[ *[0-9]+-\]")


def by_job(lines):
    """The output cut into jobs: text mode starts each at "Reading job:",
    bulk mode has a line a record."""
    jobs, cur = [], []
    for line in lines:
        if line == "Reading job:" and cur:
            jobs.append(cur)
            cur = []
        cur.append(line)
    jobs.append(cur)
    return jobs if len(jobs) > 1 else [[l] for l in lines]


def difference(a, b):
    """None when a and b agree; else how many jobs differ, how many of them
    only in the refutation table (its lengths, or which defences it lists
    as answered), and the first of them."""
    ja, jb = by_job(a), by_job(b)
    if len(ja) != len(jb):
        return f"{len(ja)} and {len(jb)} jobs"
    diff = [(x, y) for x, y in zip(ja, jb) if x != y]
    if not diff:
        return None

    def rest(job):  # the job without its refutation table
        return [REFU_LENGTH.sub("", l) for l in job if not l.startswith(("solu ", "Refu tab:"))]

    table_only = sum(rest(x) == rest(y) for x, y in diff)
    x, y = diff[0]
    lines = [f"    -j 1: {p}\n    -j N: {q}" for p, q in zip(x, y) if p != q][:3]
    return (f"{len(diff)} jobs differ, {table_only} of them only in the refutation table; "
            f"the first, {x[1] if len(x) > 1 else ''}:\n" + "\n".join(lines))


def run(kalvo, opts, path):
    r = subprocess.run([kalvo] + opts + [path], stdout=subprocess.PIPE,
                       stderr=subprocess.PIPE, text=True,
                       env={k: v for k, v in os.environ.items() if k != "KALVO_OPTS"})
    return r.returncode, r.stdout


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("kalvo")
    ap.add_argument("--generated", type=int, default=2000)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--threads", default="4,15")
    ap.add_argument("--keep")
    ap.add_argument("--epd", action="append", default=[])
    a = ap.parse_args()
    rng = random.Random(a.seed)
    work = a.keep or tempfile.mkdtemp(prefix="par_diff_")
    os.makedirs(work, exist_ok=True)

    corpus = [json.loads(l) for l in open(CORPUS)]
    texts = [job_text(p["fen"], p["type"], p["depth"], f"corpus {i}")
             for i, p in enumerate(corpus)]
    types = list(TYPE_LINE)
    for i in range(a.generated):
        jobtype, depth = types[i % 6], 2 + (i // 6) % 4
        most = (MAX_HELP_PIECES if jobtype.startswith("help") else MAX_PIECES)[depth]
        pieces = rng.randint(1, most)
        texts.append(job_text(random_fen(rng, pieces), jobtype, depth, f"generated {i}"))
    jobs_path = os.path.join(work, "jobs.txt")
    with open(jobs_path, "w") as f:
        f.write("".join(texts))
    epd_path = os.path.join(work, "mates.epd")
    with open(epd_path, "w") as f:
        for i, p in enumerate(corpus):
            if p["type"] == "mate":
                f.write(f"{p['fen']} dm {p['depth']}; id \"corpus {i}\";\n")

    bad = 0
    runs = [("jobs -L", ["-L"], jobs_path), ("bulk", ["-b"], epd_path)]
    runs += [(f"bulk {os.path.basename(p)}", ["-b"], p) for p in a.epd]
    for label, opts, path in runs:
        status, base = run(a.kalvo, opts, path)
        ref = comparable(base)
        bulk = label.startswith("bulk")
        solved = len(base.splitlines()) if bulk else base.count("Solution (in")
        print(f"{label}: {solved if bulk else len(texts)} jobs, "
              f"{len(ref)} lines compared, status {status} with -j 1")
        for j in a.threads.split(","):
            s, out = run(a.kalvo, ["-j", j] + opts, path)
            diff = difference(ref, comparable(out))
            if diff or s != status:
                bad += 1
                print(f"  -j {j}: DIFFERENT (status {s})\n  {diff}")
            else:
                print(f"  -j {j}: same")
    print(f"work files in {work}" if a.keep else "", end="")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
