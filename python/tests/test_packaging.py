"""pip builds the package with its own backend, offline and with build
isolation, in a plain virtual environment of this interpreter and of
Debian's; the package it installs calls the libraries inside it, answers
from the default catalogue, and gives the tool's documents."""

import json
import os
import re
import shutil
import subprocess
import sys
import tarfile
import zipfile
from pathlib import Path

import pytest

from conftest import ROOT, write_catalogue

SOURCE = ROOT / "python"
VERSION = re.search(r"project\(qelvan32 VERSION ([0-9.]+)",
                    (ROOT / "CMakeLists.txt").read_text(encoding="utf-8")).group(1)
PROGRAM = Path(os.environ["QELVAN32_LIBRARY"]).resolve().parent.parent / "bin" / "qelvan"
HEADER = ROOT / "tests" / "data" / "rinex" / "georust__rinex__KOSG0010.95O.header.txt"

# This interpreter, Debian's, and the first python3 on the path, each once.
INTERPRETERS = []
for _python in (sys.executable, "/usr/bin/python3", shutil.which("python3")):
    if _python and Path(_python).exists() and \
            Path(_python).resolve() not in [Path(p).resolve() for p in INTERPRETERS]:
        INTERPRETERS.append(_python)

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
default = qelvan32.find("LEICA GR50")
document = qelvan32.rinex(sys.argv[2])
loaded = qelvan32.load(sys.argv[1])
print(json.dumps({
    "package": package, "library": qelvan32.library_path,
    "version": metadata.version("qelvan32"),
    "requires_python": metadata.metadata("qelvan32")["Requires-Python"],
    "typed": os.path.exists(os.path.join(package, "py.typed")),
    "default": default and default.name, "document": document,
    "loaded": loaded, "found": qelvan32.find("h1").name,
    "walked": [r.name for r in qelvan32.receivers(True)],
}))
"""


def run(*command, cwd):
    r = subprocess.run([str(c) for c in command], cwd=str(cwd), env=ENV,
                       capture_output=True, text=True, timeout=900)
    assert r.returncode == 0, "%s\n%s\n%s" % (" ".join(map(str, command)), r.stdout, r.stderr)
    return r.stdout


def tree(folder):
    return sorted(str(p.relative_to(folder)) for p in folder.rglob("*") if "__pycache__" not in p.parts)


def venv(interpreter, folder):
    """A plain virtual environment (no system packages) with its own pip."""
    run(interpreter, "-m", "venv", folder, cwd=folder.parent)
    return folder / "bin" / "python"


@pytest.fixture(scope="module")
def build_dir(tmp_path_factory):
    """One CMake build for the installs from the checkout."""
    return tmp_path_factory.mktemp("cmake-build")


def check_installed(python, work):
    """The installed package, as the venv's python -I sees it."""
    site = run(python, "-I", "-c", "import sysconfig; print(sysconfig.get_path('platlib'))",
               cwd=work).strip()
    got = json.loads(run(python, "-I", "-c", CHECK, write_catalogue(work), HEADER, cwd=work))
    package = Path(got["package"])
    assert package == Path(site) / "qelvan32"
    assert Path(got["library"]).parent == package          # its own, not QELVAN32_LIBRARY's
    assert (got["version"], got["requires_python"], got["typed"]) == (VERSION, ">=3.9", True)
    catalogue = ROOT / "examples" / "igs" / "receiver.ini"
    assert (package / "receiver.ini").read_bytes() == catalogue.read_bytes()
    if not Path("/usr/local/etc/qelvan32/receiver.ini").exists():
        assert got["default"] == "LEICA GR50"              # the IGS catalogue is the default
        r = subprocess.run([str(PROGRAM), "--dir", str(package), "--json", "rinex", str(HEADER)],
                           capture_output=True, text=True, timeout=60)
        assert got["document"] == json.loads(r.stdout)
        assert got["document"]["files"][0]["status"] == "found"
    assert (got["loaded"], got["found"], len(got["walked"])) == (0, "Host1", 4)
    return package


@pytest.mark.parametrize("interpreter", INTERPRETERS)
def test_pip_installs_from_the_checkout_with_build_isolation(interpreter, tmp_path, build_dir):
    python = venv(interpreter, tmp_path / "venv")
    run(python, "-m", "pip", "install", "--config-settings", "build-dir=%s" % build_dir, SOURCE, cwd=tmp_path)
    check_installed(python, tmp_path)


def test_pip_wheel_gives_the_wheel_pip_installs(tmp_path):
    before = tree(SOURCE)
    python = venv(sys.executable, tmp_path / "venv")
    run(python, "-m", "pip", "wheel", "--no-deps", "--wheel-dir", tmp_path / "dist", SOURCE, cwd=tmp_path)
    assert tree(SOURCE) == before                          # the build leaves the checkout as it was
    wheels = list((tmp_path / "dist").iterdir())
    assert [w.name.split("-")[:4] for w in wheels] == [["qelvan32", VERSION, "py3", "none"]]
    with zipfile.ZipFile(wheels[0]) as w:
        names = sorted(w.namelist())
        record = w.read("qelvan32-%s.dist-info/RECORD" % VERSION).decode()
    assert sorted(line.split(",")[0] for line in record.splitlines()) == names
    run(python, "-m", "pip", "install", wheels[0], cwd=tmp_path)
    package = check_installed(python, tmp_path)
    assert sorted(p.name for p in package.iterdir() if p.name != "__pycache__") == sorted(
        n.split("/")[1] for n in names if n.startswith("qelvan32/"))


def test_the_sdist_builds_and_installs(tmp_path):
    dist = tmp_path / "dist"
    dist.mkdir()
    name = run(sys.executable, "-c", "import sys; sys.path.insert(0, sys.argv[1]); "
               "import qelvan32_backend as b; print(b.build_sdist(sys.argv[2]))",
               SOURCE / "backend", dist, cwd=tmp_path).strip()
    assert name == "qelvan32-%s.tar.gz" % VERSION
    with tarfile.open(dist / name) as t:
        members = t.getnames()
    base = "qelvan32-%s/" % VERSION
    for part in ("PKG-INFO", "pyproject.toml", "backend/qelvan32_backend.py", "qelvan32/__init__.py",
                 "project/CMakeLists.txt", "project/examples/igs/receiver.ini"):
        assert base + part in members
    python = venv(sys.executable, tmp_path / "venv")
    run(python, "-m", "pip", "install", dist / name, cwd=tmp_path)
    check_installed(python, tmp_path)
