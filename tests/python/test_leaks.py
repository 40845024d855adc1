"""Ten thousand reads and failures keep the handles and the memory flat, and
a long read needs memory for its result only."""

import subprocess
import sys

import verdanta_tessel as vt
from conftest import CONNECTION, UNIT1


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


_LONG_READ = """
import resource, sys, verdanta_tessel as vt
with vt.Connection(sys.argv[1]) as connection:
    tags = connection.node(sys.argv[2]).tags
    connection.history(tags, "2024-03-01", 1, 100)
    before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * 1024
    frame = connection.history(tags, "2024-03-01", 1, 86400)
    peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * 1024
    print(peak - before, frame.memory_usage(deep=True).sum())
"""


def test_a_long_read_needs_memory_for_its_result_only(site):
    # A day on a one-second grid, 19 tags: 1.6 million cells, which the
    # library would hold at some 40 bytes each if it read them in one call
    # (the peak then grows by about 2.4 times the result). A fresh process,
    # so that its peak is this read's.
    printed = subprocess.run([sys.executable, "-c", _LONG_READ, CONNECTION, UNIT1], check=True,
                             capture_output=True, text=True).stdout
    growth, result = (int(number) for number in printed.split())
    assert growth < result + 16 * 1024 * 1024, (growth, result)
