"""Scans on a Dask cluster (distributed).

    from distributed import Client
    import shower, shower.dask
    catalogue = shower.read_catalogue("ELEMENTS.COMET")
    with Client("tcp://scheduler:8786") as client:
        frame = shower.dask.scan(catalogue, range(2026, 2126), client=client)

The objects are cut into chunks and the years into blocks; each chunk and
block is one task, computed on a worker by the same code as shower.scan (one
call of the library's scan, on one thread), which builds the Earth context of
each of its years once and shares it among all the chunk's objects. A worker
runs as many tasks at once as it has threads. The records come back in the
order of shower.scan (input order, then year, then arc) with the same values
to the last bit. Every worker must be able to import the package shower:
install it on every worker, or put the build tree's python/ directory on a
PYTHONPATH that the workers share.
"""

import math
import os
import uuid

import pandas as pd

import shower

__all__ = ["scan", "DEFAULT_CHUNK"]

# Objects per task at most when the chunk is not given. A task builds the
# Earth context of each of its years once (the Earth along the year's search
# grids, about 75,000 EARTHORB calls, 15 ms) and shares it among its objects,
# which then cost about 2,000 calls an object-year: a chunk of 2,000 objects
# puts the contexts at about 2 % of the work (500 objects: 7 %).
DEFAULT_CHUNK = 2000

# Chunks cut finer for a short scan are not cut below this (but in a smaller
# catalogue): the contexts of a chunk of 200 objects are already a fifth of
# its work, and the share doubles with every halving.
_MIN_CHUNK = 200

# Years a task at most: the library's scan keeps every year's context for the
# whole call over up to 16 years (over more, it rebuilds them for each window
# of a few hundred objects).
_BLOCK_YEARS = 16

# Object-years a task at most: its records as a DataFrame (about 0.9 kB an
# object-year, two records) and the run of one task (about 0.35 ms an
# object-year) stay small: some 15 MB and 6 s.
_TASK_OBJECT_YEARS = 16384

# Tasks a thread of the cluster, at least where the objects and years allow:
# the threads then finish within about a quarter of a task of one another.
_TASKS_PER_THREAD = 4


def _split(total, most):
    """The size of the fewest equal parts of total of at most most each (the
    last part the rest)."""
    parts = -(-total // most)
    return -(-total // parts)


def _plan(objects, years, threads, chunk=None):
    """(objects a task, years a task) for a scan of `objects` objects over
    `years` years on `threads` threads. The chunks are as large as
    DEFAULT_CHUNK (chunk, when given), since each task builds its years'
    contexts once; the years are cut into blocks (which costs no context
    more) of as many years as _BLOCK_YEARS and _TASK_OBJECT_YEARS allow and
    as few as _TASKS_PER_THREAD tasks a thread need. Only where one year a
    task still gives too few tasks are the chunks made smaller, down to
    _MIN_CHUNK objects."""
    if objects == 0:
        return 1, years
    wanted = _TASKS_PER_THREAD * max(1, threads)
    size = min(chunk, objects) if chunk is not None else _split(objects, DEFAULT_CHUNK)
    chunks = -(-objects // size)
    most = min(_BLOCK_YEARS, max(1, _TASK_OBJECT_YEARS // size),
               max(1, years // -(-wanted // chunks)))
    block = _split(years, most)
    if chunk is None and block == 1 and chunks * years < wanted:
        # Equal chunks, as many as the tasks wanted need and none of fewer
        # than _MIN_CHUNK objects.
        parts = max(1, min(-(-wanted // years), objects // _MIN_CHUNK))
        size = -(-objects // parts)
    return size, block


def _scan_task(entries, offset, first, last, all_methods, max_d, max_dist, site=None,
               darkness="nautical"):
    """One task: the records of a chunk for the years first to last, with
    the position of each record's object in the whole input as _object."""
    columns = shower._scan_columns(entries, range(first, last + 1), 1, all_methods, max_d,
                                   max_dist, None, site, darkness)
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


def scan(orbits, years, client=None, chunk=None, all_methods=False, max_d=None,
         max_dist=None, site=None, darkness="nautical"):
    """The DataFrame of shower.scan(orbits, years, ...), computed on a Dask
    cluster: one task per chunk of objects and block of years, each task
    building the Earth context of each of its years once for all its objects.

    client: a distributed.Client; None starts a local cluster for this call,
    one worker in this process with a thread per core, and closes it
    afterwards (it works from any script, guarded by
    `if __name__ == "__main__":` or not, and from `python3 -`). chunk:
    objects a task; None sizes the tasks from the numbers of objects, years
    and the cluster's threads (chunks of up to DEFAULT_CHUNK objects, the
    years in blocks of up to 16, at least four tasks a thread where the scan
    allows). orbits, years, all_methods, max_d, max_dist, site and darkness as for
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
    if chunk is not None:
        if int(chunk) < 1:
            raise ValueError("chunk: at least 1 object per task")
        chunk = int(chunk)
    cluster = None
    if client is None:
        cluster, client = _local_client()
    try:
        threads = sum(client.nthreads().values())
        size, block = _plan(len(entries), last - first + 1, threads, chunk)
        starts = list(range(0, len(entries), size))
        blocks = [(y, min(y + block - 1, last)) for y in range(first, last + 1, block)]
        # Each chunk travels to the cluster once, whatever the number of blocks.
        chunks = client.scatter([entries[s:s + size] for s in starts]) if starts else []
        run = uuid.uuid4().hex
        futures = [client.submit(_scan_task, part, start, a, b, bool(all_methods), max_d,
                                 max_dist, site, darkness, key=f"shower-scan-{run}-{start}-{a}")
                   for part, start in zip(chunks, starts)
                   for a, b in blocks]
        frames = client.gather(futures)
    finally:
        if cluster is not None:
            client.close()
            cluster.close()
    if not frames:
        return empty
    frame = pd.concat(frames, ignore_index=True)
    # Tasks come chunk by chunk, each chunk block by block: a stable sort on
    # the object brings every object's years together, in order, each year's
    # records in the order of its arcs and methods. With one block the rows
    # are in that order already.
    if len(blocks) > 1:
        frame = frame.sort_values("_object", kind="stable", ignore_index=True)
    return frame.drop(columns="_object")
