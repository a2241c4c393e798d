"""Scans on a Dask cluster (distributed).

    from distributed import Client
    import shower, shower.dask
    catalogue = shower.read_catalogue("ELEMENTS.COMET")
    with Client("tcp://scheduler:8786") as client:
        frame = shower.dask.scan(catalogue, range(2026, 2126), client=client)

The objects are cut into chunks; each chunk and year is one task, computed on
a worker by the same code as shower.scan, one thread per task (a worker runs
as many tasks at once as it has threads). The records come back in the order
of shower.scan (input order, then year, then arc) with the same values to the
last bit. Every worker must be able to import the package shower: install it
on every worker, or put the build tree's python/ directory on a PYTHONPATH
that the workers share.
"""

import os
import uuid

import pandas as pd

import shower

__all__ = ["scan", "DEFAULT_CHUNK"]

# Objects per task. A task builds the Earth along the year's grids once (about
# 15 ms) and then costs about 0.35 ms an object on one core: 500 objects keep
# that and the scheduling of the task to a few per cent, and still cut the
# comet list into eight tasks a year.
DEFAULT_CHUNK = 500


def _scan_task(entries, offset, year, all_methods, max_d, max_dist, site=None,
               darkness="nautical"):
    """One task: the records of a chunk for one year, with the position of
    each record's object in the whole input as _object."""
    columns = shower._scan_columns(entries, year, 1, all_methods, max_d, max_dist, None, site,
                                   darkness)
    frame = shower._frame(columns, keep_object=True)
    frame["_object"] += offset
    return frame


def _local_client():
    """A cluster of one worker in this process, with a thread per core.

    Threads suffice: a task spends its time in the C++ computation, which
    runs without the interpreter's lock. Worker processes would each import
    the script that started them again (multiprocessing's "spawn"): a script
    without an `if __name__ == "__main__":` guard would start clusters without
    end, and a script read from standard input (`python3 -`) cannot be
    imported at all. No dashboard is served (it would take a port)."""
    from distributed import Client, LocalCluster

    cluster = LocalCluster(processes=False, n_workers=1, threads_per_worker=os.cpu_count() or 1,
                           dashboard_address=None)
    return cluster, Client(cluster)


def scan(orbits, years, client=None, chunk=DEFAULT_CHUNK, all_methods=False, max_d=None,
         max_dist=None, site=None, darkness="nautical"):
    """The DataFrame of shower.scan(orbits, years, ...), computed on a Dask
    cluster: one task per chunk of `chunk` objects and year.

    client: a distributed.Client; None starts a local cluster for this call,
    one worker in this process with a thread per core, and closes it
    afterwards (it works from any script, guarded by
    `if __name__ == "__main__":` or not, and from `python3 -`). orbits,
    years, all_methods, max_d, max_dist, site and darkness as for
    shower.scan.
    """
    entries = shower._entries(orbits)
    first, last = shower._year_range(years)
    # The years are checked here, before any cluster is started; the scan of
    # no object gives the columns of an empty result with their types.
    if site is not None:
        site = shower._sky.site_of(site)
    empty = shower._frame(shower._scan_columns([], range(first, last + 1), 1, all_methods,
                                               max_d, max_dist, None, site, darkness))
    if int(chunk) < 1:
        raise ValueError("chunk: at least 1 object per task")
    chunk = int(chunk)
    cluster = None
    if client is None:
        cluster, client = _local_client()
    try:
        starts = list(range(0, len(entries), chunk))
        # Each chunk travels to the cluster once, whatever the number of years.
        chunks = client.scatter([entries[s:s + chunk] for s in starts]) if starts else []
        run = uuid.uuid4().hex
        futures = [client.submit(_scan_task, part, start, year, bool(all_methods), max_d,
                                 max_dist, site, darkness, key=f"shower-scan-{run}-{start}-{year}")
                   for part, start in zip(chunks, starts)
                   for year in range(first, last + 1)]
        frames = client.gather(futures)
    finally:
        if cluster is not None:
            client.close()
            cluster.close()
    if not frames:
        return empty
    frame = pd.concat(frames, ignore_index=True)
    # Tasks come chunk by chunk, each chunk year by year: a stable sort on the
    # object brings every object's years together, in order, each year's
    # records in the order of its arcs and methods.
    frame = frame.sort_values("_object", kind="stable", ignore_index=True)
    return frame.drop(columns="_object")
