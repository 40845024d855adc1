"""pandas objects from the columns that the extension returns: each column is
("float", float32 array), ("date", int64 nanoseconds of naive wall-clock
times) or ("object", list of numpy.float32, str and None)."""

import numpy
import pandas


def column_values(column):
    """The column as an array or list that pandas takes without a copy per cell."""
    kind, values = column
    if kind == "date":
        return values.view("datetime64[ns]")
    return values


def cell_value(column):
    """The one cell of a one-row column, typed as in a column: numpy.float32
    (NaN when empty) for a number, str for a text, Timestamp for a date."""
    kind, values = column
    if kind == "float":
        return values[0]
    if kind == "date":
        return pandas.Timestamp(values.view("datetime64[ns]")[0])
    return values[0]


def frame(columns, labels, index):
    """A DataFrame with one column per tag; labels may repeat."""
    result = pandas.DataFrame({position: column_values(column) for position, column in enumerate(columns)},
                              index=index, copy=False)
    result.columns = pandas.Index(labels, dtype=object, name="tag")
    return result


def row_series(columns, labels, name):
    """A Series with one cell per tag: float32 when every tag gave a number
    or nothing, otherwise object."""
    values = [cell_value(column) for column in columns]
    if all(kind == "float" for kind, _ in columns):
        data = numpy.array(values, dtype=numpy.float32)
    else:
        data = numpy.empty(len(values), dtype=object)
        data[:] = values
    return pandas.Series(data, index=pandas.Index(labels, dtype=object, name="tag"), name=name)


def padded_frame(columns, labels):
    """A DataFrame of columns of different lengths, NaN after the end of the
    shorter ones, indexed 0, 1, ... (the replicate number)."""
    length = max((len(values) for _, values in columns), default=0)
    padded = {}
    for position, (kind, values) in enumerate(columns):
        if kind == "float":
            cells = numpy.full(length, numpy.nan, dtype=numpy.float32)
            cells[: len(values)] = values
        else:
            cells = numpy.empty(length, dtype=object)
            cells[: len(values)] = list(column_values((kind, values)))
        padded[position] = cells
    result = pandas.DataFrame(padded, index=pandas.RangeIndex(length, name="replicate"))
    result.columns = pandas.Index(labels, dtype=object, name="tag")
    return result
