#!/usr/bin/env python3
"""The progress line and the interruption of long jobs, run on the binary.

usage: check_progress.py KALVO DATA_DIR

Standard error on a pseudo-terminal shows one line per finished depth,
rewritten in place and cleared before the verdict: what stays on the screen
is exactly what a run without a terminal prints.  Elsewhere the line is
off, unless -P asks for it.  SIGINT and SIGTERM during a job print what was
proven and end with 130 and 143.
"""
import os
import pty
import re
import select
import signal
import subprocess
import sys
import time

KALVO, DATA = sys.argv[1], sys.argv[2]
failures = []


def check(cond, what):
    if not cond:
        failures.append(what)
        print("FAIL:", what)


def data(name):
    return os.path.join(DATA, name)


def env(opts=None):
    e = dict(os.environ)
    e.pop("KALVO_OPTS", None)
    if opts is not None:
        e["KALVO_OPTS"] = opts
    return e


def mask_times(text):
    """Time figures masked, and the echo of the options dropped."""
    text = re.sub(r"= [0-9.]+ sec", "= T sec", text)
    return re.sub(r"(?m)^Options = .*\n", "", text)


def render(raw):
    """The screen a terminal shows after raw: \\r returns to the start of
    the row, characters overwrite, \\n opens a new row."""
    rows, row, col = [], [], 0
    for ch in raw:
        if ch == "\r":
            col = 0
        elif ch == "\n":
            rows.append("".join(row).rstrip())
            row, col = [], 0
        else:
            if col < len(row):
                row[col] = ch
            else:
                row.append(ch)
            col += 1
    if row:
        rows.append("".join(row).rstrip())
    return "\n".join(rows) + ("\n" if raw.endswith("\n") else "")


def run_pty(args, both=False, opts=None):
    """kalvo with standard error (and with both, standard output too) on
    a pseudo-terminal; returns (terminal bytes, stdout pipe text, status)."""
    master, slave = pty.openpty()
    out = subprocess.PIPE if not both else slave
    p = subprocess.Popen([KALVO] + args, stdin=subprocess.DEVNULL, stdout=out, stderr=slave,
                         env=env(opts))
    os.close(slave)
    raw = b""
    piped = b""
    while True:
        fds = [master] + ([p.stdout] if p.stdout else [])
        ready, _, _ = select.select(fds, [], [], 60)
        if not ready:
            break
        if master in ready:
            try:
                chunk = os.read(master, 4096)
            except OSError:  # the terminal closed with the last writer
                chunk = b""
            if not chunk:
                break
            raw += chunk
        if p.stdout and p.stdout in ready:
            piped += p.stdout.read1(4096)
    if p.stdout:
        piped += p.stdout.read()
    os.close(master)
    status = p.wait()
    # A pty turns \n into \r\n on output.
    return raw.decode().replace("\r\n", "\n"), piped.decode(), status


def run_plain(args, opts=None):
    p = subprocess.run([KALVO] + args, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                       env=env(opts))
    return p.stdout, p.stderr, p.returncode


PROGRESS = re.compile(r"kalvo: depth (\d+) of (\d+) done, (no mate in \d+|mate in \d+ found), "
                      r"[0-9.]+ s, [0-9.]+ [kM ]?\s*moves/s")

# ---- 1. On a terminal: the line is rewritten in place and gone at the end.
job = data("rook_mate16.txt")
plain_out, plain_err, plain_status = run_plain([job])
check(plain_status == 0, "plain run ends with 0")
check("kalvo:" not in plain_err, "no progress line on a pipe: " + plain_err[:200])

raw, piped, status = run_pty([job])
check(status == 0, "terminal run ends with 0")
check(mask_times(piped) == mask_times(plain_out),
      "standard output is the same with standard error on a terminal")
depths = [int(m.group(1)) for m in PROGRESS.finditer(raw)]
check(depths == sorted(depths) and len(depths) >= 8, "one update per finished depth: %s" % depths)
check("no mate in 13" in raw and "mate in 14 found" in raw, "the updates name what is proven")
check("\n" not in raw, "the updates never end a row on the terminal: %r" % raw[:200])
check(render(raw).strip() == "", "the line is cleared at the end: %r" % render(raw))

raw, _, status = run_pty([job], both=True)
check(status == 0, "run with both streams on a terminal ends with 0")
check("kalvo: depth 9 of 16 done, no mate in 9" in raw, "the line shows on the shared terminal")
screen = lambda text: [l.rstrip() for l in mask_times(text).splitlines()]
check(screen(render(raw)) == screen(plain_out),
      "the screen holds exactly the plain output after the run")

# ---- 2. Switched off by -q (option or KALVO_OPTS), on for a pipe by -P.
for args, opts, what in (([ "-q", job], None, "-q"), ([job], "-q", "KALVO_OPTS=-q"),
                         (["-P", "-q", job], None, "-P -q (the last one counts)")):
    raw, _, _ = run_pty(args, opts=opts)
    check("kalvo:" not in raw, "no line with " + what)

# An option that prints during the search (-s: a line per depth) would run
# into the line on a shared terminal: the line is left out then, and only
# then.
raw, _, _ = run_pty(["-s", job], both=True)
check("# 13" in raw and "kalvo:" not in raw, "no line beside -s output on the same terminal")
raw, piped, _ = run_pty(["-s", job])
check("# 13" in piped and "kalvo: depth 13 of 16" in raw, "the line with -s output in a pipe")

