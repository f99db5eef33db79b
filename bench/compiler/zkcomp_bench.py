#!/usr/bin/env python3
"""Times zkcomp against cat on generated sources and reports zkcomp's peak memory.

Not a test: it prints figures. Usage: zkcomp_bench.py [--bin DIR] [--sizes 8,64,128] [--repeat 7]
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

# One block of source text: ordinary C with words near `main`, comments, strings and a
# dropped directive line, so that every chunk rule is exercised.
BLOCK = """/* Totals of the domain, kept per customer; mainly sums. */
static long total_of_block;
static int main_counter;
!define BLOCK_LIMIT 100
static long add_to_total(long value)
{
\tint i;
\tfor (i = 0; i < 10; i++)
\t\ttotal_of_block += value * i;
\tif (total_of_block != 0 && main_counter >= 0)
\t\tmain_counter++;
\treturn total_of_block;
}
static const char *block_title = "Customer totals; per block";
"""

MAIN = "int main(int argc, char *argv[])\n{\n\treturn argc > 1 && argv[1] != 0;\n}\n"


def write_source(path, megabytes):
    block = BLOCK.encode()
    count = megabytes * 1024 * 1024 // len(block) + 1
    with open(path, "wb") as out:
        chunk = block * 256
        for _ in range(count // 256):
            out.write(chunk)
        out.write(block * (count % 256))
        out.write(MAIN.encode())


def run_measured(command, cwd, stdout_path):
    """Wall time in seconds and peak resident size in KB of one run."""
    with open(stdout_path, "wb") as out:
        start = time.perf_counter()
        child = subprocess.Popen(command, cwd=cwd, stdout=out, stderr=subprocess.DEVNULL)
        _, status, usage = os.wait4(child.pid, 0)
        elapsed = time.perf_counter() - start
    child.returncode = os.waitstatus_to_exitcode(status)
    if child.returncode != 0:
        sys.exit(f"{command[0]} failed with status {child.returncode}")
    return elapsed, usage.ru_maxrss


def peak_memory(command, cwd, stdout_path):
    """Peak resident size in KB of one run, and how it was measured. A child of this script
    starts with the script's own peak (Linux keeps it across exec), so ru_maxrss of a direct
    child shows Python's size; GNU time, a small process, measures the program alone."""
    gnu_time = shutil.which("time")
    if not gnu_time:
        return run_measured(command, cwd, stdout_path)[1], "ru_maxrss, includes Python"
    report = os.path.join(cwd, "PEAK.TXT")
    run_measured([gnu_time, "-f", "%M", "-o", report] + command, cwd, stdout_path)
    with open(report) as text:
        peak = int(text.read().split()[-1])
    os.remove(report)
    return peak, "GNU time"


def bench_size(zkcomp, work, megabytes, repeat):
    source = os.path.join(work, "PROG.ZKT")
    write_source(source, megabytes)
    size = os.path.getsize(source)
    run_measured(["cat", "PROG.ZKT"], work, os.path.join(work, "CAT.OUT"))  # warm the cache
    # dd with 16 KB blocks moves the same bytes the way zkcomp must: the floor for it.
    dd = ["dd", "if=PROG.ZKT", "of=DD.OUT", "bs=16384"]
    cat_times, dd_times, comp_times = [], [], []
    for _ in range(repeat):
        cat_times.append(run_measured(["cat", "PROG.ZKT"], work, os.path.join(work, "CAT.OUT"))[0])
        dd_times.append(run_measured(dd, work, os.devnull)[0])
        comp_times.append(run_measured([zkcomp, "PROG"], work, os.devnull)[0])
    peak, how = peak_memory([zkcomp, "PROG"], work, os.devnull)  # a run of its own, untimed
    if os.path.getsize(os.path.join(work, "PROG.C")) < size // 2:
        sys.exit("zkcomp wrote far less than it read")
    for name in ("CAT.OUT", "DD.OUT", "PROG.C"):
        os.remove(os.path.join(work, name))
    return size, min(cat_times), min(dd_times), min(comp_times), peak, how


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bin", default=os.path.join(here, "..", "..", "build", "bin"))
    parser.add_argument("--sizes", default="8,64,128", help="source sizes in MB")
    parser.add_argument("--repeat", type=int, default=7, help="runs of each program; the best counts")
    args = parser.parse_args()
    if args.repeat < 1:
        parser.error("--repeat must be at least 1")
    try:
        sizes = [int(s) for s in args.sizes.split(",")]
    except ValueError:
        parser.error("--sizes takes whole numbers of MB separated by commas")
    zkcomp = os.path.abspath(os.path.join(args.bin, "zkcomp"))
    if not os.access(zkcomp, os.X_OK):
        sys.exit(f"no zkcomp at {zkcomp}")
    work = tempfile.mkdtemp(prefix="zkcomp-bench-")
    try:
        print(f"{'source':>10} {'cat s':>8} {'dd 16K s':>9} {'zkcomp s':>9} {'ratio':>6} "
              f"{'peak RSS':>10}")
        for megabytes in sizes:
            size, cat, dd, comp, peak, how = bench_size(zkcomp, work, megabytes, args.repeat)
            print(f"{size / 1048576:8.1f}MB {cat:8.3f} {dd:9.3f} {comp:9.3f} {comp / cat:6.2f} "
                  f"{peak:8d}KB")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print(f"ratio: zkcomp time / cat time (best of {args.repeat} runs); goal at most 3.")
    print(f"peak RSS of zkcomp ({how}): the goal is that it does not grow with the source.")


if __name__ == "__main__":
    main()
