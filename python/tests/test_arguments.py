"""Whatever a caller passes gives an answer or a clear error, never a crash."""

import pytest

import qelvan32

TEXT_CALLS = [qelvan32.find, qelvan32.by_name, qelvan32.manufacturer]
ID_CALLS = [qelvan32.by_id, qelvan32.aliases, qelvan32.manufacturer, qelvan32.blue_book,
            qelvan32.extended_rows, lambda i: qelvan32.by_old_id(i, True)]
NOTHING = (None, [])


@pytest.mark.parametrize("call", ID_CALLS)
@pytest.mark.parametrize("value", [32768, -32769, 65535, 65537, 2**63, -(10**40)])
def test_ids_outside_16_bits_find_nothing(catalogue, call, value):
    # 65535 and 65537 would reach ids -1 and 1 if cut to their low 16 bits.
    assert call(value) in NOTHING


@pytest.mark.parametrize("call", TEXT_CALLS)
def test_texts_with_nul_characters_are_refused(catalogue, call):
    with pytest.raises(ValueError, match="NUL"):
        call("Host1\0junk")
    with pytest.raises(ValueError, match="NUL"):
        qelvan32.load(str(catalogue) + "\0/elsewhere")


@pytest.mark.parametrize("text", [
    "x" * 1_000_000,
    "中文" * 1000,                       # not in the code page: no catalogue text is like it
    "\udcff",                           # a lone surrogate
    "",
], ids=["long", "not-in-code-page", "surrogate", "empty"])
def test_long_and_odd_texts_find_nothing(catalogue, text):
    for call in TEXT_CALLS:
        assert call(text) is None


def test_a_long_text_counts_only_its_first_characters(catalogue):
    # The lookups keep 19 characters of a name and 39 of a name or alias.
    assert qelvan32.by_name("Host1" + " " * 14 + "junk").name == "Host1"
    assert qelvan32.find("Host1" + " " * 34 + "junk").name == "Host1"
    assert qelvan32.find("Host1" + " " * 1_000_000).name == "Host1"


def test_a_very_long_folder_loads_nothing(catalogue):
    assert qelvan32.load("/" + "d" * 100_000) == 1
    assert qelvan32.by_id(1) is None


@pytest.mark.parametrize("call, args", [
    (qelvan32.find, (b"Host1",)),
    (qelvan32.find, (None,)),
    (qelvan32.by_name, (1,)),
    (qelvan32.by_id, ("1",)),
    (qelvan32.by_id, (1.0,)),
    (qelvan32.by_id, (True,)),
    (qelvan32.by_old_id, (5, None)),
    (qelvan32.by_old_id, ("5", True)),
    (qelvan32.aliases, (None,)),
    (qelvan32.manufacturer, (1.5,)),
    (qelvan32.manufacturer, (b"HomeMaker",)),
    (qelvan32.blue_book, ("1",)),
    (qelvan32.extended_rows, ([1],)),
    (qelvan32.receivers, ("yes",)),
    (qelvan32.home_receivers, (None,)),
    (qelvan32.load, (42,)),
])
def test_wrong_types_raise_type_error(catalogue, call, args):
    with pytest.raises(TypeError):
        call(*args)
    assert qelvan32.by_id(1).name == "Host1"   # the catalogue is as it was
