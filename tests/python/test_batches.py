"""Current values, batches, batch times, active batches and replicates."""

import numpy
import pandas
import pytest

import verdanta_tessel as vt
from conftest import STAND, UNIT1


def test_active_batches_and_their_times_agree(demo):
    active = demo.active_batches(UNIT1, "2024-03-01", "2024-03-02 23:59:59")
    assert list(active.columns) == ["batch", "start", "end"]
    assert list(active.batch) == ["U1-B0001", "U1-B0002", "U1-B0003", "U1-B0004"]
    assert str(active.start.dt.tz) == "Europe/Berlin"
    # the server's wall-clock times, read in the zone the tests run in
    assert active.start[0] == pandas.Timestamp("2024-03-01 00:00", tz="Europe/Berlin")
    for row in active.itertuples():
        assert demo.batch_times(UNIT1, row.batch) == (row.start, row.end)


def test_an_unknown_batch_has_no_times(demo):
    times = demo.batch_times(demo.node(UNIT1), "no such batch")
    assert times.start is pandas.NaT and times.end is pandas.NaT
    assert demo.active_batches(UNIT1, "2030-01-01", "2030-01-02").empty


def test_batch_values_are_typed_by_cell(demo):
    values = demo.batch(demo.node(UNIT1).tags, "U1-B0002")
    assert values.name == "U1-B0002"
    start = demo.batch_times(UNIT1, "U1-B0002").start
    # a date is the server's naive wall-clock time, the batch's start here
    assert values["Batch Start"] == start.tz_localize(None)
    assert isinstance(values["Operator"], str)
    assert isinstance(values["Seed Volume"], numpy.float32)
    numbers = demo.batch([f"{UNIT1}/Seed Volume", f"{UNIT1}/Final Titer"], "U1-B0002")
    assert numbers.dtype == numpy.float32
    assert numpy.isnan(demo.batch(f"{UNIT1}/Seed Volume", "no such batch")).all()


def test_current_values_of_several_nodes_are_labelled_node_and_tag(demo):
    unit2 = "Imports:\\Kovane\\Unit2"
    current = demo.current([f"{UNIT1}/Temperature", f"{unit2}/Phase", f"{STAND}/Druck"])
    assert list(current.index) == [f"{UNIT1}/Temperature", f"{unit2}/Phase", f"{STAND}/Druck"]
    assert isinstance(current[f"{UNIT1}/Temperature"], numpy.float32)
    assert isinstance(current[f"{unit2}/Phase"], str)
    # the stand records no end timestamps, so it has no current value
    assert numpy.isnan(current[f"{STAND}/Druck"])
    one_node = demo.current([f"{UNIT1}/Temperature", f"{UNIT1}/pH"])
    assert list(one_node.index) == ["Temperature", "pH"] and one_node.dtype == numpy.float32


def test_replicates_are_averaged_per_sample_where_configured(demo):
    tags = [f"{UNIT1}/Viable Cell Density", f"{UNIT1}/Glucose", f"{UNIT1}/Temperature"]
    replicates = demo.replicate(tags, "U1-B0001")
    assert list(replicates.columns) == ["Viable Cell Density", "Glucose", "Temperature"]
    assert (replicates.dtypes == numpy.float32).all()
    # the first sample's three replicates are 0.627, 0.61 and 0.645
    assert replicates["Viable Cell Density"][0] == pytest.approx((0.627 + 0.61 + 0.645) / 3, abs=1e-6)
    assert replicates["Viable Cell Density"].notna().sum() > 1
    # not a replicate tag: no values
    assert replicates["Temperature"].isna().all()


@pytest.mark.parametrize("call, function, reason", [
    (lambda c: c.batch(f"{UNIT1}/pH", "a\0b"), "tessel2_connectionReadBatchData", "zero character"),
    (lambda c: c.active_batches(UNIT1, "2024-03-02", "2024-03-01"), "tessel2_nodeGetActiveBatches",
     "end is earlier than start"),
    (lambda c: c.replicate([], "U1-B0001"), "tessel2_connectionReadDiscreteData", "no tags given"),
])
def test_refused_batch_arguments(demo, call, function, reason):
    with pytest.raises(vt.InvalidArgumentError, match=reason) as refused:
        call(demo)
    assert refused.value.function == function
