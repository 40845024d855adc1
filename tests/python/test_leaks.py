"""Ten thousand reads and failures keep the handles and the memory flat."""

import pytest

import verdanta_tessel as vt
from conftest import STAND, UNIT1


def _resident_bytes():
    with open("/proc/self/statm") as statm:
        return int(statm.read().split()[1]) * 4096


def _read_or_fail(connection, round):
    tags = [f"{UNIT1}/Temperature", f"{UNIT1}/pH", f"{UNIT1}/Phase", f"{UNIT1}/Batch Start"]
    kind = round % 4
    try:
        if kind == 0:
            connection.history(tags, "2024-03-01 08:00", 60, 100, window=30)
        elif kind == 1:
            connection.current(tags)
        elif kind == 2:
            connection.batch(tags, "U1-B0002")
        else:
            connection.history(tags, "1969-01-01", 60, 100)
    except (vt.TesselError, ValueError):
        return False
    return True


def test_reads_and_failures_leave_no_handle_and_no_memory_behind(site, demo):
    held = vt._held_handles()
    for round in range(500):  # the allocator's and the log's working set
        _read_or_fail(demo, round)
    resident = _resident_bytes()

    outcomes = [_read_or_fail(demo, round) for round in range(5000)]
    assert outcomes.count(False) == 1250
    # the same calls with the continuous data gone: the history reads now fail in the library
    site.execute("ALTER TABLE AG_C_DATA RENAME TO AG_C_DATA_AWAY")
    try:
        outcomes = [_read_or_fail(demo, round) for round in range(5000)]
    finally:
        site.execute("ALTER TABLE AG_C_DATA_AWAY RENAME TO AG_C_DATA")
    assert outcomes.count(False) >= 2500

    assert vt._held_handles() == held
    # a leaked read of 100 rows a round would hold some 100 MB by now
    assert _resident_bytes() - resident < 16 * 1024 * 1024
