#!/usr/bin/env python3
"""Times zkreport on the README's example report against the database shells, and its peak memory.

Not a test: it prints figures. zkreport writes the example report (range, filter, groups,
totals, pages) over ROWS records into a text file; sqlite3 writes the same rows (one ordered
SELECT with the same filter) and the totals (one GROUP BY query) into a file. With --server,
the same again on that PostgreSQL server against psql. Peak memory of a run over a tenth of
the rows beside the whole shows whether it stays flat.
Usage: report_bench.py [--bin DIR] [--rows 1000000] [--repeat 3] [--server CONNINFO]
"""
import argparse
import os
import subprocess
import sys
import tempfile

# The timed runs under /usr/bin/time, as the zkdata benchmark makes them.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "datatool"))
from zkdata_bench import best, design_bytes, run  # noqa: E402

FIELDS = [  # name, title, type, size, special
    (b"AUTHOR", b"Author", b"s", 20, b"\0"),
    (b"TITLE", b"Title", b"s", 30, b"\0"),
    (b"YEAR", b"Year", b"u", 2, b"\0"),
    (b"PRICE", b"Price", b"i", 4, b"2"),
    (b"SHELF", b"Shelf", b"s", 4, b"u"),
    (b"BOUGHT", b"Bought", b"d", 4, b"\0"),
]
INDEXES = [(b"BYAUTHOR", [1, 2]), (b"BYYEAR", [3])]
REPORT = """title Books by author
from BOOKS by BYAUTHOR
range "A" to "M"
where YEAR >= 1950 and SHELF = "A1"
columns AUTHOR TITLE YEAR PRICE
group AUTHOR
total count, sum PRICE, max YEAR
page 66
"""
FILTER = ("\"AUTHOR\" >= 'A' AND substr(\"AUTHOR\", 1, 1) <= 'M' AND \"YEAR\" >= 1950 "
          "AND \"SHELF\" = 'A1'")
ROWS_QUERY = ('SELECT "AUTHOR", "TITLE", "YEAR", "PRICE" FROM "BOOKS" WHERE ' + FILTER +
              ' ORDER BY "AUTHOR", "TITLE", _zkt_row;')
TOTALS_QUERY = ('SELECT "AUTHOR", count(*), sum("PRICE"), max("YEAR") FROM "BOOKS" WHERE ' + FILTER +
                ' GROUP BY "AUTHOR" ORDER BY "AUTHOR";')
SURNAMES = ["Adams", "Baker", "Carver", "Dunn", "Ellis", "Frost", "Grant", "Hale", "Irving",
            "Jones", "Keller", "Lowe", "Mann", "Nash", "Olsen", "Price", "Quinn", "Reed",
            "Stone", "Tate", "Underwood", "Vance", "Wells", "Young", "Zane"]


def write_design(path):
    with open(path, "wb") as out:
        out.write(design_bytes(FIELDS, INDEXES))


def write_rows(path, rows):
    with open(path, "w", encoding="utf-8", newline="") as out:
        out.write("AUTHOR,TITLE,YEAR,PRICE,SHELF,BOUGHT\r\n")
        for k in range(rows):
            author = f"{SURNAMES[k % 25]} {k % 4000:04d}"
            out.write(f"{author},Book number {k},{1900 + k % 121},{k % 5000}.{k % 100:02d},"
                      f"{['A1', 'A2', 'B1'][k % 3]},2020-{1 + k % 12:02d}-{1 + k % 28:02d}\r\n")


def make_data(work, name, rows, bin_dir, env):
    """The books design NAME in `work` with `rows` records in its SQLite data file."""
    write_design(os.path.join(work, name + ".ZKD"))
    csv = os.path.join(work, name + ".csv")
    write_rows(csv, rows)
    run([os.path.join(bin_dir, "zkdata"), "import", name, csv], work, env=env)
    with open(os.path.join(work, name + ".RPT"), "w") as out:
        out.write(REPORT.replace("BOOKS", name))


def compare(label, ours, theirs, small):
    (ot, om), (tt, tm) = best(ours), best(theirs)
    print(f"{label}: zkreport {ot:.2f} s, {tt:.2f} s: {ot / tt:.2f} times (goal at most 1.5)")
    print(f"  peak memory: zkreport {om:.1f} MiB ({small:.1f} MiB for a tenth of the rows; "
          f"goal at most 20), the shell {tm:.1f} MiB")
    print("  each run: zkreport " + " ".join(f"{t:.2f}" for t, _ in ours) + " s, the shell " +
          " ".join(f"{t:.2f}" for t, _ in theirs) + " s")


def shell_sqlite(name):
    query = (ROWS_QUERY + TOTALS_QUERY).replace('"BOOKS"', f'"{name}"')
    return ["sqlite3", f"{name}.DB", query]


def shell_psql(conninfo, name):
    query = (ROWS_QUERY + TOTALS_QUERY).replace('"BOOKS"', f'"{name}"')
    return ["psql", conninfo, "-qAtX", "-c", query]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", default="build-bench/bin")
    parser.add_argument("--rows", type=int, default=1000000)
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--server", default="")
    opts = parser.parse_args()
    bin_dir = os.path.abspath(opts.bin)
    zkreport = os.path.join(bin_dir, "zkreport")
    local = dict(os.environ, ZKT_DATABASE="")
    with tempfile.TemporaryDirectory(prefix="zkt-report-bench-") as work:
        make_data(work, "BOOKS", opts.rows, bin_dir, local)
        make_data(work, "SMALL", opts.rows // 10, bin_dir, local)
        stores = [("SQLite", local, shell_sqlite, "sqlite3")]
        if opts.server:
            server = dict(os.environ, ZKT_DATABASE=opts.server)
            for name in ("BOOKS", "SMALL"):
                subprocess.run(["psql", opts.server, "-qX", "-c", f'DROP TABLE IF EXISTS "{name}"'],
                               check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                run([os.path.join(bin_dir, "zkdata"), "copy", name, opts.server], work, env=local)
            stores.append(("the server", server, lambda n: shell_psql(opts.server, n), "psql"))
        for label, env, shell, tool in stores:
            ours, theirs = [], []
            for _ in range(opts.repeat):
                ours.append(run([zkreport, "BOOKS", "-o", "report.txt"], work, env=env))
                with open(os.path.join(work, "shell.txt"), "w") as out:
                    theirs.append(run(shell("BOOKS"), work, stdout=out))
            small = run([zkreport, "SMALL", "-o", "small.txt"], work, env=env)[1]
            compare(f"the example report over {opts.rows} records on {label} (against {tool})",
                    ours, theirs, small)


if __name__ == "__main__":
    main()
