"""Fixtures of the Python package's tests: the built program, the comet list
read by these tests' own parser of its fixed columns, and orbits of note.

CTest runs the tests with the package of the build tree on PYTHONPATH and
SHOWER_PROGRAM naming the built program."""

import os
import subprocess

import matplotlib
import pytest

matplotlib.use("Agg")

SOURCE_DIR = os.environ.get(
    "SHOWER_SOURCE_DIR", os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
COMET_LIST = os.path.join(SOURCE_DIR, "tests", "data", "ELEMENTS.COMET")


def bits(x):
    """A number as its exact bits (None stays None), so that equality is
    identity to the last bit, -0.0 apart from 0.0 and NaN equal to NaN."""
    return None if x is None else float(x).hex()


@pytest.fixture(scope="session")
def program():
    path = os.environ.get("SHOWER_PROGRAM")
    if not path or not os.access(path, os.X_OK):
        pytest.fail("SHOWER_PROGRAM must name the built program `shower` (CTest sets it)")
    return path


def run_program(program, *args):
    """Standard output of the program; a failure shows its standard error."""
    done = subprocess.run([program, *args], capture_output=True, text=True, timeout=300)
    assert done.returncode == 0, f"shower {' '.join(args)}: status {done.returncode}\n{done.stderr}"
    return done.stdout


def assert_ctrl_c_stops(call):
    """Runs `call` (Python code of the package, some minutes of work) in a
    child interpreter, sends it SIGINT a second after it has begun, and
    checks that KeyboardInterrupt reached the call within about a second."""
    import signal
    import time

    # SIGINT raises KeyboardInterrupt even where the test runs with SIGINT
    # ignored (a background job), which the child would inherit.
    script = (
        "import signal, sys, time\n"
        "signal.signal(signal.SIGINT, signal.default_int_handler)\n"
        "import shower\n"
        f"orbit = shower.ParentOrbit(**{SWIFT_TUTTLE!r})\n"
        "print('ready', flush=True)\n"
        "start = time.monotonic()\n"
        "try:\n"
        f"    {call}\n"
        "except KeyboardInterrupt:\n"
        "    print('interrupted after', time.monotonic() - start, flush=True)\n"
        "    sys.exit(0)\n"
        "print('not interrupted', flush=True)\n")
    child = subprocess.Popen(["/usr/bin/python3", "-c", script], stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, text=True)
    try:
        assert child.stdout.readline() == "ready\n"
        time.sleep(1.0)
        sent = time.monotonic()
        child.send_signal(signal.SIGINT)
        out, err = child.communicate(timeout=30)
        waited = time.monotonic() - sent
    finally:
        child.kill()
        child.wait()
    assert child.returncode == 0, err
    assert out.startswith("interrupted after"), out + err
    assert waited < 3.0, f"KeyboardInterrupt {waited:.1f} s after SIGINT"


def comet_rows():
    """The comets of the list as (name, q, e, peri, node, incl, (year,
    month, day)) from its fixed columns (name 1-44, q 53-63, e 65-74, i 76-84,
    peri 86-94, node 96-104, perihelion yyyymmdd.ddddd 106-119)."""
    rows = []
    with open(COMET_LIST, encoding="utf-8") as f:
        for line in list(f)[2:]:
            tp = line[105:119]
            rows.append((line[0:44].strip(), float(line[52:63]), float(line[64:74]),
                         float(line[85:94]), float(line[95:104]), float(line[75:84]),
                         (int(tp[0:4]), int(tp[4:6]), float(tp[6:]))))
    return rows


@pytest.fixture(scope="session")
def comets():
    return comet_rows()


# 109P/Swift-Tuttle, the Perseids' parent; the observed radiant of the
# Perseids (alpha, delta [degrees]).
SWIFT_TUTTLE = dict(q=0.95951616, e=0.96322576, peri=152.98217, node=139.38119, incl=113.45382,
                    perihelion=(1992, 12, 11.99978))
PERSEIDS_OBSERVED = (48.2, 58.1)
# An orbit for which RADIANT's consistency check fails inside method Q.
STOPPED = dict(q=0.275, e=0.9988, peri=180.0, node=213.0, incl=14.0, perihelion=(2000, 1, 1.0))
# An orbit none of whose methods applies to one arc in 2026.
NO_METHOD = dict(q=5.0, e=1.0, peri=0.0, node=100.0, incl=10.0, perihelion=(2026, 1, 1.0))
