"""shower.dask.scan on a local cluster of two worker processes bound to the
loopback interface: the local scan's DataFrame, value for value and in order."""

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


@pytest.fixture(scope="module")
def client():
    # The workers inherit this environment, PYTHONPATH with the package of the
    # build tree among it.
    with LocalCluster(n_workers=2, threads_per_worker=1, processes=True, host="127.0.0.1",
                      dashboard_address="127.0.0.1:0") as cluster, Client(cluster) as c:
        yield c


@pytest.fixture(scope="module")
def entries():
    return shower.read_catalogue(COMET_LIST).entries[::9]


def assert_same(a, b):
    assert list(a.columns) == list(b.columns)
    assert a.dtypes.tolist() == b.dtypes.tolist()
    assert a.equals(b)
    for column in a.columns:
        if a[column].dtype == np.float64:
            assert [bits(x) for x in a[column]] == [bits(x) for x in b[column]], column


def test_the_cluster_is_two_processes_on_the_loopback_interface(client):
    workers = client.scheduler_info()["workers"]
    assert len(workers) == 2
    assert all(address.startswith("tcp://127.0.0.1:") for address in workers)
    pids = set(client.run(os.getpid).values())
    assert len(pids) == 2 and os.getpid() not in pids


class Recording:
    """A client that records the tasks submitted through it and, once their
    results are gathered, the workers that hold them."""

    def __init__(self, client):
        self.client, self.keys, self.workers = client, [], set()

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


@pytest.mark.parametrize("chunk, kwargs", [
    (37, {}),
    (100, dict(all_methods=True, max_d=0.4)),
    (1000, dict(max_dist=0.1)),
    # The site travels to the workers (pickled) and its columns come back.
    (100, dict(max_d=0.4, site=shower.Site(-33.9, 151.2), darkness="astronomical")),
])
def test_dask_scan_equals_the_local_scan(client, entries, chunk, kwargs):
    years = range(2026, 2029)
    recording = Recording(client)
    frame = shower.dask.scan(entries, years, client=recording, chunk=chunk, **kwargs)
    assert_same(frame, shower.scan(entries, years, **kwargs))
    # One task per chunk and year; both workers at work when there are two
    # chunks or more (each chunk is scattered to one of them).
    chunks = -(-len(entries) // chunk)
    assert len(set(recording.keys)) == chunks * len(years)
    if chunks >= 2:
        assert len(recording.workers) == 2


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
