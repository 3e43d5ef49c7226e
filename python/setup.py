"""Builds the package from a checkout: the native library is compiled through
the project's CMake (the native preset, the library target alone) and put
inside the package, beside the sample catalogue as its default catalogue.

    pip install --no-build-isolation ./python
    pip wheel --no-build-isolation ./python

The version and the description are the library's, from project() in the
top CMakeLists.txt; pyproject.toml holds the rest of the metadata.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

from setuptools import Distribution, setup
from setuptools.command.build_py import build_py

try:
    from setuptools.command.bdist_wheel import bdist_wheel
except ImportError:  # setuptools before 70 takes it from the wheel package
    try:
        from wheel.bdist_wheel import bdist_wheel
    except ImportError:
        bdist_wheel = None

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent


def project():
    """The version and the description that project() gives the library."""
    lists = ROOT / "CMakeLists.txt"
    try:
        text = lists.read_text(encoding="utf-8")
    except OSError as e:
        sys.exit("qelvan32: build the package from a checkout of the project: %s" % e)
    call = re.search(r"\bproject\s*\(\s*qelvan32\b([^)]*)\)", text)
    version = call and re.search(r"\bVERSION\s+([0-9][0-9.]*)", call.group(1))
    description = call and re.search(r'\bDESCRIPTION\s+"([^"]*)"', call.group(1))
    if not version:
        sys.exit("qelvan32: %s names no version in project(qelvan32 ...)" % lists)
    return version.group(1), description.group(1) if description else None


def native_library(build_dir: Path) -> Path:
    """Configures the project with the native preset in build_dir and builds
    the library; the library file (links followed)."""
    cmake = shutil.which("cmake")
    if cmake is None:
        sys.exit("qelvan32: building the package needs cmake (Debian: cmake)")
    jobs = str(os.cpu_count() or 1)
    for command in (
        [cmake, "--preset", "native", "-B", str(build_dir),
         "-DQELVAN32_BUILD_TESTS=OFF", "-DBUILD_TESTING=OFF",
         "-DQELVAN32_BUILD_TOOLS=OFF", "-DQELVAN32_INSTALL_PYTHON=OFF"],
        [cmake, "--build", str(build_dir), "--target", "qelvan32", "--parallel", jobs],
    ):
        print(" ".join(command), flush=True)
        if subprocess.run(command, cwd=str(ROOT)).returncode != 0:
            sys.exit("qelvan32: the native library did not build (%s)" % " ".join(command[:2]))
    for name in ("lib/libqelvan32.so", "lib/libqelvan32.dylib", "bin/QELVAN32.DLL"):
        if (build_dir / name).exists():
            return (build_dir / name).resolve()
    sys.exit("qelvan32: the build left no library in %s" % build_dir)


class BuildWithLibrary(build_py):
    """The pure package, then the library, the sample catalogue and
    _installed.py (which names the library to _native) inside it."""

    def run(self):
        super().run()
        package = Path(self.build_lib) / "qelvan32"
        with tempfile.TemporaryDirectory(prefix="qelvan32-build-") as work:
            built = native_library(Path(work))
            name = built.name.split(".so.")[0] + ".so" if ".so." in built.name else built.name
            self.copy_file(str(built), str(package / name))
        self.copy_file(str(ROOT / "examples" / "receiver.ini"), str(package / "receiver.ini"))
        (package / "_installed.py").write_text(
            "# Written by the installation: the library this package calls, relative to\n"
            "# the package's folder.\nLIBRARY = %r\n" % name, encoding="utf-8")


class LibraryDistribution(Distribution):
    """The package carries a native library: its wheel is for one platform."""

    def has_ext_modules(self):
        return True


commands = {"build_py": BuildWithLibrary}
if bdist_wheel is not None:
    class PlatformWheel(bdist_wheel):
        """The library is called through ctypes: any Python 3 of the platform
        can use it, whatever its ABI."""

        def get_tag(self):
            return ("py3", "none") + tuple(super().get_tag()[2:])

    commands["bdist_wheel"] = PlatformWheel

version, description = project()
# Every build step works in a temporary folder: the checkout stays as it was,
# and no file of an earlier build finds its way into the package.
with tempfile.TemporaryDirectory(prefix="qelvan32-setup-") as work:
    setup(version=version, description=description, cmdclass=commands,
          distclass=LibraryDistribution, packages=["qelvan32"],
          package_data={"qelvan32": ["py.typed"]}, include_package_data=False,
          options={"build": {"build_base": work}, "egg_info": {"egg_base": work}})
