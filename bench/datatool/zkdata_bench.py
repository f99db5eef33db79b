#!/usr/bin/env python3
"""Times zkdata import and export on SQLite against the sqlite3 shell, and reports peak memory.

Not a test: it prints figures. zkdata import checks every value and inserts in one
transaction; the shell's `.import --csv` goes into the same table with the same indexes
(made by zkdata, as any program makes it). zkdata export is timed against `sqlite3 -csv` of the
same SELECT in the same order. Peak memory of an import of a tenth of the rows beside
the whole shows whether it stays flat. The same import under a unique index, and again with
--replace, shows what keeping the rule costs.
Usage: zkdata_bench.py [--bin DIR] [--rows 1000000] [--repeat 3]
"""
import argparse
import os
import struct
import subprocess
import sys
import tempfile
import time

FIELDS = [  # name, type, size, special
    (b"CODE", b"s", 10, b"u"),
    (b"QTY", b"i", 2, b"\0"),
    (b"PRICE", b"i", 4, b"2"),
    (b"DUE", b"d", 4, b"\0"),
    (b"NAME", b"s", 30, b"\0"),
    (b"STOCK", b"u", 4, b"\0"),
]
INDEXES = [(b"BYCODE", [1]), (b"BYNAME", [5, 2])]
COLUMNS = ",".join(f[0].decode() for f in FIELDS)


def design_bytes(fields, indexes):
    """A design file's bytes: fields as (name, title, type, size, special), indexes as
    (name, 1-based field numbers)."""
    def field(name, title, kind, size, special):
        return (name.ljust(25, b"\0") + title.ljust(25, b"\0") + kind + struct.pack("<h", size) +
                special + struct.pack("<h", 0) + b"\0" * 6)

    def index(name, numbers):
        return name.ljust(23, b"\0") + struct.pack("<10h", *(numbers + [0] * (10 - len(numbers))))

    return (struct.pack("<hh", len(fields), len(indexes)) +
            b"".join(field(*f) for f in fields) + b"".join(index(*x) for x in indexes))


def write_design(path):
    with open(path, "wb") as out:
        out.write(design_bytes([(f[0], f[0]) + f[1:] for f in FIELDS], INDEXES))


def write_rows(path, rows):
    with open(path, "w", encoding="utf-8", newline="") as out:
        out.write(COLUMNS + "\r\n")
        for k in range(rows):
            day = 1 + k % 28
            name = f'"Part {k}, size {k % 97}"' if k % 10 == 0 else f"Part number {k}"
            out.write(f"P{k:08d},{k % 30000 - 15000},{k % 100000}.{k % 100:02d},"
                      f"2024-{1 + k % 12:02d}-{day:02d},{name},{k * 7}\r\n")


def run(args, cwd, stdout=subprocess.DEVNULL, env=None):
    """Runs a program under /usr/bin/time; its wall time in seconds and peak memory in MiB."""
    with tempfile.NamedTemporaryFile(mode="r") as peak:
        start = time.perf_counter()
        proc = subprocess.run(["/usr/bin/time", "-o", peak.name, "-f", "%M"] + args, cwd=cwd,
                              stdout=stdout, stderr=subprocess.PIPE, env=env)
        seconds = time.perf_counter() - start
        if proc.returncode != 0:
            sys.exit(f"{' '.join(args)} failed ({proc.returncode}): {proc.stderr.decode()}")
        return seconds, int(peak.read().split()[-1]) / 1024


def fresh(work, name, zkdata, env):
    """A new empty data file NAME in `work`, made by zkdata as every program makes it."""
    for ext in (".DB", ".DB-wal", ".DB-shm", ".DB-journal"):
        if os.path.exists(os.path.join(work, name + ext)):
            os.remove(os.path.join(work, name + ext))
    write_design(os.path.join(work, name + ".ZKD"))
    run([zkdata, "check", name], work, env=env)


def best(times):
    return min(t for t, _ in times), max(m for _, m in times)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", default="build-bench/bin")
    parser.add_argument("--rows", type=int, default=1000000)
    parser.add_argument("--repeat", type=int, default=3)
    opts = parser.parse_args()
    zkdata = os.path.abspath(os.path.join(opts.bin, "zkdata"))
    env = dict(os.environ, ZKT_DATABASE="")
    with tempfile.TemporaryDirectory(prefix="zkt-zkdata-bench-") as work:
        rows_csv, small_csv = os.path.join(work, "rows.csv"), os.path.join(work, "small.csv")
        write_rows(rows_csv, opts.rows)
        write_rows(small_csv, opts.rows // 10)
        ours, theirs = [], []
        for _ in range(opts.repeat):
            fresh(work, "P", zkdata, env)
            ours.append(run([zkdata, "import", "P", rows_csv], work, env=env))
            fresh(work, "T", zkdata, env)
            theirs.append(run(["sqlite3", "T.DB", f".import --csv --skip 1 {rows_csv} T"], work))
            os.remove(os.path.join(work, "T.DB"))
        fresh(work, "Q", zkdata, env)
        small = run([zkdata, "import", "Q", small_csv], work, env=env)
        (ot, om), (tt, tm) = best(ours), best(theirs)
        print(f"import {opts.rows} rows of CSV: zkdata {ot:.2f} s, sqlite3 .import {tt:.2f} s: "
              f"{ot / tt:.2f} times (goal at most 1.5)")
        print(f"  peak memory: zkdata {om:.1f} MiB ({small[1]:.1f} MiB for {opts.rows // 10} rows),"
              f" sqlite3 {tm:.1f} MiB")
        # The same rows under the rule "unique BYCODE": each key kept in memory, and with
        # --replace each one looked up in the data file and its record written over.
        fresh(work, "U", zkdata, env)
        with open(os.path.join(work, "U.ZKR"), "w") as rules:
            rules.write("unique BYCODE\n")
        unique = run([zkdata, "import", "U", rows_csv], work, env=env)
        replaced = run([zkdata, "import", "U", rows_csv, "--replace"], work, env=env)
        print(f"  under unique BYCODE: {unique[0]:.2f} s, {unique[1]:.1f} MiB; every row replacing "
              f"its record (--replace): {replaced[0]:.2f} s, {replaced[1]:.1f} MiB")
        order = 'ORDER BY "CODE", rowid'
        ours, theirs = [], []
        with open(os.devnull, "w") as null:
            for _ in range(opts.repeat):
                ours.append(run([zkdata, "export", "P"], work, stdout=null, env=env))
                theirs.append(run(["sqlite3", "-csv", "-header", "P.DB",
                                   f"SELECT {COLUMNS} FROM P {order}"], work, stdout=null))
        (ot, om), (tt, tm) = best(ours), best(theirs)
        print(f"export {opts.rows} rows as CSV: zkdata {ot:.2f} s, sqlite3 -csv {tt:.2f} s: "
              f"{ot / tt:.2f} times (goal at most 1.5)")
        print(f"  peak memory: zkdata {om:.1f} MiB, sqlite3 {tm:.1f} MiB")


if __name__ == "__main__":
    main()
