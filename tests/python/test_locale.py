"""The catalogue readers under a locale that writes numbers with a decimal
comma: what a program that calls locale.setlocale(locale.LC_ALL, "") gets in
much of Europe. The numbers of a catalogue are written with a point whatever
the locale, and read as under "C"."""

import os
import shutil
import subprocess
import sys

import pytest

from conftest import COMET_LIST, comet_rows

# Reads the comet list under the locale named by argv[1], then under "C",
# and prints the lines where the two differ, then the count of entries.
SCRIPT = r"""
import locale, sys, warnings
import shower
warnings.simplefilter("ignore")
locale.setlocale(locale.LC_ALL, sys.argv[1])
assert locale.localeconv()["decimal_point"] == ",", locale.localeconv()["decimal_point"]
comma = shower.read_catalogue(sys.argv[2])
locale.setlocale(locale.LC_ALL, "C")
point = shower.read_catalogue(sys.argv[2])
def rows(c):
    return [(e.name, e.line, e.orbit.q.hex(), e.orbit.e.hex(), e.orbit.peri.hex(),
             e.orbit.node.hex(), e.orbit.incl.hex(), e.orbit.tp.hex()) for e in c]
a, b = rows(comma), rows(point)
print(len(a), len(b), len(comma.problems), len(point.problems))
for x, y in zip(a, b):
    if x != y:
        print("differs:", x, y)
faye = [e for e in comma if e.name == "4P/Faye"]
print("4P/Faye q", faye[0].orbit.q if faye else None)
"""


@pytest.fixture(scope="module")
def comma_locale(tmp_path_factory):
    """A German locale compiled into a directory of its own (the machine may
    have none compiled): its name and the LOCPATH that finds it."""
    localedef = shutil.which("localedef")
    if localedef is None:
        pytest.skip("localedef is missing: no locale with a decimal comma can be built")
    path = tmp_path_factory.mktemp("locales")
    done = subprocess.run([localedef, "-i", "de_DE", "-f", "UTF-8", str(path / "de_DE.UTF-8")],
                          capture_output=True, text=True)
    if not (path / "de_DE.UTF-8").is_dir():
        pytest.skip(f"localedef could not build de_DE.UTF-8: {done.stderr.strip()}")
    return "de_DE.UTF-8", str(path)


def test_the_comet_list_reads_the_same_under_a_comma_locale(comma_locale):
    name, locpath = comma_locale
    env = dict(os.environ, LOCPATH=locpath)
    done = subprocess.run([sys.executable, "-c", SCRIPT, name, COMET_LIST], env=env,
                          capture_output=True, text=True, timeout=300)
    assert done.returncode == 0, done.stderr
    lines = done.stdout.splitlines()
    comma_entries, point_entries, comma_problems, point_problems = map(int, lines[0].split())
    assert (comma_entries, comma_problems) == (point_entries, point_problems)
    assert [line for line in lines if line.startswith("differs:")] == []
    # 4P/Faye's perihelion distance, as the list's fixed columns write it.
    faye = [r for r in comet_rows() if r[0] == "4P/Faye"]
    assert lines[-1] == f"4P/Faye q {faye[0][1]!r}"
