#!/usr/bin/env python3
"""The K+R v K suite of -j: a thousand random K+R v K positions, White to
move, each with the distance to mate kalvo proved ("dm N"), and the check
that kalvo proves every one of them in under a second of wall time with
many threads, one record per run as a user would ask.  A bench, not a
test: it measures.

    krk_suite.py make KALVO [--count 1000] [--seed 1] > bench/data/krk_suite.epd
    krk_suite.py check KALVO [--suite FILE] [--threads 15] [--limit 1.0]

make draws twice as many candidates as wanted (gen_mate_suite.py), proves
each with one thread ("bm #16": the longest K+R v K mate is 16 moves), and
keeps COUNT of the proven ones, every distance as often as it can.  check
runs each record alone with -b -j THREADS, confirms the distance and prints
the wall times: their distribution, the slowest by distance, and the
records over the limit (status 1 when there is one or a claim fails).
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import gen_mate_suite  # noqa: E402

DM = re.compile(r" dm (\d+);")


def kalvo_env():
    return {k: v for k, v in os.environ.items() if k != "KALVO_OPTS"}


def run_records(kalvo, opts, records):
    """kalvo -b on the records, in one run; its output lines."""
    with tempfile.NamedTemporaryFile("w", suffix=".epd", delete=False) as f:
        f.write("".join(r + "\n" for r in records))
        path = f.name
    try:
        r = subprocess.run([kalvo, "-b"] + opts + [path], stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE, text=True, env=kalvo_env())
        return r.stdout.splitlines()
    finally:
        os.remove(path)


def make(a):
    import contextlib
    import io
    text = io.StringIO()
    with contextlib.redirect_stdout(text):
        gen_mate_suite.candidates(2 * a.count, a.seed, "R")
    cands = text.getvalue().splitlines()
    # One thread a run, as many runs at once as there are cores.
    chunks = [cands[i:i + 25] for i in range(0, len(cands), 25)]
    with ThreadPoolExecutor(max_workers=os.cpu_count() or 1) as pool:
        outs = list(pool.map(lambda c: run_records(a.kalvo, ["-j", "1"], c), chunks))
    proven = [line for out in outs for line in out if DM.search(line)]
    path = os.path.join(tempfile.mkdtemp(prefix="krk_suite_"), "proven.epd")
    with open(path, "w") as f:
        f.write("\n".join(proven) + "\n")
    text = io.StringIO()
    with contextlib.redirect_stdout(text):
        gen_mate_suite.pick(path, a.count, 1, 16)
    print(f"# {a.count} K+R v K mates, White to move, the distance proven by kalvo "
          f"(bench/krk_suite.py make, seed {a.seed}).")
    for line in text.getvalue().splitlines():
        print(re.sub(r"bm #(\d+);", r"dm \1;", line))


def check(a):
    records = [l.strip() for l in open(a.suite) if l.strip() and not l.startswith("#")]
    times, slow, failed, by_dm = [], [], [], {}
    for rec in records:
        claim = int(DM.search(rec).group(1))
        start = time.monotonic()
        out = run_records(a.kalvo, ["-j", str(a.threads)], [rec])
        wall = time.monotonic() - start
        got = DM.search(out[0]) if out else None
        if not got or int(got.group(1)) != claim:
            failed.append(rec)
        times.append(wall)
        by_dm[claim] = max(by_dm.get(claim, 0.0), wall)
        if wall >= a.limit:
            slow.append((wall, rec))
    times.sort()
    n = len(times)

    def at(q):
        return times[min(n - 1, int(q * n))]

    print(f"{n} records, -j {a.threads}: wall seconds min {times[0]:.3f}, median {at(0.5):.3f}, "
          f"90% {at(0.9):.3f}, 99% {at(0.99):.3f}, max {times[-1]:.3f}")
    edges = [0.05, 0.1, 0.2, 0.3, 0.5, 0.75, 1.0]
    lower = 0.0
    for e in edges + [float("inf")]:
        count = sum(lower <= t < e for t in times)
        print(f"  {lower:5.2f} to {e:5.2f} s: {count}")
        lower = e
    print("slowest by distance: " +
          ", ".join(f"dm {d} {by_dm[d]:.3f}" for d in sorted(by_dm)))
    for wall, rec in sorted(slow, reverse=True):
        print(f"over {a.limit} s: {wall:.3f} {rec}")
    for rec in failed:
        print(f"claim not confirmed: {rec}")
    return 1 if slow or failed else 0


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("mode", choices=["make", "check"])
    ap.add_argument("kalvo")
    ap.add_argument("--count", type=int, default=1000)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--suite", default=os.path.join(HERE, "data", "krk_suite.epd"))
    ap.add_argument("--threads", type=int, default=15)
    ap.add_argument("--limit", type=float, default=1.0)
    a = ap.parse_args()
    if a.mode == "make":
        make(a)
        return 0
    return check(a)


if __name__ == "__main__":
    sys.exit(main())
