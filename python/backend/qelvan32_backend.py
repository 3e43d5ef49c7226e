"""The package's own build backend (PEP 517), standard library only, so
that pip builds it offline with any Python 3.9+ and no build requirement:
CMake compiles the library and the qelvan tool's library, and the wheel
holds them inside the package beside the default catalogue (the one built
from the IGS table). The sdist holds the package and the CMake project it
is built from.

Config settings (pip -C KEY=VALUE): build-dir=FOLDER keeps the CMake build
there between builds (default: a temporary folder, removed afterwards).
Build jobs: CMAKE_BUILD_PARALLEL_LEVEL when set, else the cores.
"""

import base64
import hashlib
import io
import os
import re
import shutil
import subprocess
import sys
import sysconfig
import tarfile
import tempfile
import zipfile
from pathlib import Path

NAME = "qelvan32"
REQUIRES_PYTHON = ">=3.9"
CLASSIFIERS = (
    "Programming Language :: Python :: 3",
    "Operating System :: POSIX :: Linux",
    "Topic :: Scientific/Engineering :: GIS",
    "Typing :: Typed",
)
# The package's files as they are in the source; the build adds the rest.
PACKAGE_FILES = ("__init__.py", "_native.py", "_guard.py", "_tool.py", "py.typed")
# What the CMake project needs to build the two libraries, from its root.
PROJECT_FILES = ("CMakeLists.txt", "qelvan32.def", "cmake", "include", "src", "tools",
                 "examples/igs/receiver.ini")
# The default catalogue, in the project.
CATALOGUE = "examples/igs/receiver.ini"
# Wheels and sdists carry this time in every entry, so that a build of the
# same files gives the same archive.
EPOCH = 315532800  # 1980-01-01, the earliest a zip entry holds

HERE = Path(__file__).resolve().parent.parent  # the folder of pyproject.toml


def _fail(message):
    raise SystemExit("qelvan32: " + message)


def _project_root():
    """The CMake project: the checkout's root above python/, or the copy
    inside an sdist."""
    for root in (HERE / "project", HERE.parent):
        if (root / "CMakeLists.txt").is_file() and (root / "src").is_dir():
            return root
    _fail("no CMake project beside %s: build the package from a checkout or its sdist" % HERE)


def _project():
    """The version and the description that project() gives the library."""
    lists = _project_root() / "CMakeLists.txt"
    text = lists.read_text(encoding="utf-8")
    call = re.search(r"\bproject\s*\(\s*qelvan32\b([^)]*)\)", text)
    version = call and re.search(r"\bVERSION\s+([0-9][0-9.]*)", call.group(1))
    description = call and re.search(r'\bDESCRIPTION\s+"([^"]*)"', call.group(1))
    if not version:
        _fail("%s names no version in project(qelvan32 ...)" % lists)
    return version.group(1), description.group(1) if description else ""


def _metadata():
    version, description = _project()
    lines = ["Metadata-Version: 2.1", "Name: " + NAME, "Version: " + version,
             "Summary: " + description, "Requires-Python: " + REQUIRES_PYTHON]
    lines += ["Classifier: " + c for c in CLASSIFIERS]
    return version, "\n".join(lines) + "\n"


def _jobs():
    level = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", "")
    return level if level.isdigit() and int(level) > 0 else str(os.cpu_count() or 1)


def _build_libraries(build_dir):
    """Configures and builds the library and the tool's library in
    build_dir; their files, named by their sonames."""
    cmake = shutil.which("cmake")
    if cmake is None:
        _fail("building the package needs cmake (Debian: cmake)")
    commands = [
        [cmake, "-S", str(_project_root()), "-B", str(build_dir), "-DCMAKE_BUILD_TYPE=Release",
         "-DQELVAN32_BUILD_TESTS=OFF", "-DBUILD_TESTING=OFF", "-DQELVAN32_INSTALL_PYTHON=OFF",
         # The installed RPATH ($ORIGIN) from the start: the tool's library
         # finds the library beside it inside the package.
         "-DCMAKE_BUILD_WITH_INSTALL_RPATH=ON"],
        [cmake, "--build", str(build_dir), "--target", "qelvan32", "qelvan_tool", "--parallel", _jobs()],
    ]
    for command in commands:
        # The build's output goes to stderr: stdout belongs to pip's hooks.
        print(" ".join(command), file=sys.stderr, flush=True)
        if subprocess.run(command, stdout=sys.stderr).returncode != 0:
            _fail("the native libraries did not build (%s)" % " ".join(command[:2]))
    found = {}
    for stem in ("libqelvan32.so", "libqelvan_tool.so"):
        path = build_dir / "lib" / stem
        if not path.exists():
            _fail("the build left no %s in %s" % (stem, path.parent))
        target = path.resolve()
        soname = stem + "." + target.name[len(stem) + 1:].split(".")[0]
        found[soname] = target
    return found


