"""Historical reads as DataFrames: the grid, the cell types, the windows."""

import datetime
import zoneinfo

import numpy
import pandas
import pytest

import verdanta_tessel as vt
from conftest import CONNECTION, STAND, UNIT1

BERLIN = zoneinfo.ZoneInfo("Europe/Berlin")
NAN = numpy.nan


def test_a_grid_across_the_spring_change_holds_each_value_until_the_next(demo):
    frame = demo.history(demo.node(STAND).tags, "2024-03-31 00:45", "15min", 12)

    # 02:00 does not exist on that day: the grid's sixth point, an hour after
    # the fifth in UTC, is 03:00 summer time.
    expected_index = pandas.to_datetime(
        ["2024-03-31 00:45+01:00", "2024-03-31 01:00+01:00", "2024-03-31 01:15+01:00", "2024-03-31 01:30+01:00",
         "2024-03-31 01:45+01:00", "2024-03-31 03:00+02:00", "2024-03-31 03:15+02:00", "2024-03-31 03:30+02:00",
         "2024-03-31 03:45+02:00", "2024-03-31 04:00+02:00", "2024-03-31 04:15+02:00", "2024-03-31 04:30+02:00"],
        utc=True).tz_convert(BERLIN)
    pandas.testing.assert_index_equal(frame.index, expected_index.rename("time"))
    assert str(frame.index.tz) == "Europe/Berlin"

    expected = pandas.DataFrame({
        "Temperatur °C": numpy.array([NAN, 36.95, 36.95, 37.25, 37.25, 37.25] + [38.5] * 6, dtype=numpy.float32),
        "Phase": [None] + ["Aufheizen"] * 5 + ["Prüfen ✓"] * 6,
        "Druck": numpy.array([1.5] * 4 + [2.75] * 8, dtype=numpy.float32),
    }, index=frame.index)
    expected.columns.name = "tag"
    pandas.testing.assert_frame_equal(frame, expected)
    # the cell is the library's float32, not a widened double
    assert frame["Temperatur °C"].iloc[1] == numpy.float32(36.95)
    assert repr(frame["Temperatur °C"].iloc[1]) == "36.95"


@pytest.mark.parametrize("start", [
    "2024-03-31 00:45",                                       # naive ISO text: local time
    "2024-03-30T23:45:00Z",
    datetime.datetime(2024, 3, 31, 0, 45),                    # naive: local time
    datetime.datetime(2024, 3, 31, 0, 45, 59, 999999),         # fractions are cut off... of the second 0:45:59
    datetime.datetime(2024, 3, 30, 23, 45, tzinfo=datetime.timezone.utc),
    pandas.Timestamp("2024-03-31 00:45", tz="Europe/Berlin"),
    pandas.Timestamp("2024-03-31 00:45"),
    numpy.datetime64("2024-03-31T00:45:00"),                  # naive too
    1711842300,
    1711842300.9,
])
def test_every_form_of_time_names_the_same_instant(demo, start):
    frame = demo.history(f"{STAND}/Druck", start, 60, 1)
    expected = 1711842300 + (59 if isinstance(start, datetime.datetime) and start.second == 59 else 0)
    assert frame.index[0] == pandas.Timestamp(expected, unit="s", tz="UTC")


def test_results_are_in_the_zone_the_connection_names(site):
    with vt.Connection(CONNECTION, tz="America/New_York") as connection:
        frame = connection.history(f"{STAND}/Druck", 1711842300, "1h", 2)
        assert str(frame.index.tz) == "America/New_York"
        assert frame.index[0] == pandas.Timestamp("2024-03-30 19:45", tz="America/New_York")


def test_a_long_read_window_by_window_equals_one_read(demo):
    tags = demo.node(UNIT1).tags
    whole = demo.history(tags, "2024-03-01 06:00", "1min", 1440, window=10_000)
    for window in (1, 7, 500):
        pandas.testing.assert_frame_equal(demo.history(tags, "2024-03-01 06:00", "1min", 1440, window=window), whole)
    kinds = whole.dtypes.astype(str).to_dict()
    assert kinds["Temperature"] == "float32" and kinds["Phase"] == "object"
    # the library's date texts arrive as (naive, server wall-clock) timestamps
    assert kinds["Batch Start"] == "datetime64[ns]"
    assert whole["Phase"].map(type).eq(str).all()


@pytest.mark.parametrize("arguments, reason", [
    (("2024-03-01", 60, 0), "points must be at least 1"),
    (("2024-03-01", -60, 5), "interval -60 is negative"),
    (("2024-03-01", 1.5, 5), "not a whole number of seconds"),
    (("1969-12-31 23:00Z", 60, 5), "start is before 1970"),
    (("2038-01-19 03:00Z", 60, 30), "last grid time (30 points from start) is after 2038-01-19 03:14:07 UTC"),
    (("31.03.2024", 60, 5), "start '31.03.2024' is not an ISO 8601 time"),
    ((float("inf"), 60, 5), "start inf is not a time"),
])
def test_refused_arguments_are_value_errors_with_the_reason(demo, arguments, reason):
    with pytest.raises(ValueError) as refused:
        demo.history(f"{STAND}/Druck", *arguments)
    assert isinstance(refused.value, vt.InvalidArgumentError)
    assert refused.value.status == 2
    assert refused.value.function == "tessel2_connectionReadHistoricalDataEx"
    assert reason in str(refused.value)


def test_no_tags_is_refused(demo):
    with pytest.raises(vt.InvalidArgumentError, match="no tags given"):
        demo.history([], "2024-03-01", 60, 5)
