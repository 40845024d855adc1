"""Times as the library takes them (whole seconds since 1970, 32 bits) and as
pandas shows them (a timezone-aware Timestamp)."""

import datetime
import math
import numbers
import os

import numpy
import pandas

_LAST_TIME = 2**31 - 1


def local_zone():
    """The zone that a naive time means: the process's local time, as the C
    library's mktime and localtime see it (TZ, else /etc/localtime)."""
    name = os.environ.get("TZ", "").lstrip(":")
    if not name:
        try:
            target = os.path.realpath("/etc/localtime")
            if "/zoneinfo/" in target:
                name = target.split("/zoneinfo/", 1)[1]
        except OSError:
            name = ""
    if name:
        try:
            import zoneinfo

            return zoneinfo.ZoneInfo(name)
        except Exception:  # a POSIX TZ rule such as "EST5EDT,M3.2.0,M11.1.0"
            pass
    from dateutil import tz

    return tz.tzlocal()


def to_seconds(value, what):
    """Seconds since 1970 of `value`: a datetime, pandas Timestamp, numpy
    datetime64, ISO 8601 text or a number of seconds. A naive time means
    local time. Fractions of a second are cut off."""
    if isinstance(value, bool) or value is None:
        raise TypeError(f"{what} must be a time, not {value!r}")
    if isinstance(value, numbers.Real) and not isinstance(value, numpy.datetime64):
        if not math.isfinite(value):
            raise ValueError(f"{what} {value!r} is not a time")
        seconds = math.floor(value)
    else:
        if isinstance(value, str):
            try:
                value = datetime.datetime.fromisoformat(value.strip())
            except ValueError:
                raise ValueError(f"{what} {value!r} is not an ISO 8601 time "
                                 f"(such as 2024-03-01 08:00 or 2024-03-01T07:00:00Z)") from None
        elif isinstance(value, numpy.datetime64):
            value = pandas.Timestamp(value)
        elif isinstance(value, datetime.date) and not isinstance(value, datetime.datetime):
            value = datetime.datetime(value.year, value.month, value.day)
        if not isinstance(value, datetime.datetime):
            raise TypeError(f"{what} must be a time, not {type(value).__name__}")
        if value is pandas.NaT:
            raise ValueError(f"{what} is NaT")
        if value.tzinfo is None:
            # mktime, as the library's own conversion of local times
            stamp = value.to_pydatetime() if isinstance(value, pandas.Timestamp) else value
            seconds = math.floor(stamp.timestamp())
        else:
            seconds = pandas.Timestamp(value).value // 1_000_000_000
    return seconds


def check_library_time(seconds, what):
    """The library takes times from 1970-01-01 00:00:00 UTC to 2038-01-19 03:14:07 UTC."""
    if seconds < 0:
        raise ValueError(f"{what} is before 1970-01-01 00:00:00 UTC, which the library refuses")
    if seconds > _LAST_TIME:
        raise ValueError(f"{what} is after 2038-01-19 03:14:07 UTC, beyond the library's 32-bit times")
    return seconds


def to_interval_seconds(value):
    """Whole seconds of an interval: a number, timedelta, pandas Timedelta or its text ("1s", "15min")."""
    if isinstance(value, bool) or value is None:
        raise TypeError(f"interval must be seconds or a timedelta, not {value!r}")
    if isinstance(value, numbers.Real):
        seconds = value
    else:
        try:
            seconds = pandas.Timedelta(value).total_seconds()
        except (ValueError, TypeError) as error:
            raise ValueError(f"interval {value!r} is not a time span: {error}") from None
    if seconds != int(seconds):
        raise ValueError(f"interval {value!r} is not a whole number of seconds, which the library's grid needs")
    seconds = int(seconds)
    if seconds < 0:
        raise ValueError(f"interval {value!r} is negative, which the library refuses")
    return seconds


def timestamps(seconds, zone):
    """A DatetimeIndex of the given seconds since 1970 in `zone`."""
    index = pandas.to_datetime(numpy.asarray(seconds, dtype="int64"), unit="s", utc=True)
    return index.tz_convert(zone)


def timestamp(seconds, zone):
    """One Timestamp in `zone`; NaT for the library's -1 (no time)."""
    if seconds < 0:
        return pandas.NaT
    return pandas.Timestamp(seconds, unit="s", tz="UTC").tz_convert(zone)
