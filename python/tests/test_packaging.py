"""pip builds the package from the checkout, offline, and the package it
installs into a fresh virtual environment calls the library inside it."""

import importlib.metadata as metadata
import importlib.util
import json
import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

import pytest

from conftest import ROOT, write_catalogue

SOURCE = ROOT / "python"
VERSION = re.search(r"project\(qelvan32 VERSION ([0-9.]+)",
                    (ROOT / "CMakeLists.txt").read_text(encoding="utf-8")).group(1)


def _version(distribution):
    """The installed version of a distribution as numbers; () when absent."""
    try:
        return tuple(int(n) for n in re.findall(r"\d+", metadata.version(distribution))[:2])
    except metadata.PackageNotFoundError:
        return ()


def _missing():
    """What this interpreter lacks to build and install the package."""
    need = []
    if _version("pip") < (22, 3):      # the first to install into another interpreter
        need.append("pip 22.3 or newer (Debian: python3-pip)")
    if importlib.util.find_spec("venv") is None:
        need.append("venv (Debian: python3-venv)")
    if _version("setuptools") < (61,):  # the first to read pyproject.toml's metadata
        need.append("setuptools 61 or newer (Debian: python3-setuptools)")
    if not _version("wheel") and _version("setuptools") < (70, 1):
        need.append("wheel (Debian: python3-wheel)")
    if shutil.which("cmake") is None:
        need.append("cmake (Debian: cmake)")
    return need


MISSING = _missing()
pytestmark = pytest.mark.skipif(bool(MISSING), reason="building the package needs %s for %s"
                                % (", ".join(MISSING), sys.executable))

# No configuration of the machine's pip, no index, and no library but the
# package's own: QELVAN32_LIBRARY names one that is not there.
ENV = {k: v for k, v in os.environ.items() if not k.startswith(("PIP_", "PYTHON", "QELVAN32_"))}
ENV.update(PIP_CONFIG_FILE=os.devnull, PIP_NO_INDEX="1", PIP_DISABLE_PIP_VERSION_CHECK="1",
           QELVAN32_LIBRARY="/no/such/libqelvan32.so")

# Run with python -I in the temporary folder: the package found is the
# installed one, and it says where its parts are.
CHECK = r"""
import json, os, sys
import importlib.metadata as metadata
import qelvan32
package = os.path.dirname(qelvan32.__file__)
default = qelvan32.find("model 12 a")
loaded = qelvan32.load(sys.argv[1])
print(json.dumps({
    "package": package, "library": qelvan32.library_path,
    "version": metadata.version("qelvan32"),
    "requires_python": metadata.metadata("qelvan32")["Requires-Python"],
    "typed": os.path.exists(os.path.join(package, "py.typed")),
    "default": default and default.name, "loaded": loaded, "found": qelvan32.find("h1").name,
    "walked": [r.name for r in qelvan32.receivers(True)],
}))
"""


def run(*command, cwd):
    r = subprocess.run([str(c) for c in command], cwd=str(cwd), env=ENV,
                       capture_output=True, text=True, timeout=600)
    assert r.returncode == 0, "%s\n%s\n%s" % (" ".join(map(str, command)), r.stdout, r.stderr)
    return r.stdout


def tree(folder):
    return sorted(str(p.relative_to(folder)) for p in folder.rglob("*") if "__pycache__" not in p.parts)


def venv(folder, *options):
    """A fresh virtual environment; this interpreter's pip installs into it."""
    run(sys.executable, "-m", "venv", "--without-pip", *options, folder, cwd=folder.parent)
    return folder / "bin" / "python"


def pip(python, *arguments, cwd):
    return run(sys.executable, "-m", "pip", "--python", python, *arguments, cwd=cwd)


def check_installed(python, work):
    """The installed package, as the fresh venv's python -I sees it."""
    site = run(python, "-I", "-c", "import sysconfig; print(sysconfig.get_path('platlib'))",
               cwd=work).strip()
    got = json.loads(run(python, "-I", "-c", CHECK, write_catalogue(work), cwd=work))
    package = Path(got["package"])
    assert package == Path(site) / "qelvan32"
    assert Path(got["library"]).parent == package          # its own, not QELVAN32_LIBRARY's
    assert (got["version"], got["requires_python"], got["typed"]) == (VERSION, ">=3.9", True)
    assert (package / "receiver.ini").read_bytes() == (ROOT / "examples" / "receiver.ini").read_bytes()
    if not Path("/usr/local/etc/qelvan32/receiver.ini").exists():
        assert got["default"] == "Model12A"                # the sample is the default catalogue
    assert (got["loaded"], got["found"], len(got["walked"])) == (0, "Host1", 4)


def test_a_wheel_built_by_pip_installs_into_a_fresh_venv(tmp_path):
    before = tree(SOURCE)
    run(sys.executable, "-m", "pip", "wheel", "--no-build-isolation", "--no-index", "--no-deps",
        "--wheel-dir", tmp_path / "dist", SOURCE, cwd=tmp_path)
    wheels = list((tmp_path / "dist").iterdir())
    assert [w.name.split("-")[:4] for w in wheels] == [["qelvan32", VERSION, "py3", "none"]]
    assert tree(SOURCE) == before                          # the build leaves the checkout as it was
    python = venv(tmp_path / "venv")
    pip(python, "install", "--no-index", "--no-deps", wheels[0], cwd=tmp_path)
    check_installed(python, tmp_path)


def test_pip_installs_from_the_checkout(tmp_path):
    # The venv sees the system's packages: its setuptools and wheel build it.
    python = venv(tmp_path / "venv", "--system-site-packages")
    pip(python, "install", "--no-build-isolation", "--no-index", SOURCE, cwd=tmp_path)
    check_installed(python, tmp_path)
