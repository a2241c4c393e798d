"""The package as `cmake --install` lays it out: importable from the
installation prefix alone, by Debian's interpreter, outside the build tree."""

import os
import subprocess
import sys

import ast
import inspect
import pathlib
import pydoc

import pytest

import shower
import shower.dask
import shower.plot

STUBS = pathlib.Path(shower.__file__).with_name("_core.pyi")

BUILD_DIR = os.environ.get("SHOWER_BINARY_DIR")
SITE_DIR = os.environ.get("SHOWER_PYTHON_INSTALL_DIR")
CMAKE = os.environ.get("SHOWER_CMAKE", "cmake")


@pytest.mark.skipif(not BUILD_DIR or not SITE_DIR, reason="run by CTest, which names the build")
def test_the_installed_package_imports_and_predicts(tmp_path):
    prefix = tmp_path / "prefix"
    subprocess.run([CMAKE, "--install", BUILD_DIR, "--prefix", str(prefix)], check=True,
                   stdout=subprocess.DEVNULL)
    site = prefix / SITE_DIR
    assert (site / "shower" / "__init__.py").is_file()
    # Type checkers find the types of the installed package.
    assert (site / "shower" / "py.typed").is_file()
    assert (site / "shower" / "_core.pyi").read_text() == STUBS.read_text()
    script = (
        "import shower, shower.plot, shower.dask\n"
        "o = shower.ParentOrbit(0.95951616, 0.96322576, 152.98217, 139.38119, 113.45382,"
        " perihelion=(1992, 12, 11.99978))\n"
        "print(shower.__file__)\n"
        "print(shower.predict(o, 2026).post_perihelion.best.method)\n"
    )
    env = {k: v for k, v in os.environ.items() if k != "PYTHONPATH"}
    env["PYTHONPATH"] = str(site)
    done = subprocess.run([sys.executable, "-c", script], env=env, cwd=tmp_path,
                          capture_output=True, text=True, check=True)
    path, method = done.stdout.split()
    assert path == str(site / "shower" / "__init__.py")
    assert method == "P"


def stub_names():
    """The names the stubs declare: module level, and of each class."""
    tree = ast.parse(STUBS.read_text())
    names, members = set(), {}
    for node in tree.body:
        if isinstance(node, ast.ClassDef):
            names.add(node.name)
            members[node.name] = {n.name if isinstance(n, ast.FunctionDef) else n.target.id
                                  for n in node.body
                                  if isinstance(n, (ast.FunctionDef, ast.AnnAssign))}
        elif isinstance(node, ast.FunctionDef):
            names.add(node.name)
        elif isinstance(node, ast.AnnAssign):
            names.add(node.target.id)
    return names, members


def test_the_stubs_declare_what_the_module_holds():
    names, members = stub_names()
    core = shower._core
    assert names == {n for n in vars(core) if not n.startswith("__")}
    for cls, declared in members.items():
        if issubclass(getattr(core, cls), BaseException):
            continue
        # What Python code may call: the attributes, indexing, pickling
        # (a class without a constructor has pybind11's __init__ that refuses).
        held = {n for n, v in vars(getattr(core, cls)).items()
                if not n.startswith("_")
                or n in ("__getitem__", "__len__", "__iter__", "__setstate__", "__getstate__")}
        held |= {"name"} if cls == "Prediction" else set()
        assert held <= declared, (cls, held - declared)
        # A prediction's name is set on each prediction, not on the class.
        assert {n for n in declared if not n.startswith("_")} - {"name"} <= \
            set(dir(getattr(core, cls))), cls


PUBLIC = [getattr(shower, n) for n in shower.__all__ if callable(getattr(shower, n))] + [
    shower.dask.scan, shower.plot.radiants, shower.plot.orbits, shower.plot.scan,
    shower.plot.visibility]


