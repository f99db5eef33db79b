#!/usr/bin/env python3
"""Times zkdata and the library over a slow link to a server against the same work done by peers.

Not a test: it prints figures. Between each program and the private server sits delay_proxy,
which holds every chunk of bytes for the link's delay in each direction and counts the round
trips (turns of the traffic from the program to the server and back).
  - zkdata import of ROWS rows of CSV into the server, against psql's \\copy into a staging
    table and one INSERT ... SELECT that converts the values into the same table;
  - zkdata copy of those rows from SQLite to the server, against `sqlite3 -csv` of the same
    columns piped into psql's \\copy;
  - ZKnext over RECORDS records (wire_scan, a program on libzkt) against wire_cursor, a libpq
    cursor that fetches 1000 at a time, at each delay of --delays; the best of --repeat runs;
  - 100 single ZKinserts outside a transaction (wire_scan), the first on a fresh connection, at
    the first delay of --delays: their round trips each, the goal one.
Import and copy run once each, on the link of --link-ms; the peers' tables are checked to hold
the same values as zkdata's. ROWS comes from --rows, else ZKT_BENCH_WIRE_ROWS, else 1,000,000.
Usage: wire_bench.py --conninfo CONNINFO [--bin DIR] [--rows N] [--records 20000]
                     [--delays 1,5] [--link-ms 1] [--repeat 3]
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # the design and rows of zkdata_bench, read without a cache beside it
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "datatool"))
from zkdata_bench import COLUMNS, write_design, write_rows  # noqa: E402

QUOTED = ",".join(f'"{c}"' for c in COLUMNS.split(","))
STAGED = """CREATE TEMP TABLE stage("CODE" text, "QTY" text, "PRICE" text, "DUE" text,
                         "NAME" text, "STOCK" text);
\\copy stage FROM '{csv}' WITH (FORMAT csv, HEADER true)
INSERT INTO "{table}"({columns})
  SELECT "CODE", "QTY"::smallint, round("PRICE"::numeric * 100)::integer,
         CASE WHEN "DUE" = '' THEN 0 ELSE to_char("DUE"::date, 'YYYYMMDD')::integer END,
         "NAME", "STOCK"::bigint
  FROM stage;