def _record_line(name, data):
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
    return "%s,sha256=%s,%d" % (name, digest, len(data))


def _zip_entry(archive, name, data, executable=False):
    info = zipfile.ZipInfo(name, date_time=(1980, 1, 1, 0, 0, 0))
    info.external_attr = ((0o755 if executable else 0o644) | 0o100000) << 16
    info.compress_type = zipfile.ZIP_DEFLATED
    archive.writestr(info, data)


def _platform_tag():
    return re.sub(r"[^A-Za-z0-9]", "_", sysconfig.get_platform())


def _wheel(wheel_directory, config_settings):
    version, metadata = _metadata()
    tag = "py3-none-" + _platform_tag()  # ctypes: any Python 3 of the platform
    settings = config_settings or {}
    kept = settings.get("build-dir")
    with tempfile.TemporaryDirectory(prefix="qelvan32-build-") as work:
        build_dir = Path(kept).resolve() if kept else Path(work)
        libraries = _build_libraries(build_dir)
        names = sorted(libraries)
        library = next(n for n in names if n.startswith("libqelvan32."))
        tool = next(n for n in names if n.startswith("libqelvan_tool."))
        files = [("qelvan32/" + f, (HERE / "qelvan32" / f).read_bytes(), False) for f in PACKAGE_FILES]
        files += [("qelvan32/" + n, libraries[n].read_bytes(), True) for n in names]
        files.append(("qelvan32/receiver.ini", (_project_root() / CATALOGUE).read_bytes(), False))
        files.append(("qelvan32/_installed.py", (
            "# Written by the installation: the library this package calls, and the\n"
            "# qelvan tool's, relative to the package's folder.\n"
            "LIBRARY = %r\nTOOL = %r\n" % (library, tool)).encode(), False))
    info = "%s-%s.dist-info" % (NAME, version)
    files.append((info + "/METADATA", metadata.encode(), False))
    files.append((info + "/WHEEL", ("Wheel-Version: 1.0\nGenerator: qelvan32_backend\n"
                                    "Root-Is-Purelib: false\nTag: %s\n" % tag).encode(), False))
    files.append((info + "/top_level.txt", b"qelvan32\n", False))
    record = "".join(_record_line(n, d) + "\n" for n, d, _ in files) + info + "/RECORD,,\n"
    name = "%s-%s-%s.whl" % (NAME, version, tag)
    with zipfile.ZipFile(os.path.join(wheel_directory, name), "w") as archive:
        for n, d, x in files:
            _zip_entry(archive, n, d, x)
        _zip_entry(archive, info + "/RECORD", record.encode())
    return name


# ---- The hooks --------------------------------------------------------------------

def get_requires_for_build_wheel(config_settings=None):
    return []


def get_requires_for_build_sdist(config_settings=None):
    return []


def prepare_metadata_for_build_wheel(metadata_directory, config_settings=None):
    version, metadata = _metadata()
    info = Path(metadata_directory) / ("%s-%s.dist-info" % (NAME, version))
    info.mkdir(parents=True, exist_ok=True)
    (info / "METADATA").write_text(metadata, encoding="utf-8")
    return info.name


def build_wheel(wheel_directory, config_settings=None, metadata_directory=None):
    return _wheel(wheel_directory, config_settings)


def build_sdist(sdist_directory, config_settings=None):
    """The package and, under project/, the CMake project it is built from."""
    version, metadata = _metadata()
    base = "%s-%s" % (NAME, version)
    root = _project_root()
    entries = [("PKG-INFO", metadata.encode()), ("pyproject.toml", (HERE / "pyproject.toml").read_bytes())]
    for folder in ("qelvan32", "backend"):
        for path in sorted((HERE / folder).rglob("*")):
            if path.is_file() and "__pycache__" not in path.parts and path.name != "_installed.py":
                entries.append((path.relative_to(HERE).as_posix(), path.read_bytes()))
    for item in PROJECT_FILES:
        path = root / item
        paths = sorted(p for p in path.rglob("*") if p.is_file()) if path.is_dir() else [path]
        for p in paths:
            if "__pycache__" not in p.parts:
                entries.append(("project/" + p.relative_to(root).as_posix(), p.read_bytes()))
    name = base + ".tar.gz"
    with tarfile.open(os.path.join(sdist_directory, name), "w:gz", format=tarfile.PAX_FORMAT) as archive:
        for n, data in entries:
            info = tarfile.TarInfo(base + "/" + n)
            info.size, info.mtime, info.mode = len(data), EPOCH, 0o644
            archive.addfile(info, io.BytesIO(data))
    return name