@pytest.mark.parametrize("thing", PUBLIC, ids=lambda t: t.__name__)
def test_help_names_every_argument_and_documents_every_property(thing):
    # pybind11 writes an argument it was not told the type of as `handle` or
    # `object`, and one it was not told the name of as arg0 (pickle's
    # __setstate__ takes the state so).
    lines = [line for line in pydoc.render_doc(thing, renderer=pydoc.plaintext).splitlines()
             if "__setstate__" not in line]
    for slip in ("handle", "-> object", "arg0", "arg1"):
        assert not [line for line in lines if slip in line], slip
    if isinstance(thing, type) and not issubclass(thing, BaseException):
        for name, member in vars(thing).items():
            if isinstance(member, property):
                assert (member.__doc__ or "").strip(), f"{thing.__name__}.{name}"


def test_the_package_lists_its_own_names():
    listed = dir(shower)
    assert "os" not in listed and "warnings" not in listed
    assert not [n for n in listed if n.startswith("_") and not n.startswith("__")]
    assert set(shower.__all__) <= set(listed)
    for name in shower.__all__:
        assert getattr(shower, name) is not None


@pytest.mark.parametrize("thing, text", [
    (lambda c: c, "<shower.Catalogue JPL comet list: 3788 entries (1P/Halley, 2P/Encke, "
                  "3D/Biela, ...), 4 line(s) not taken>"),
    (lambda c: c[0], "shower.CatalogueEntry('1P/Halley', shower.ParentOrbit(q=0.58597811, "
                     "e=0.96714291, peri=111.33249, node=58.42008, incl=162.26269, "
                     "perihelion=2446467.39532, epoch_jd=2449400.5), line=3)"),
    (lambda c: c.problems[0], "skipped: perihelion distance 11.78353505 is out of range"),
])
def test_catalogues_have_text_forms(thing, text):
    from conftest import COMET_LIST

    with pytest.warns(UserWarning):
        catalogue = shower.read_catalogue(COMET_LIST)
    assert text in repr(thing(catalogue))
    assert " object at 0x" not in repr(thing(catalogue))


def test_every_class_has_a_text_form_of_its_own():
    prediction = shower.predict(shower.ParentOrbit(0.95951616, 0.96322576, 152.98217, 139.38119,
                                                   113.45382, perihelion=(1992, 12, 11.99978)),
                                2026)
    arc = prediction.post_perihelion
    objects = [prediction, arc, arc["P"], arc["P"].prediction, arc["P"].prediction.orbit,
               arc.best, arc.approach, prediction.orbit, prediction.orbit.perihelion_date,
               shower.CatalogueEntry("x", prediction.orbit), shower.Site(48.2, 16.4),
               shower.sky_at((48.2, 16.4), 46.0, 57.0, 2461265.0),
               shower.predict(prediction.orbit, 2026, site=(48.2, 16.4)).visibility["post"]["P"]]
    for thing in objects:
        assert " object at 0x" not in repr(thing), type(thing).__name__


def test_a_catalogue_as_a_frame():
    from conftest import COMET_LIST

    with pytest.warns(UserWarning):
        catalogue = shower.read_catalogue(COMET_LIST)
    frame = catalogue.to_frame()
    assert list(frame.columns) == ["name", "line", "q", "e", "peri", "node", "incl", "tp", "epoch_jd"]
    assert len(frame) == len(catalogue)
    assert frame["name"].tolist() == [e.name for e in catalogue]
    assert frame["line"].tolist() == [e.line for e in catalogue]
    for key in ("q", "e", "peri", "node", "incl", "tp"):
        assert frame[key].dtype == "float64"
        assert [x.hex() for x in frame[key]] == [getattr(e.orbit, key).hex() for e in catalogue]
    # The epoch of the elements: NaN where the entry has none.
    assert frame["epoch_jd"].dtype == "float64"
    assert [None if x != x else x for x in frame["epoch_jd"]] == [e.orbit.epoch_jd for e in catalogue]
