"""The keys by which scripts/validate_matches.py finds a shower's parent in
the comet and asteroid files: the names as the list of showers writes them."""
import os
import runpy
import types

import pytest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "..", "..", "scripts", "validate_matches.py")
# The script's functions, without running its main part.
validate = types.SimpleNamespace(**runpy.run_path(SCRIPT, run_name="validate_matches"))


@pytest.mark.parametrize("name, key", [
    ("109P/Swift-Tuttle", "109P"),
    ("3D/Biela", "3P"),
    ("(289P/Blanpain)", "289P"),
    ("C/1861 G1 (Thatcher)", "C/1861 G1"),
    ("C/1739 K1 (Zanotti)", "C/1739 K1"),
    ("C/1964N1(Ikeya)", "C/1964 N1"),
    ("D/1978 R1 (Haneda-Campos)", "D/1978 R1"),
    # Blanpain's other designations: the comet list's 289P.
    ("D/1819 W1 (Blanpain) /2003 WY25", "289P"),
    ("2003 WY25", "289P"),
    ("289P/Blanpain", "289P"),
    # Asteroids: provisional designations of one or two letters, numbers.
    ("2003 EH1", "2003 EH1"),
    ("2004 TG10", "2004 TG10"),
    ("2004 HW", "2004 HW"),
    ("2005 UD", "2005 UD"),
    ("2009 U10, 1997 H2", "2009 U10"),
    ("2010 LU108,2002 XM35?", "2010 LU108"),
    ("(3200) Phaethon", "3200"),
    ("3200 Phaethon (=1983 TB)", "3200"),
    ("(196256) 2003 EH1", "196256"),
    # Nothing to find a parent by.
    ("Marsden group", None),
    ("Unknown", None),
    ("2009", None),
])
def test_parent_keys(name, key):
    assert validate.parent_key(name) == key
