"""Failures a notebook user can act on: the status, the export, the cause."""

import gc
import os

import pytest

import verdanta_tessel as vt
from conftest import CONNECTION, STAND, UNIT1


def test_a_failed_read_names_the_export_and_the_cause_from_the_log(site, demo):
    site.execute("ALTER TABLE AG_C_DATA RENAME TO AG_C_DATA_AWAY")
    try:
        with pytest.raises(vt.TesselError) as failed:
            demo.history(f"{UNIT1}/Temperature", "2024-03-01", 60, 10)
    finally:
        site.execute("ALTER TABLE AG_C_DATA_AWAY RENAME TO AG_C_DATA")
    error = failed.value
    assert not isinstance(error, ValueError)
    assert (error.status, error.function) == (1, "tessel2_connectionReadHistoricalDataEx")
    assert "ag_c_data" in error.log_entry.lower()
    assert error.log_file.endswith(f"Verdanta_{CONNECTION}TesselLog.log")
    assert error.log_entry in str(error)
    # the library opens the database again for the next call
    assert demo.history(f"{UNIT1}/Temperature", "2024-03-01", 60, 10)["Temperature"].notna().all()


def test_an_open_that_fails_names_the_cause(site):
    with pytest.raises(vt.TesselError) as failed:
        vt.Connection("NoSuchSource")
    assert (failed.value.status, failed.value.function) == (1, "tessel2_connectionOpen")
    assert "Data source name not found" in failed.value.log_entry
    assert os.path.basename(failed.value.log_file) == "Verdanta_NoSuchSourceTesselLog.log"


@pytest.mark.parametrize("name, reason", [
    ("../Demo", "cannot name a configuration file"),
    ("a:b", "cannot name a configuration file"),
    ("con", "cannot name a configuration file"),
    ("trailing.", "cannot name a configuration file"),
    ("Demo\0x", "cannot hold a zero character"),  # not the connection "Demo"
])
def test_a_name_that_cannot_name_a_configuration_is_a_value_error(site, name, reason):
    with pytest.raises(ValueError, match=reason) as refused:
        vt.Connection(name)
    assert (refused.value.status, refused.value.function) == (2, "tessel2_connectionOpen")


def test_a_closed_connection_refuses_reads_and_holds_no_handle(site):
    held = vt._held_handles()
    connection = vt.Connection(CONNECTION)
    tag = connection.tag(f"{STAND}/Druck")
    assert vt._held_handles() == held + 1
    connection.close()
    connection.close()
    assert connection.closed and vt._held_handles() == held
    with pytest.raises(vt.InvalidArgumentError, match="the connection is closed") as refused:
        connection.history(tag, "2024-03-31", 60, 5)
    assert refused.value.function == "tessel2_connectionReadHistoricalDataEx"


def test_a_connection_nobody_refers_to_is_closed(site):
    held = vt._held_handles()
    connection = vt.Connection(CONNECTION)
    connection.current(f"{UNIT1}/pH")
    del connection
    gc.collect()
    assert vt._held_handles() == held
