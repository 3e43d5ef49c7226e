"""Queries run side by side; load() and free() never overlap them."""

import threading
import time

import pytest

import qelvan32
from conftest import ACCENTED, ALIAS40, MAKER20, NAME20
from qelvan32._guard import ReadersWriterLock


def test_readers_share_the_lock_and_a_writer_has_it_alone():
    lock = ReadersWriterLock()
    both_in = threading.Barrier(2, timeout=10)
    events = []

    def reader(name):
        with lock.reading():
            both_in.wait()            # fails unless both readers are inside at once
            time.sleep(0.05)
            events.append(name + " out")

    def writer():
        with lock.writing():
            events.append("writer in")

    readers = [threading.Thread(target=reader, args=(n,)) for n in ("a", "b")]
    for t in readers:
        t.start()
    time.sleep(0.01)
    w = threading.Thread(target=writer)
    w.start()
    for t in readers + [w]:
        t.join(10)
    assert sorted(events[:2]) == ["a out", "b out"] and events[2] == "writer in"


def test_a_waiting_writer_goes_before_new_readers():
    lock = ReadersWriterLock()
    order = []

    def take(kind):
        with getattr(lock, kind)():
            order.append(kind)

    with lock.reading():
        w = threading.Thread(target=take, args=("writing",))
        w.start()
        deadline = time.monotonic() + 10
        while lock._writers_waiting == 0 and time.monotonic() < deadline:
            time.sleep(0.001)
        r = threading.Thread(target=take, args=("reading",))
        r.start()
        time.sleep(0.05)
        assert order == []            # the writer waits for this reader, the new reader for the writer
    w.join(10)
    r.join(10)
    assert order == ["writing", "reading"]


def test_queries_from_many_threads_while_the_catalogue_is_reloaded(catalogue):
    stop = threading.Event()
    errors = []

    def query():
        try:
            while not stop.is_set():
                r = qelvan32.find("h 1")
                assert r is None or (r.id, r.name, r.alias_count) == (1, "Host1", 2)
                texts = [a.text for a in qelvan32.aliases(1)]
                assert texts in ([], ["H 1", ALIAS40])
                assert len(qelvan32.manufacturers()) in (0, 3)
                # A walk runs on while the catalogue is reloaded: whole or empty.
                names = []
                for x in qelvan32.receivers(True):
                    names.append(x.name)
                    time.sleep(0)     # let the reloading thread in
                assert len(names) in (0, 4)
        except Exception as e:  # noqa: BLE001 - reported below
            errors.append(e)

    threads = [threading.Thread(target=query) for _ in range(4)]
    for t in threads:
        t.start()
    for i in range(200):
        if i % 3 == 0:
            qelvan32.free()
        else:
            assert qelvan32.load(catalogue if i % 2 else None) == 0
    stop.set()
    for t in threads:
        t.join(30)
    assert not errors, errors
    assert qelvan32.load(catalogue) == 0 and qelvan32.by_id(1).name == "Host1"


def _label(record):
    return record.text if isinstance(record, qelvan32.Alias) else record.name


@pytest.mark.parametrize("change", [qelvan32.free, lambda: qelvan32.load(None)])
def test_a_reload_from_another_thread_waits_for_no_walk(catalogue, change):
    """A thread may load() or free() while another is in the middle of a
    walk: neither waits for the other, and the walk ends as it began."""
    walks = [qelvan32.receivers(True), qelvan32.home_receivers(),
             iter(qelvan32.manufacturers()), iter(qelvan32.aliases(1))]
    firsts = [next(w) for w in walks]
    other = threading.Thread(target=change)
    other.start()
    other.join(10)
    assert not other.is_alive()       # a walk under way holds nothing
    assert [[_label(first)] + [_label(r) for r in w] for first, w in zip(firsts, walks)] == [
        ["Host1", "Other2", NAME20, ACCENTED], ["Host1", NAME20, ACCENTED],
        ["HomeMaker", "Other Maker", MAKER20], ["H 1", ALIAS40]]