"""


def fail(what, proc):
    sys.exit(f"{what} failed ({proc.returncode}): {proc.stderr.decode(errors='replace')}")


def run(args, cwd, env=None, shell=False):
    """Runs a program to its end; its wall time in seconds."""
    start = time.perf_counter()
    proc = subprocess.run(args, cwd=cwd, env=env, shell=shell, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, executable="/bin/bash" if shell else None)
    seconds = time.perf_counter() - start
    if proc.returncode != 0:
        fail(args if shell else " ".join(args), proc)
    return seconds, proc.stdout.decode()


class Link:
    """A delay_proxy of its own folder in `work`, `ms` each way, while the block runs."""

    def __init__(self, opts, work, ms):
        self.folder = tempfile.mkdtemp(prefix="link-", dir=work)
        self.count = os.path.join(self.folder, "round-trips")
        self.args = [os.path.join(opts.bin, "delay_proxy"), self.folder,
                     os.path.join(opts.host, ".s.PGSQL.5432"), str(ms), self.count, "7200"]
        self.conninfo = re.sub(r"host=\S+", f"host={self.folder}", opts.conninfo)
        self.round_trips = 0

    def __enter__(self):
        self.proc = subprocess.Popen(self.args, stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        for _ in range(500):
            if os.path.exists(os.path.join(self.folder, ".s.PGSQL.5432")):
                return self
            if self.proc.poll() is not None:
                sys.exit("delay_proxy ended at its start")
            time.sleep(0.01)
        sys.exit("delay_proxy did not start listening")

    def __exit__(self, *exc):
        out, _ = self.proc.communicate(timeout=30)  # closes its standard input: it ends
        if self.proc.returncode != 0:
            sys.exit(f"delay_proxy failed ({self.proc.returncode})")
        self.round_trips = int(out.split()[-1])


def psql(opts, conninfo, work, *args, shell_in=None):
    command = ["psql", "-X", "-q", "-v", "ON_ERROR_STOP=1", "-d", conninfo] + list(args)
    if shell_in is None:
        return run(command, work)[0]
    quoted = " ".join("'" + a.replace("'", "'\\''") + "'" for a in command)
    return run(f"set -o pipefail; {shell_in} | {quoted}", work, shell=True)[0]


def fresh_table(opts, work, name):
    """An empty data file NAME on the server, made by zkdata as every program makes it
    (an import of no records: check only reads)."""
    psql(opts, opts.conninfo, work, "-c", f'DROP TABLE IF EXISTS "{name}"')
    write_design(os.path.join(work, name + ".ZKD"))
    empty = os.path.join(work, "empty.csv")
    write_rows(empty, 0)
    run([opts.zkdata, "import", name, empty], work,
        env=dict(os.environ, ZKT_DATABASE=opts.conninfo))


def same_values(opts, work, ours, theirs):
    """Exits unless the two tables hold the same values, row for row."""
    query = (f'SELECT count(*) FROM (SELECT {QUOTED} FROM "{ours}" EXCEPT ALL '
             f'SELECT {QUOTED} FROM "{theirs}") d')
    counts = subprocess.run(["psql", "-X", "-At", "-d", opts.conninfo, "-c", query,
                             "-c", f'SELECT count(*) FROM "{ours}"',
                             "-c", f'SELECT count(*) FROM "{theirs}"'],
                            cwd=work, capture_output=True, text=True).stdout.split()
    if counts != ["0", str(opts.rows), str(opts.rows)]:
        sys.exit(f"{ours} and {theirs} differ: {counts}")


def timed_on_link(opts, work, work_of):
    """The wall time and round trips of `work_of(conninfo)` on a link of --link-ms."""
    with Link(opts, work, opts.link_ms) as link:
        seconds = work_of(link.conninfo)
    return seconds, link.round_trips


def import_rows(opts, work, csv):
    fresh_table(opts, work, "P")
    ours = timed_on_link(opts, work, lambda c: run(
        [opts.zkdata, "import", "P", csv], work, env=dict(os.environ, ZKT_DATABASE=c))[0])
    fresh_table(opts, work, "T")
    script = os.path.join(work, "staged.sql")
    with open(script, "w") as out:
        out.write(STAGED.format(csv=csv, table="T", columns=QUOTED))
    theirs = timed_on_link(opts, work, lambda c: psql(opts, c, work, "-1", "-f", script))
    same_values(opts, work, "P", "T")
    return ours, theirs


def copy_rows(opts, work, csv):
    sqlite = dict(os.environ, ZKT_DATABASE="")
    write_design(os.path.join(work, "S.ZKD"))
    run([opts.zkdata, "import", "S", csv], work, env=sqlite)
    psql(opts, opts.conninfo, work, "-c", 'DROP TABLE IF EXISTS "S"')
    ours = timed_on_link(opts, work, lambda c: run([opts.zkdata, "copy", "S", c], work,
                                                   env=sqlite)[0])
    fresh_table(opts, work, "T")
    select = f"sqlite3 -csv S.DB 'SELECT {QUOTED} FROM \"S\" ORDER BY rowid'"
    copy = f'\\copy "T"({QUOTED}) FROM pstdin WITH (FORMAT csv)'
    theirs = timed_on_link(opts, work, lambda c: psql(opts, c, work, "-c", copy, shell_in=select))
    same_values(opts, work, "S", "T")
    return ours, theirs


def scan_once(opts, work, ms, program):
    with Link(opts, work, ms) as link:
        _, out = run(program(link), work, env=dict(os.environ, ZKT_DATABASE=link.conninfo))
    figures = dict(zip(out.split()[0::2], out.split()[1::2]))
    if int(figures["records"]) != opts.records:
        sys.exit(f"{program(link)[0]} read {figures['records']} records of {opts.records}")
    return float(figures["seconds"]), int(figures["round_trips"])


def scan(opts, work, ms):
    """The best times of the library's scan and the cursor's, and their round trips."""
    def zk(link):
        return [os.path.join(opts.bin, "wire_scan"), work, "scan", link.count]

    def cursor(link):
        return [os.path.join(opts.bin, "wire_cursor"), link.conninfo, "ZKBENCH", link.count]

    ours, theirs = [], []
    for _ in range(opts.repeat):
        ours.append(scan_once(opts, work, ms, zk))
        theirs.append(scan_once(opts, work, ms, cursor))
    return min(ours), min(theirs)


def single_inserts(opts, work):
    """The round trips of one ZKinsert outside a transaction: the first, and on average."""
    with Link(opts, work, float(opts.delays.split(",")[0])) as link:
        _, out = run([os.path.join(opts.bin, "wire_scan"), work, "insert", link.count], work,
                     env=dict(os.environ, ZKT_DATABASE=link.conninfo))
    figures = dict(zip(out.split()[0::2], out.split()[1::2]))
    return int(figures["first"]), int(figures["round_trips"]) / int(figures["records"])


def print_rows(rows):
    print("| work | ZKT s | peer s | ratio | goal | round trips per 1,000: ZKT, peer |")
    print("|---|---|---|---|---|---|")
    for work, count, (ot, orr), (tt, tr), peer, goal in rows:
        print(f"| {work} | {ot:.2f} | {tt:.2f} ({peer}) | {ot / tt:.2f} | at most {goal} | "
              f"{orr * 1000 / count:.2f}, {tr * 1000 / count:.2f} |")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--conninfo", required=True)
    parser.add_argument("--bin", default="build-bench/bin")
    parser.add_argument("--rows", type=int,
                        default=int(os.environ.get("ZKT_BENCH_WIRE_ROWS", "1000000")))
    parser.add_argument("--records", type=int, default=20000)
    parser.add_argument("--delays", default="1,5")
    parser.add_argument("--link-ms", type=float, default=1)
    parser.add_argument("--repeat", type=int, default=3)
    opts = parser.parse_args()
    opts.bin = os.path.abspath(opts.bin)
    opts.zkdata = os.path.join(opts.bin, "zkdata")
    opts.host = re.search(r"host=(\S+)", opts.conninfo).group(1)
    rows = []
    with tempfile.TemporaryDirectory(prefix="zkt-wire-bench-") as work:
        csv = os.path.join(work, "rows.csv")
        write_rows(csv, opts.rows)
        each = f"{opts.rows:,} rows, {opts.link_ms:g} ms each way"
        ours, theirs = import_rows(opts, work, csv)
        rows.append((f"zkdata import of {each}", opts.rows, ours, theirs,
                     "psql \\copy + INSERT ... SELECT", 1.2))
        ours, theirs = copy_rows(opts, work, csv)
        rows.append((f"zkdata copy SQLite -> server of {each}", opts.rows, ours, theirs,
                     "sqlite3 -csv piped into psql \\copy", 1.2))
        run([os.path.join(opts.bin, "wire_scan"), work, "load", str(opts.records)], work,
            env=dict(os.environ, ZKT_DATABASE=opts.conninfo))
        for ms in opts.delays.split(","):
            ours, theirs = scan(opts, work, float(ms))
            rows.append((f"ZKnext over {opts.records:,} records, {float(ms):g} ms each way",
                         opts.records, ours, theirs, "libpq cursor, FETCH 1000", 1.2))
        first, each = single_inserts(opts, work)
        psql(opts, opts.conninfo, work, "-c",
             'DROP TABLE IF EXISTS "P", "T", "S", "ZKBENCH", "ZKDURABLE"')
    print_rows(rows)
    print(f"single ZKinsert outside a transaction: {first} round trips the first, {each:.2f} "
          "each on average (goal: 1)")
    print("goal of ZKnext's round trips: at most 1.5 per 1,000 records")


if __name__ == "__main__":
    main()
