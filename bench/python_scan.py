#!/usr/bin/env python3
"""Speed of the Python package's scans (a benchmark, not a test).

    PYTHONPATH=build/python /usr/bin/python3 bench/python_scan.py build/shower

1. shower.scan of the comet list against the command line's `shower scan` of
   the same list, on the same numbers of threads: the throughput of each
   (object-years a second, best of --repeat runs, reading the list and
   writing the records included: the CSV for the command line, the DataFrame
   for Python) and their ratio. Target: Python within 10% of the command line.
2. shower.dask.scan of the comet list over ten years on a local cluster of 2
   workers against 1 worker (one thread each, on 127.0.0.1), the cluster
   started before the clock. Target: 2 workers at least 1.6 times as fast.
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


def dask_scans(years, repeat, chunk):
    from distributed import Client, LocalCluster

    import shower
    import shower.dask

    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        catalogue = shower.read_catalogue(COMET_LIST)
    span = range(years[0], years[1] + 1)
    rates = {}
    for workers in (1, 2):
        with LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                          host="127.0.0.1", dashboard_address="127.0.0.1:0") as cluster, \
                Client(cluster) as client:
            shower.dask.scan(catalogue.entries[:50], years[0], client=client)  # warm the workers
            seconds = best_of(repeat, lambda: shower.dask.scan(catalogue, span, client=client,
                                                               chunk=chunk))
            rates[workers] = len(catalogue) * len(span) / seconds
    return rates


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("program", help="the built program shower")
    parser.add_argument("--threads", default=f"1,8,{os.cpu_count()}",
                        help="numbers of threads to compare (default 1,8,all cores)")
    parser.add_argument("--years", default="2026,2028",
                        help="first,last year of the local scans (default 2026,2028)")
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--chunk", type=int, default=None, help="objects per Dask task")
    parser.add_argument("--no-dask", action="store_true")
    args = parser.parse_args()
    years = tuple(int(y) for y in args.years.split(","))
    threads = sorted({int(t) for t in args.threads.split(",")})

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
        import shower.dask

        chunk = args.chunk or shower.dask.DEFAULT_CHUNK
        rates = dask_scans((2026, 2035), args.repeat, chunk)
        speedup = rates[2] / rates[1]
        print(f"shower.dask.scan, comet list 2026-2035, chunk {chunk}: 1 worker "
              f"{rates[1]:.0f} obj-yr/s, 2 workers {rates[2]:.0f} obj-yr/s, speed-up {speedup:.2f} "
              f"({'at least' if speedup >= 1.6 else 'NOT at least'} 1.6)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
