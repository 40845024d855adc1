"""Batch data of a Verdanta aggregation server in pandas, through the adapter
library (libverdanta_tessel) and nothing else.

    import verdanta_tessel as vt

    with vt.Connection("Demo") as demo:
        unit = "Imports:\\\\Kovane\\\\Unit1"
        frame = demo.history([f"{unit}/Temperature", f"{unit}/pH"],
                             "2024-03-01 08:00", "1min", 480)

Reads return DataFrames and Series: numbers as float32 (what the library
holds) with NaN for no value, texts as str, dates as Timestamps, grids and
batch times as timezone-aware Timestamps. Failures raise TesselError with
the library's status, the export's name and the cause from the connection's
log; an argument that the library refuses raises InvalidArgumentError, a
ValueError.
"""

from ._connection import BatchTimes, Connection, Node, Tag, UnknownNameError
from ._errors import InvalidArgumentError, NotSupportedError, TesselError, data_folder
from ._tessel import held_handles as _held_handles
from ._tessel import identity as _identity

__all__ = ["BatchTimes", "Connection", "InvalidArgumentError", "Node", "NotSupportedError", "Tag",
           "TesselError", "UnknownNameError", "data_folder", "library_identity"]


def library_identity():
    """The library's identity, such as "VerdantaTessel 0.1.0 (Dec 14 2026 10:14:50)"."""
    return _identity()
