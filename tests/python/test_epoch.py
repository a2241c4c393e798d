"""The epoch of the elements in Python: the orbit's keyword and property,
its pickled state (a state of six values, from before the epoch was
carried, still read), to_dict(), the rule far_from_epoch() as the command
line applies it, and the scan's column epoch_jd."""

import math
import pickle
import subprocess

import pytest

import shower
from conftest import SWIFT_TUTTLE

# 3D/Biela with the elements of 1832 (epoch JD 2390520.5, 1832 December 3).
BIELA = dict(q=0.879073, e=0.751299, peri=221.6588, node=250.669, incl=13.2164,
             perihelion=(1832, 11, 26.6152))
EPOCH = 2390520.5


def test_the_orbit_carries_its_epoch():
    orbit = shower.ParentOrbit(**BIELA, epoch_jd=EPOCH)
    assert orbit.epoch_jd == EPOCH
    assert shower.ParentOrbit(**BIELA).epoch_jd is None
    assert orbit != shower.ParentOrbit(**BIELA)
    assert orbit.to_dict()["epoch_jd"] == EPOCH
    assert orbit.to_dict()["epoch_date"] == "1832-12-03.00000"
    assert shower.ParentOrbit(**BIELA).to_dict()["epoch_date"] is None
    assert "epoch_jd=2390520.5" in repr(orbit)
    with pytest.raises(ValueError, match="epoch_jd"):
        shower.ParentOrbit(**BIELA, epoch_jd=1e10)
    with pytest.raises(TypeError):
        shower.ParentOrbit(*BIELA.values(), EPOCH)  # a keyword only


def test_pickles_with_and_without_the_epoch():
    orbit = shower.ParentOrbit(**BIELA, epoch_jd=EPOCH)
    again = pickle.loads(pickle.dumps(orbit))
    assert again == orbit and again.epoch_jd == EPOCH
    # The state of six values that earlier versions pickled: no epoch.
    old = shower.ParentOrbit.__new__(shower.ParentOrbit)
    old.__setstate__(orbit.__getstate__()[:6])
    assert old.epoch_jd is None and old.tp == orbit.tp


@pytest.mark.parametrize("orbit, year, far", [
    (shower.ParentOrbit(**BIELA, epoch_jd=EPOCH), 2029, True),
    (shower.ParentOrbit(**BIELA, epoch_jd=EPOCH), 1840, False),
    (shower.ParentOrbit(**BIELA), 2029, False),
    # A hyperbola never comes back among the planets: never far.
    (shower.ParentOrbit(1.0, 1.5, 10.0, 20.0, 30.0, (1832, 11, 26.0), epoch_jd=EPOCH), 2029, False),
])
def test_far_from_epoch_as_the_command_line_has_it(program, orbit, year, far):
    assert shower.far_from_epoch(orbit, year) is far
    prediction = shower.predict(orbit, year)
    assert prediction.far_from_epoch is far
    assert prediction.to_dict()["far_from_epoch"] is far
    args = [program, "predict", "--q", repr(orbit.q), "--e", repr(orbit.e), "--peri", repr(orbit.peri),
            "--node", repr(orbit.node), "--incl", repr(orbit.incl), "--tp", repr(orbit.tp),
            "--year", str(year), "--format", "json"]
    if orbit.epoch_jd is not None:
        args += ["--epoch", repr(orbit.epoch_jd)]
    out = subprocess.run(args, capture_output=True, check=True, text=True).stdout
    assert ('"far_from_epoch":true' in out) is far


def test_the_scans_column():
    frame = shower.scan([("with", shower.ParentOrbit(**BIELA, epoch_jd=EPOCH)),
                         ("without", shower.ParentOrbit(**SWIFT_TUTTLE))], 2029)
    assert shower.COLUMNS[-2:] == ("epoch_jd", "max_utc") and list(frame.columns) == list(shower.COLUMNS)
    by_name = frame.groupby("name")["epoch_jd"]
    assert by_name.apply(lambda c: (c == EPOCH).all())["with"]
    assert by_name.apply(lambda c: c.map(math.isnan).all())["without"]