out, err, status = run_plain(["-P", job])
check(status == 0 and mask_times(out) == mask_times(plain_out),
      "-P leaves standard output as it was")
lines = err.splitlines()
check(len(lines) >= 8 and all(PROGRESS.fullmatch(l) for l in lines),
      "-P on a pipe writes whole lines, one per depth: %r" % lines[:3])
check(lines and lines[-1].startswith("kalvo: depth 14 of 16 done, mate in 14 found"),
      "the last line is the depth that solved")
out, err, _ = run_plain([job], opts="-P")
check(err.count("\n") == len(lines), "KALVO_OPTS=-P as the option")
out, err, _ = run_plain(["-b", "-P", data("rook_mate14.epd")])
check("kalvo: depth 13 of 14 done, no mate in 13" in err and "dm 14;" in out,
      "bulk mode shows the line too")
out, err, _ = run_plain(["-b", "-P", data("rook_mated.epd")])
check(re.search(r"kalvo: move 3 of 8 \(K..\), 2 lost so far, [0-9.]+ s\n"
                r"kalvo: move 3 of 8 \(K..\), depth \d+ of 16 done, no mate in \d+", err),
      "defender analysis shows the first move and its depth: %r" % err[:300])


# ---- 3. Interruption: what is proven, then 130 (SIGINT) or 143 (SIGTERM).
def interrupted(args, wait_for, sig, watch_stdout=False):
    """Runs kalvo, sends sig once stderr (or stdout) shows wait_for;
    returns (stdout, stderr, status)."""
    p = subprocess.Popen([KALVO] + args, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE, env=env())
    watched = p.stdout if watch_stdout else p.stderr
    seen = b""
    deadline = time.time() + 120
    while wait_for.encode() not in seen and time.time() < deadline:
        ready, _, _ = select.select([watched], [], [], 1)
        if ready:
            chunk = os.read(watched.fileno(), 65536)
            if not chunk:
                break
            seen += chunk
    p.send_signal(sig)
    out, err = p.communicate(timeout=120)
    if watch_stdout:
        out = seen + out
    else:
        err = seen + err
    return out.decode(), err.decode(), p.returncode


out, err, status = interrupted(["-P", job], "depth 5 of 16 done", signal.SIGINT)
check(status == 130, "SIGINT ends with 130, not %s" % status)
tail = out.splitlines()[-2:]
m = re.fullmatch(r"Interrupted: no solution in (\d+) moves proven\.", tail[0]) if tail else None
check(m and 5 <= int(m.group(1)) < 14, "text mode says what is proven: %r" % tail)
check(len(tail) == 2 and tail[1].startswith("Time ("), "the job's time follows: %r" % tail)
check("Solution" not in out and "Refu tab" not in out, "no verdict of a stopped search")
check(out.endswith("\n"), "whole lines only")

out, err, status = interrupted(["-P", "-b", data("rook_mate14.epd")], "depth 6 of 14", signal.SIGTERM)
check(status == 143, "SIGTERM ends with 143, not %s" % status)
m = re.fullmatch(r'8/8/8/3k4/8/8/8/R3K3 w - - bm #14; id "kr"; '
                 r'kalvo "interrupted; no mate in (\d+) proven";\n', out)
check(m and 6 <= int(m.group(1)) < 14, "bulk mode writes the record with what is proven: %r" % out)

out, err, status = interrupted(["-P", "-b", data("rook_mated.epd")], "move 3 of 8", signal.SIGINT)
check(status == 130, "defender analysis: SIGINT ends with 130, not %s" % status)
m = re.fullmatch(r'8/8/8/3k4/8/8/8/R3K3 b - - bm #-16; id "mated"; '
                 r'kalvo "interrupted; (\d) of 8 first moves proven lost in 16";\n', out)
check(m and 2 <= int(m.group(1)) < 8, "defender analysis writes how many moves lose: %r" % out)

out, err, status = interrupted(["-P", data("helpstale4.txt")],
                               "depth 2 of 4 done, no helpstalemate in 2", signal.SIGINT)
check(status == 130, "help play: SIGINT ends with 130, not %s" % status)
check(out.endswith("Interrupted: no solution in 2 moves proven.\n" + out.splitlines()[-1] + "\n"),
      "help play says what is proven: %r" % out[-200:])

# After the verdict, during the solution tree: the tree stops with a note,
# the verdict stands.
out, _, status = interrupted(["-L", job], "\nTime (", signal.SIGINT, watch_stdout=True)
check(status == 130, "stopped tree: SIGINT ends with 130, not %s" % status)
check("Solution (in 14 moves):" in out, "the verdict before the tree stands")
check("\nInterrupted: solution tree incomplete.\n" in out and "end of solution tree" not in out,
      "the tree says it is incomplete: %r" % out[-300:])

# A job that has ended is not interrupted: the signal outside a job keeps
# its default action (the run waits for input here).
p = subprocess.Popen([KALVO], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                     stderr=subprocess.PIPE, env=env())
time.sleep(0.3)
p.send_signal(signal.SIGINT)
p.communicate(timeout=30)
check(p.returncode == -signal.SIGINT, "waiting for input, SIGINT ends the run at once")

if failures:
    print("%d check(s) failed" % len(failures))
    sys.exit(1)
print("all progress and interruption checks passed")
