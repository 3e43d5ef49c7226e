"""Lookups, walks and details on the small catalogue, as records."""

import dataclasses

import pytest

import qelvan32
from conftest import ACCENTED, ALIAS40, MAKER20, NAME20, write_catalogue

DEFAULT_PARMS = (0.16, 1.4, 0.01, 0.05, 0.24, 0.24, 0.24, 0.01, 0.02, 0.05)


def test_a_receiver_record_holds_every_field(catalogue):
    assert qelvan32.find("h 1") == qelvan32.Receiver(
        id=1, old_id=5, name="Host1", manufacturer="HomeMaker", manufacturer_id=0,
        enabled=True, l2=True, alias_count=2,
        parms=(0.5, 1.0, 2.0, 3.0, 0.25, 5.0, 6.0, 7.0, 8.0, 9.0))
    other = qelvan32.by_id(2)
    assert (other.name, other.enabled, other.l2, other.manufacturer_id) == ("Other2", False, False, 1)
    assert other.parms == DEFAULT_PARMS and all(type(v) is float for v in other.parms)


@pytest.mark.parametrize("call, name", [
    (lambda: qelvan32.find("HOST 1"), "Host1"),
    (lambda: qelvan32.find("h1"), "Host1"),               # an alias
    (lambda: qelvan32.find(ALIAS40), None),                 # a 40-character alias key is never found
    (lambda: qelvan32.by_name("host1"), "Host1"),
    (lambda: qelvan32.by_name("h 1"), None),                # aliases do not count
    (lambda: qelvan32.by_name("Other2"), "Other2"),         # disabled, still found
    (lambda: qelvan32.by_id(3), NAME20),
    (lambda: qelvan32.by_id(-4), ACCENTED),
    (lambda: qelvan32.by_id(9), None),
    (lambda: qelvan32.by_old_id(5, True), "Host1"),
    (lambda: qelvan32.by_old_id(5, False), None),           # Other2 is not a home receiver
    (lambda: qelvan32.by_old_id(6, False), ACCENTED),
    (lambda: qelvan32.by_old_id(6, 1), None),
    (lambda: qelvan32.find("modèle€\x81"), ACCENTED),       # case folds in A-Z only; the code page round-trips
    (lambda: qelvan32.find("MODÈLE€\x81"), None),
    (lambda: qelvan32.find("Modèle€"), None),
])
def test_lookups(catalogue, call, name):
    found = call()
    assert (found.name if found else None) == name


def test_fields_without_a_terminator_are_read_to_their_width(catalogue):
    assert qelvan32.by_id(3).name == NAME20
    assert [a.text for a in qelvan32.aliases(1)] == ["H 1", ALIAS40]
    assert qelvan32.manufacturer(2) == qelvan32.Manufacturer(id=2, name=MAKER20)


def test_walks(catalogue):
    assert [r.name for r in qelvan32.receivers()] == ["Host1", NAME20, ACCENTED]
    assert [r.name for r in qelvan32.receivers(include_disabled=True)] == [
        "Host1", "Other2", NAME20, ACCENTED]
    assert [r.name for r in qelvan32.home_receivers(True)] == ["Host1", NAME20, ACCENTED]
    assert qelvan32.aliases(1) == [qelvan32.Alias(1, 0, "H 1"), qelvan32.Alias(1, 1, ALIAS40)]
    assert qelvan32.aliases(2) == [] and qelvan32.aliases(9) == []
    assert qelvan32.manufacturers() == [qelvan32.Manufacturer(0, "HomeMaker"),
                                        qelvan32.Manufacturer(1, "Other Maker"),
                                        qelvan32.Manufacturer(2, MAKER20)]
    # Each call walks anew, and two walks keep their own places.
    a, b = qelvan32.receivers(), qelvan32.receivers()
    assert (next(a).id, next(a).id, next(b).id) == (1, 3, 1)


def test_manufacturer_by_name_or_id(catalogue):
    assert qelvan32.manufacturer("othermaker") == qelvan32.Manufacturer(1, "Other Maker")
    assert qelvan32.manufacturer(0).name == "HomeMaker"
    assert qelvan32.manufacturer(MAKER20) is None   # 19 characters of a name count
    assert qelvan32.manufacturer("Nobody") is None and qelvan32.manufacturer(7) is None


def test_blue_book_and_extended_rows(catalogue):
    assert qelvan32.blue_book(1) == qelvan32.BlueBook(
        receiver_id=1, ngs_code="007", manufacturer="HOMEMAKER", type="DUAL CARRIER PHASE PPS",
        model="HOST1")
    assert qelvan32.blue_book(2).type == "SGL CARRIER PHASE SPS"   # disabled, still answered
    assert qelvan32.blue_book(-4).model[:3] == "MOD" and len(qelvan32.blue_book(-4).model) == 8
    assert qelvan32.blue_book(9) is None

    rows, from_file = qelvan32.extended_rows(1)
    assert from_file and len(rows) == 10 and all(len(r) == 4 for r in rows)
    assert rows[3] == (1.0, 2.0, 3.0, 4.0)
    rows2, from_file2 = qelvan32.extended_rows(2)
    assert not from_file2 and rows2[0] == rows[0]
    assert qelvan32.extended_rows(9) is None


def test_records_are_frozen(catalogue):
    r = qelvan32.by_id(1)
    with pytest.raises(dataclasses.FrozenInstanceError):
        r.name = "x"
    assert hash(r) == hash(qelvan32.by_id(1))


def test_load_free_and_reload(tmp_path, catalogue):
    assert qelvan32.load(str(catalogue)) == 0
    qelvan32.free()
    assert qelvan32.by_id(1) is None and list(qelvan32.receivers(True)) == []
    assert qelvan32.manufacturers() == [] and qelvan32.aliases(1) == []
    assert qelvan32.load(None) == 0           # the same file again
    assert qelvan32.by_id(1).name == "Host1"
    empty = tmp_path / "empty"
    empty.mkdir()
    assert qelvan32.load(empty) == 1          # no file: an empty catalogue
    assert qelvan32.find("Host1") is None
    # A file with receivers but no manufacturers also gives 1.
    write_catalogue(empty, "[Receivers]\n0=Solo\n")
    assert qelvan32.load(bytes(empty)) == 1 and qelvan32.by_name("solo").name == "Solo"


OTHER = "[Manufacturers]\nCorvane=0\n0=HomeMaker\n[Receivers]\n0=Solo\n[Solo]\nRxId=1\nManufacturer=HomeMaker\n"


@pytest.mark.parametrize("walk, names", [
    (lambda: qelvan32.receivers(True), ["Host1", "Other2", NAME20, ACCENTED]),
    (lambda: qelvan32.home_receivers(), ["Host1", NAME20, ACCENTED]),
])
@pytest.mark.parametrize("change", ["free", "load another", "load the same"])
def test_a_walk_gives_the_catalogue_it_began_in(tmp_path, catalogue, walk, names, change):
    (tmp_path / "other").mkdir()
    other = write_catalogue(tmp_path / "other", OTHER)
    changes = {"free": qelvan32.free, "load another": lambda: qelvan32.load(other),
               "load the same": lambda: qelvan32.load(None)}
    begun = walk()
    first = next(begun)
    changes[change]()
    assert [first.name] + [r.name for r in begun] == names
    # A walk not yet begun reads the catalogue of its first step.
    waiting = walk()
    assert qelvan32.load(other) == 0
    assert [r.name for r in waiting] == ["Solo"]
