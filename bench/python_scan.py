#!/usr/bin/env python3
"""Speed of the Python package's scans (a benchmark, not a test).

    PYTHONPATH=build/python /usr/bin/python3 bench/python_scan.py build/shower

1. shower.scan of the comet list against the command line's `shower scan` of
   the same list, on the same numbers of threads: the throughput of each
   (object-years a second, best of --repeat runs, reading the list and
   writing the records included: the CSV for the command line, the DataFrame
   for Python) and their ratio. Target: Python within 10% of the command line.
2. shower.dask.scan of a large job on local clusters of 1, 2 and 4 worker
   processes (one thread each, on 127.0.0.1, each cluster started and its
   workers warmed before the clock), and shower.scan of the same job on one
   thread: by default 10,000 objects (the comet list repeated) over
   2026-2125, a tenth of a scan of 100,000 objects over a century. Printed:
   each throughput, the speed-up of n workers against 1, and the ratio of 1
   worker to shower.scan. Targets: 2 workers at least 1.6 times as fast as
   1, 4 workers at least 3 times, 1 worker at least 0.9 of shower.scan.
"""

import argparse
import os
import subprocess
import sys
import time
import warnings

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
COMET_LIST = os.path.join(ROOT, "tests", "data", "ELEMENTS.COMET")


def best_of(repeat, run):
    times = []
    for _ in range(repeat):
        start = time.perf_counter()
        run()
        times.append(time.perf_counter() - start)
    return min(times)


def local_scans(program, threads, years, repeat):
    import shower

    first, last = years
    count = None

    def python():
        nonlocal count
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")  # the four comets out of range
            catalogue = shower.read_catalogue(COMET_LIST)
        shower.scan(catalogue, range(first, last + 1), jobs=threads)
        count = len(catalogue) * (last - first + 1)

    def command_line():
        subprocess.run([program, "scan", COMET_LIST, "--year", str(first), "--to", str(last),
                        "--jobs", str(threads)], stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=True)

    cli = best_of(repeat, command_line)
    py = best_of(repeat, python)
    return count / cli, count / py


def dask_scans(objects, years, workers, repeat, chunk):
    """Throughputs (object-years a second) of shower.scan on one thread
    ("scan") and of shower.dask.scan on clusters of each number of workers
    in workers, for the comet list repeated to `objects` objects."""
    from distributed import Client, LocalCluster

    import shower
    import shower.dask

    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        listed = shower.read_catalogue(COMET_LIST).entries
    entries = (listed * -(-objects // len(listed)))[:objects]
    span = range(years[0], years[1] + 1)
    work = len(entries) * len(span)
    rates = {"scan": work / best_of(repeat, lambda: shower.scan(entries, span, jobs=1))}
    for n in workers:
        with LocalCluster(n_workers=n, threads_per_worker=1, processes=True,
                          host="127.0.0.1", dashboard_address="127.0.0.1:0") as cluster, \
                Client(cluster) as client:
            shower.dask.scan(listed[:50], years[0], client=client)  # warm the workers
            rates[n] = work / best_of(repeat, lambda: shower.dask.scan(entries, span, client=client,
                                                                      chunk=chunk))
    return rates


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("program", help="the built program shower")
    parser.add_argument("--threads", default=f"1,8,{os.cpu_count()}",
                        help="numbers of threads to compare (default 1,8,all cores)")
    parser.add_argument("--years", default="2026,2028",
                        help="first,last year of the local scans (default 2026,2028)")
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--chunk", type=int, default=None,
                        help="objects per Dask task (default: sized by shower.dask.scan)")
    parser.add_argument("--dask-objects", type=int, default=10000,
                        help="objects of the Dask scans, the comet list repeated (default 10000)")
    parser.add_argument("--dask-years", default="2026,2125",
                        help="first,last year of the Dask scans (default 2026,2125)")
    parser.add_argument("--workers", default="1,2,4",
                        help="numbers of worker processes of the Dask scans (default 1,2,4)")
    parser.add_argument("--dask-repeat", type=int, default=1,
                        help="runs of each Dask scan, the best counted (default 1)")
    parser.add_argument("--no-local", action="store_true", help="only the Dask scans")
    parser.add_argument("--no-dask", action="store_true")
    args = parser.parse_args()
    years = tuple(int(y) for y in args.years.split(","))
    threads = sorted({int(t) for t in args.threads.split(",")})

    if not args.no_local:
        print(f"comet list {COMET_LIST}, years {years[0]}-{years[1]}, best of {args.repeat}")
        print(f"{'threads':>7}  {'command line':>19}  {'shower.scan':>19}  {'ratio':>6}")
        worst = None
        for n in threads:
            cli, py = local_scans(args.program, n, years, args.repeat)
            ratio = py / cli
            worst = ratio if worst is None else min(worst, ratio)
            print(f"{n:>7}  {cli:>10.0f} obj-yr/s  {py:>10.0f} obj-yr/s  {ratio:>6.3f}")
        print(f"shower.scan / command line, lowest ratio: {worst:.3f} "
              f"({'within' if worst >= 0.9 else 'NOT within'} 10%)")

    if not args.no_dask:
        span = tuple(int(y) for y in args.dask_years.split(","))
        workers = sorted({int(n) for n in args.workers.split(",")} | {1})
        rates = dask_scans(args.dask_objects, span, workers, args.dask_repeat, args.chunk)
        print(f"shower.dask.scan, {args.dask_objects} objects over {span[0]}-{span[1]}, "
              f"chunk {args.chunk or 'sized'}, best of {args.dask_repeat}:")
        print(f"  shower.scan on 1 thread: {rates['scan']:.0f} obj-yr/s")
        targets = {2: 1.6, 4: 3.0}
        for n in workers:
            speedup = rates[n] / rates[1]
            line = f"  {n} worker{'s' if n > 1 else ' '}: {rates[n]:>8.0f} obj-yr/s, {speedup:.2f} x 1 worker"
            if n in targets:
                line += f" ({'at least' if speedup >= targets[n] else 'NOT at least'} {targets[n]})"
            print(line)
        ratio = rates[1] / rates["scan"]
        print(f"  1 worker / shower.scan on 1 thread: {ratio:.3f} "
              f"({'at least' if ratio >= 0.9 else 'NOT at least'} 0.9)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
