"""Finding the library, the errors on import, and the documentation."""

import doctest
import os
import pydoc
import shutil
import subprocess
import sys
from pathlib import Path

import pytest

import qelvan32
from conftest import ROOT

PACKAGE = ROOT / "python" / "qelvan32"
BUILT = Path(os.environ["QELVAN32_LIBRARY"]).resolve()


def run_python(code, path=ROOT / "python", library=None):
    """Runs code in a fresh interpreter that sees only the package under path
    and no library from the system search."""
    env = {k: v for k, v in os.environ.items() if k != "QELVAN32_LIBRARY"}
    if library is not None:
        env["QELVAN32_LIBRARY"] = library
    prelude = ("import sys, ctypes.util\n"
               "sys.path.insert(0, %r)\n"
               "ctypes.util.find_library = lambda name: None\n" % str(path))
    return subprocess.run([sys.executable, "-I", "-c", prelude + code], env=env,
                          capture_output=True, text=True, timeout=60)


@pytest.mark.parametrize("library, says", [
    (None, ["the installed library: none", "QELVAN32_LIBRARY: none",
            "the system search for 'qelvan32': none"]),
    ("/no/such/libqelvan32.so", ["QELVAN32_LIBRARY: /no/such/libqelvan32.so"]),
    ("libc.so.6", ["libc.so.6 (QELVAN32_LIBRARY) lacks the export qel_GetNextReceiverEntry"]),
])
def test_a_missing_library_or_export_raises_import_error_saying_where(library, says):
    r = run_python("import qelvan32", library=library)
    assert r.returncode != 0 and "ImportError: qelvan32: " in r.stderr
    for text in says:
        assert text in r.stderr


def test_an_installed_package_finds_its_library_first(tmp_path):
    site = tmp_path / "site"
    shutil.copytree(PACKAGE, site / "qelvan32", ignore=shutil.ignore_patterns("__pycache__"))
    relative = os.path.relpath(BUILT, site / "qelvan32")
    (site / "qelvan32" / "_installed.py").write_text("LIBRARY = %r\n" % relative)
    show = "import qelvan32; print(qelvan32.library_path)"
    r = run_python(show, path=site, library="/no/such/library.so")
    assert r.returncode == 0, r.stderr
    assert Path(r.stdout.strip()) == BUILT
    # Where the installed library has gone, the environment variable counts.
    (site / "qelvan32" / "_installed.py").write_text("LIBRARY = 'gone/libqelvan32.so'\n")
    r = run_python(show, path=site, library=str(BUILT))
    assert r.returncode == 0, r.stderr
    assert r.stdout.strip() == str(BUILT)


def test_help_shows_the_interface():
    text = pydoc.render_doc(qelvan32, renderer=pydoc.plaintext)
    for piece in ["find(text: str) -> Optional[qelvan32.Receiver]", "class Receiver",
                  "QELVAN32_LIBRARY", "receivers(include_disabled: bool = False)",
                  "alias_count is the count the"]:
        assert piece in text


def test_the_example_in_the_documentation_holds(monkeypatch):
    monkeypatch.chdir(ROOT)
    failures, tried = doctest.testmod(qelvan32, report=True)
    assert tried > 0 and failures == 0
