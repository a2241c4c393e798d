"""Catalogues compressed with gzip, read from a path and from an open file;
objects found by their names: Catalogue.find and catalogue[name]."""

import gzip
import io
import os
import warnings

import pytest

import shower
from conftest import SOURCE_DIR

FEW = os.path.join(SOURCE_DIR, "tests", "cli", "data", "comets.txt")

ASTEROIDS = (b"name,q,e,peri,node,incl,tp\n"
             b"(3200) Phaethon,0.14,0.89,322.2,265.2,22.3,2460000.5\n"
             b"3200 Phaethon (1983 TB),0.14,0.89,322.2,265.2,22.3,2460000.5\n"
             b"2003 EH1,1.19,0.62,171.4,282.9,70.8,2460100.5\n"
             b"109P/Swift-Tuttle,0.95951616,0.96322576,152.98217,139.38119,113.45382,2448968.49978\n"
             b"55P/Tempel-Tuttle,0.9764,0.9055,172.5,235.27,162.49,2450872.6\n")


def orbits(catalogue):
    return [(e.name, e.line, e.orbit.q, e.orbit.tp) for e in catalogue]


def read_quietly(source):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        return shower.read_catalogue(source)


def test_gzip_from_a_path_and_an_open_file(tmp_path):
    with open(FEW, "rb") as f:
        text = f.read()
    plain = read_quietly(FEW)
    path = tmp_path / "comets.txt.gz"
    # Two members, as `cat a.gz b.gz` makes them.
    path.write_bytes(gzip.compress(text[:500]) + gzip.compress(text[500:]))
    for source in (path, str(path), open(path, "rb"), io.BytesIO(path.read_bytes())):
        catalogue = read_quietly(source)
        assert catalogue.format == "jpl"
        assert orbits(catalogue) == orbits(plain)
        assert len(catalogue.problems) == len(plain.problems)
    # Cut short: a warning and a problem that says so, at the line reached.
    cut = tmp_path / "cut.gz"
    whole = gzip.compress(text)
    cut.write_bytes(whole[:len(whole) // 2])
    with pytest.warns(UserWarning, match="gzip data cut short"):
        catalogue = shower.read_catalogue(cut)
    last = catalogue.problems[-1]
    assert last.unreadable and last.reason.startswith("gzip data cut short")
    assert last.line == catalogue[-1].line + 1
    assert orbits(catalogue) == orbits(plain)[:len(catalogue)]


@pytest.fixture(scope="module")
def named():
    return shower.read_catalogue(io.BytesIO(ASTEROIDS))


@pytest.mark.parametrize("query, names", [
    ("109P", ["109P/Swift-Tuttle"]),
    ("swift-TUTTLE", ["109P/Swift-Tuttle"]),
    ("3200", ["(3200) Phaethon", "3200 Phaethon (1983 TB)"]),
    # Either catalogue's form of a number and a name finds both forms.
    ("(3200) Phaethon", ["(3200) Phaethon", "3200 Phaethon (1983 TB)"]),
    ("3200 Phaethon", ["(3200) Phaethon", "3200 Phaethon (1983 TB)"]),
    ("1983 tb", ["3200 Phaethon (1983 TB)"]),
    ("2003  EH1", ["2003 EH1"]),
    ("tuttle", ["109P/Swift-Tuttle", "55P/Tempel-Tuttle"]),  # parts of names
    ("Tempel", ["55P/Tempel-Tuttle"]),
    ("Apollo", []),
    ("", []),
    (b"2003 EH1", ["2003 EH1"]),
])
def test_find(named, query, names):
    assert [e.name for e in named.find(query)] == names


def test_getitem_by_name(named):
    entry = named["109p"]
    assert isinstance(entry, shower.CatalogueEntry)
    assert (entry.name, entry.line) == ("109P/Swift-Tuttle", 5)
    assert named["tempel"].name == "55P/Tempel-Tuttle"
    assert named["2003 EH1"].orbit.q == 1.19
    assert named[0].name == "(3200) Phaethon"  # by index as before
    with pytest.raises(KeyError, match='no object matches "Apollo"'):
        named["Apollo"]
    with pytest.raises(ValueError, match=r'2 objects match "Phaethon":\n  \(3200\) Phaethon \(2\)\n  3200 Phaethon '
                                         r'\(1983 TB\) \(3\)'):
        named["Phaethon"]
    with pytest.raises(ValueError, match=r"\(as a part of their names\)"):
        named["tuttle"]
    # The MPC's form of a name asked in JPL's form, and the other way round.
    for line, query in ((b"(3200) Phaethon", "3200 Phaethon"), (b"3200 Phaethon (1983 TB)", "(3200) Phaethon")):
        one = shower.read_catalogue(io.BytesIO(b"name,q,e,peri,node,incl,tp\n" + line +
                                               b",0.14,0.89,322.2,265.2,22.3,2460000.5\n"))
        assert one[query].name == line.decode()
