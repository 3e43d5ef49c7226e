"""The tests import the package from the source tree and call the library
that QELVAN32_LIBRARY names (by default the native build's)."""

import os
import sys
from pathlib import Path

import pytest

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "python"))
_built = ROOT / "build" / "native" / "lib" / "libqelvan32.so"
if not os.environ.get("QELVAN32_LIBRARY") and _built.exists():
    os.environ["QELVAN32_LIBRARY"] = str(_built)

import qelvan32  # noqa: E402

# A small catalogue in Windows-1252: a home maker and another, an enabled
# L2 receiver with aliases and rows, a disabled one, one whose name and one
# whose alias fill their fields, one whose name needs the code page, and a
# manufacturer name that fills its field.
NAME20 = "ReceiverNameTwenty20"
ALIAS40 = "Alias" + "x" * 35
MAKER20 = "MakerWithATwentyChar"
ACCENTED = "Modèle€\x81"

CATALOGUE = """\
[Manufacturers]
Corvane=0
0=HomeMaker
1=Other Maker
2={maker20}

[Receivers]
0=Host1
1=Other2
2={name20}
3={accented}

[Host1]
RxId=1
OldRxId=5
Manufacturer=HomeMaker
AliasN=2
Alias0=H 1
Alias1={alias40}
Parms=0.5;1;2;3;0.25;5;6;7;8;9
Parms3=1;2;3;4
BBNGSCode=007

[Other2]
RxId=2
OldRxId=5
Manufacturer=Other Maker
L2=No
Enabled=No

[{name20}]
RxId=3
Manufacturer=HomeMaker

[{accented}]
RxId=-4
OldRxId=6
L2=No
Manufacturer=HomeMaker
""".format(maker20=MAKER20, name20=NAME20, alias40=ALIAS40, accented=ACCENTED)


def write_catalogue(folder: Path, text: str = CATALOGUE) -> Path:
    (folder / "receiver.ini").write_bytes(encode_cp1252(text))
    return folder


def encode_cp1252(text: str) -> bytes:
    """Windows-1252 with its undefined bytes written as themselves."""
    return b"".join(bytes([ord(c)]) if c in "\x81\x8d\x8f\x90\x9d" else c.encode("cp1252")
                    for c in text)


@pytest.fixture
def catalogue(tmp_path):
    """The small catalogue, loaded; afterwards the catalogue is released."""
    write_catalogue(tmp_path)
    assert qelvan32.load(tmp_path) == 0
    yield tmp_path
    qelvan32.free()
