"""rinex() and sitelog() give the documents the qelvan program prints, on
the shipped real headers, site logs, IGS table and catalogue."""

import json
import os
import subprocess
import threading
from pathlib import Path

import pytest

import qelvan32
from conftest import ROOT, write_catalogue

PROGRAM = Path(os.environ["QELVAN32_LIBRARY"]).resolve().parent.parent / "bin" / "qelvan"
IGS_CATALOGUE = ROOT / "examples" / "igs"
HEADERS = sorted(str(p) for p in (ROOT / "tests" / "data" / "rinex").glob("*.header.txt"))
SITELOGS = str(ROOT / "tests" / "data" / "sitelogs")
LOGS = sorted(str(p) for p in Path(SITELOGS).glob("*.log"))
TABLE = str(ROOT / "data" / "igs" / "rcvr_ant.tab")


def program(*arguments, folder=IGS_CATALOGUE):
    """The program's JSON document for the same arguments on the same catalogue."""
    r = subprocess.run([str(PROGRAM), "--dir", str(folder), "--json", *arguments],
                       capture_output=True, text=True, timeout=120)
    assert r.returncode in (0, 1), r.stderr
    return json.loads(r.stdout)


def tool_has_option(command, option):
    r = subprocess.run([str(PROGRAM), command, "--help"], capture_output=True, text=True, timeout=60)
    return option in r.stdout


@pytest.fixture
def igs_catalogue():
    assert qelvan32.load(IGS_CATALOGUE) == 0
    yield
    qelvan32.free()


@pytest.mark.parametrize("call, arguments", [
    (lambda: qelvan32.rinex(HEADERS), ["rinex", *HEADERS]),
    (lambda: qelvan32.rinex(HEADERS, sitelogs=SITELOGS, igs=TABLE, jobs=1),
     ["rinex", "--sitelogs", SITELOGS, "--igs", TABLE, "--jobs", "1", *HEADERS]),
    (lambda: qelvan32.rinex(Path(HEADERS[0]), jobs=3), ["rinex", HEADERS[0]]),
    (lambda: qelvan32.sitelog(LOGS), ["sitelog", *LOGS]),
    (lambda: qelvan32.sitelog(LOGS, igs=TABLE), ["sitelog", "--igs", TABLE, *LOGS]),
])
def test_the_documents_are_the_programs(igs_catalogue, call, arguments):
    got = call()
    assert got == program(*arguments)
    assert got["catalogue" if arguments[0] == "rinex" else "logs"]


def test_an_antex_file_is_passed_to_the_tool(igs_catalogue, tmp_path):
    atx = tmp_path / "antennas.atx"
    atx.write_text("     1.4            M                                       ANTEX VERSION / SYST\n"
                   "                                                            END OF HEADER\n")
    if not tool_has_option("rinex", "--atx"):
        with pytest.raises(ValueError, match="--atx"):
            qelvan32.rinex(HEADERS, atx=atx)
        return
    assert qelvan32.rinex(HEADERS, atx=atx) == program("rinex", "--atx", str(atx), *HEADERS)
    assert qelvan32.sitelog(LOGS, atx=atx) == program("sitelog", "--atx", str(atx), *LOGS)


def test_the_catalogue_in_force_answers_and_stays(tmp_path, monkeypatch):
    write_catalogue(tmp_path)
    assert qelvan32.load(tmp_path) == 0
    try:
        # A file whose name starts with '-' is a file, not an option.
        monkeypatch.chdir(tmp_path)
        Path("-dash.rnx").write_bytes(Path(HEADERS[0]).read_bytes())
        got = qelvan32.rinex(["-dash.rnx"])
        assert got == program("rinex", "--", "-dash.rnx", folder=tmp_path)
        assert got["catalogue"]["path"] == str(tmp_path / "receiver.ini")
        assert [f["path"] for f in got["files"]] == ["-dash.rnx"]
        assert qelvan32.find("h1").name == "Host1"
    finally:
        qelvan32.free()
    # Released: no document until the next load().
    with pytest.raises(OSError, match="free"):
        qelvan32.rinex(HEADERS)
    assert qelvan32.load(IGS_CATALOGUE) == 0
    assert qelvan32.rinex(HEADERS) == program("rinex", *HEADERS)
    qelvan32.free()


def test_calls_from_several_threads_agree(igs_catalogue):
    expected = program("rinex", "--sitelogs", SITELOGS, *HEADERS)
    results = []

    def call():
        results.append(qelvan32.rinex(HEADERS, sitelogs=SITELOGS, jobs=2))

    threads = [threading.Thread(target=call) for _ in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join(60)
    assert results == [expected] * 4


@pytest.mark.parametrize("call, error, says", [
    (lambda: qelvan32.rinex(HEADERS, jobs=0), ValueError, "--jobs: Value 0 not in range 1 to 1024"),
    (lambda: qelvan32.rinex([]), ValueError, "PATH is required"),
    (lambda: qelvan32.rinex("-"), ValueError, "standard input"),
    (lambda: qelvan32.rinex("a\0b"), ValueError, "NUL"),
    (lambda: qelvan32.rinex(HEADERS, igs="/no/such/rcvr_ant.tab"), OSError,
     "cannot read the IGS table '/no/such/rcvr_ant.tab'"),
    (lambda: qelvan32.rinex(HEADERS, sitelogs="/no/such/logs"), OSError, "--sitelogs /no/such/logs"),
    (lambda: qelvan32.sitelog(LOGS, igs="/no/such/rcvr_ant.tab"), OSError, "cannot read the IGS table"),
    (lambda: qelvan32.rinex(HEADERS, jobs="2"), TypeError, "jobs must be an int"),
    (lambda: qelvan32.rinex([3]), TypeError, "paths must be a path"),
])
def test_errors_raise_with_the_tools_message(igs_catalogue, call, error, says):
    with pytest.raises(error) as raised:
        call()
    assert says in str(raised.value)
    assert not str(raised.value).startswith("qelvan: ")


def test_a_file_that_cannot_be_read_is_an_error_inside_the_document(igs_catalogue, tmp_path):
    missing = str(tmp_path / "missing.rnx")
    got = qelvan32.rinex([HEADERS[0], missing])
    assert got == program("rinex", HEADERS[0], missing)
    assert [f["status"] for f in got["files"]][1] == "error"
