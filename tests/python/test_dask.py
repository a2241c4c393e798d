"""shower.dask.scan on local clusters of one and of two worker processes bound
to the loopback interface: the local scan's DataFrame, value for value and in
order; and the cut of a scan into tasks."""

import os
import subprocess
import sys

import numpy as np
import pytest
from distributed import Client, LocalCluster

import shower
import shower.dask
from conftest import COMET_LIST, STOPPED, SWIFT_TUTTLE, bits

pytestmark = pytest.mark.filterwarnings("ignore:4 line")


@pytest.fixture(scope="module", params=[1, 2], ids=["1 worker", "2 workers"])
def client(request):
    # The workers inherit this environment, PYTHONPATH with the package of the
    # build tree among it.
    with LocalCluster(n_workers=request.param, threads_per_worker=1, processes=True,
                      host="127.0.0.1", dashboard_address="127.0.0.1:0") as cluster, \
            Client(cluster) as c:
        yield c


def assert_same(a, b):
    assert list(a.columns) == list(b.columns)
    assert a.dtypes.tolist() == b.dtypes.tolist()
    assert a.equals(b)
    for column in a.columns:
        if a[column].dtype == np.float64:
            assert [bits(x) for x in a[column]] == [bits(x) for x in b[column]], column


def test_the_cluster_is_worker_processes_on_the_loopback_interface(client, request):
    workers = client.scheduler_info()["workers"]
    assert len(workers) == request.node.callspec.params["client"]
    assert all(address.startswith("tcp://127.0.0.1:") for address in workers)
    pids = set(client.run(os.getpid).values())
    assert len(pids) == len(workers) and os.getpid() not in pids


class Recording:
    """A client that records the tasks submitted through it and, once their
    results are gathered, the workers that hold them."""

    def __init__(self, client):
        self.client, self.keys, self.workers = client, [], set()

    def nthreads(self):
        return self.client.nthreads()

    def scatter(self, data, **kwargs):
        return self.client.scatter(data, **kwargs)

    def submit(self, *args, **kwargs):
        future = self.client.submit(*args, **kwargs)
        self.keys.append(future.key)
        return future

    def gather(self, futures):
        results = self.client.gather(futures)
        for holders in self.client.who_has(futures).values():
            self.workers.update(holders)
        return results


@pytest.mark.parametrize("step, years, chunk, kwargs", [
    (9, range(2026, 2029), 37, {}),
    (9, range(2026, 2029), 100, dict(all_methods=True, max_d=0.4)),
    (9, range(2026, 2029), 1000, dict(max_dist=0.1)),
    # Tasks sized by the scan: over 18 years, blocks of several years each.
    (60, range(2026, 2044), None, {}),
    (9, 2026, None, {}),
    # The site travels to the workers (pickled) and its columns come back.
    (9, range(2026, 2029), 100, dict(max_d=0.4, site=shower.Site(-33.9, 151.2), darkness="astronomical")),
])
def test_dask_scan_equals_the_local_scan(client, step, years, chunk, kwargs):
    entries = shower.read_catalogue(COMET_LIST).entries[::step]
    recording = Recording(client)
    frame = shower.dask.scan(entries, years, client=recording, chunk=chunk, **kwargs)
    assert_same(frame, shower.scan(entries, years, **kwargs))
    # Every worker at work when there are more tasks than workers (each
    # chunk is scattered to one of them, its tasks run where it lies).
    workers = len(client.scheduler_info()["workers"])
    assert len(set(recording.keys)) == len(recording.keys)
    if len(recording.keys) >= 4 * workers:
        assert len(recording.workers) == workers


# (objects, years, threads of the cluster, chunk asked for).
PLANS = [
    (100_000, 100, 4, None), (10_000, 100, 1, None), (3788, 10, 2, None), (3788, 10, 4, None),
    (3788, 1, 15, None), (421, 3, 2, None), (63, 18, 1, None), (2, 2, 2, None), (1, 1, 1, None),
    (5, 100, 8, None), (10, 100, 1, None), (30, 200, 2, None), (4001, 17, 64, None),
    (3788, 40, 2, 37), (63, 18, 1, 1000), (63, 40, 1, 1000),
]


@pytest.mark.parametrize("objects, years, threads, chunk", PLANS)
def test_tasks_build_few_contexts_and_keep_every_thread_at_work(objects, years, threads, chunk):
    size, block = shower.dask._plan(objects, years, threads, chunk)
    chunks, blocks = -(-objects // size), -(-years // block)
    # A task's years lie within the range over which the library's scan
    # builds each year's context once for all its objects; its records stay
    # within a bound unless it is a single year.
    assert 1 <= block <= min(years, 16)
    assert block == 1 or size * block <= 16384
    if chunk is not None:
        assert size == min(chunk, objects)
        return
    # The objects in the fewest equal chunks of up to 2,000 (each year's
    # context is built once a chunk), cut finer only where tasks of one year
    # each would still be fewer than four a thread, and then not below 200
    # objects but in a smaller catalogue; four tasks a thread wherever that
    # least chunk and the years allow.
    fewest = -(-objects // -(-objects // 2000))
    least = min(objects, 200)
    if -(-objects // fewest) * years >= 4 * threads:
        assert size == fewest
    else:
        assert least <= size <= fewest
    assert chunks * blocks >= min(4 * threads, max(1, objects // 200) * years)


def test_dask_scan_of_named_orbits_and_of_nothing(client):
    orbits = {"109P": shower.ParentOrbit(**SWIFT_TUTTLE), "X": shower.ParentOrbit(**STOPPED)}
    frame = shower.dask.scan(orbits, 2026, client=client, chunk=1, all_methods=True)
    assert_same(frame, shower.scan(orbits, 2026, all_methods=True))
    assert frame["name"].tolist() == ["109P"] * 12 + ["X"] * 12
    assert_same(shower.dask.scan([], 2026, client=client), shower.scan([], 2026))
    with pytest.raises(shower.InputError):
        shower.dask.scan(orbits, 10000, client=client)


def test_dask_scan_without_a_client_starts_a_local_cluster():
    orbits = [shower.ParentOrbit(**SWIFT_TUTTLE), shower.ParentOrbit(**STOPPED)]
    assert_same(shower.dask.scan(orbits, range(2026, 2028), chunk=1),
                shower.scan(orbits, range(2026, 2028)))


# A script as a new user writes it: no `if __name__ == "__main__":` guard, fed
# to the interpreter on its standard input. It prints the frame as CSV text.
UNGUARDED_SCRIPT = """
import shower, shower.dask
orbits = {"109P": shower.ParentOrbit(0.95951616, 0.96322576, 152.98217, 139.38119, 113.45382,
                                     perihelion=(1992, 12, 11.99978))}
print(shower.dask.scan(orbits, range(2026, 2028), chunk=1).to_csv(index=False), end="")
"""


def test_dask_scan_without_a_client_from_an_unguarded_script_on_standard_input():
    # The timeout only keeps a hang from holding the suite: a cluster of
    # worker processes either never ends here or fails after about a minute.
    done = subprocess.run([sys.executable, "-"], input=UNGUARDED_SCRIPT, capture_output=True,
                          text=True, timeout=240)
    assert done.returncode == 0, done.stderr[-3000:]
    orbits = {"109P": shower.ParentOrbit(**SWIFT_TUTTLE)}
    assert done.stdout == shower.scan(orbits, range(2026, 2028)).to_csv(index=False)
