"""Python threads reading at once: the GIL is released while the library
works, each connection's calls are serialised, and a close waits for a read."""

import threading
import time

import pandas
import pytest

import verdanta_tessel as vt
from conftest import CONNECTION, UNIT1

UNITS = [f"Imports:\\Kovane\\Unit{number}" for number in (1, 2, 3)]


def _day(connection, unit):
    return connection.history([f"{unit}/Temperature", f"{unit}/pH", f"{unit}/Phase", f"{unit}/Agitation"],
                              "2024-03-01 12:00", 10, 8640)


def _run_together(work, count):
    results, errors = [None] * count, []
    barrier = threading.Barrier(count)

    def run(position):
        try:
            barrier.wait()
            results[position] = work(position)
        except BaseException as error:  # reported below, in the test's thread
            errors.append(error)

    threads = [threading.Thread(target=run, args=(position,)) for position in range(count)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert not errors, errors
    return results


def _longest_pause_of_this_thread_during(work):
    """Runs `work` on another thread and returns (the longest time this
    thread went without running, the time the work took)."""
    finished = threading.Event()
    span = {}

    def run():
        span["start"] = time.perf_counter()
        try:
            work()
        finally:
            span["end"] = time.perf_counter()
            finished.set()

    worker = threading.Thread(target=run)
    last = time.perf_counter()
    longest = 0.0
    worker.start()
    while not finished.is_set():
        now = time.perf_counter()
        longest = max(longest, now - last)
        last = now
    worker.join()
    return longest, span["end"] - span["start"]


def test_the_gil_is_released_while_the_library_reads(demo):
    tags = demo.node(UNIT1).tags[:5]
    # Held through the library's read (most of the call), the GIL would stop
    # this thread for most of the call. A loaded machine may stop it too, so
    # one of three tries must show it running on.
    pauses = []
    for _ in range(3):
        longest, took = _longest_pause_of_this_thread_during(
            lambda: demo.history(tags, "2024-03-01", 1, 86400, window=86400))
        pauses.append((longest, took))
        if longest < took / 2:
            return
    pytest.fail(f"this thread stood still for most of each read (longest pause, read): {pauses}")


def test_threads_with_their_own_connections_read_what_one_thread_reads(site):
    with vt.Connection(CONNECTION) as alone:
        expected = [_day(alone, unit) for unit in UNITS]

    def work(position):
        with vt.Connection(CONNECTION) as connection:
            return [_day(connection, UNITS[(position + turn) % 3]) for turn in range(3)]

    for position, frames in enumerate(_run_together(work, 6)):
        for turn, frame in enumerate(frames):
            pandas.testing.assert_frame_equal(frame, expected[(position + turn) % 3])


def test_threads_sharing_one_connection_take_turns(demo):
    expected = [_day(demo, unit) for unit in UNITS]
    for position, frame in enumerate(_run_together(lambda position: _day(demo, UNITS[position % 3]), 6)):
        pandas.testing.assert_frame_equal(frame, expected[position % 3])


def test_a_close_on_another_thread_waits_for_the_read_or_refuses_it(site):
    held = vt._held_handles()
    for _ in range(10):
        connection = vt.Connection(CONNECTION)
        expected = _day(connection, UNIT1)
        outcome = {}

        def read():
            try:
                outcome["frame"] = _day(connection, UNIT1)
            except vt.InvalidArgumentError as refused:
                outcome["refused"] = refused

        reader = threading.Thread(target=read)
        reader.start()
        connection.close()
        reader.join()
        if "frame" in outcome:
            pandas.testing.assert_frame_equal(outcome["frame"], expected)
        else:
            assert "the connection is closed" in str(outcome["refused"])
    assert vt._held_handles() == held
