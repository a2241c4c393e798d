"""The package as `cmake --install` lays it out: importable from the
installation prefix alone, by Debian's interpreter, outside the build tree."""

import os
import subprocess
import sys

import pytest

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
