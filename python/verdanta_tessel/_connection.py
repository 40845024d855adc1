"""Connections, nodes and tags, and the reads as pandas objects."""

import contextlib
import threading
import typing

import numpy
import pandas

from . import _frames, _times
from ._errors import InvalidArgumentError, LogMark, NotSupportedError, TesselError
from ._tessel import LibraryConnection, StatusError

# Cells that one window of a historical read holds in the library at a time
# (each some 40 bytes there, plus a vector per row): about 10 MB.
WINDOW_CELLS = 262_144


class UnknownNameError(KeyError):
    """A node or tag name that the connection does not have."""

    def __str__(self):
        return str(self.args[0])


class BatchTimes(typing.NamedTuple):
    """When a batch started and ended: NaT for an end while the batch runs,
    and for both when the node does not know the batch."""

    start: pandas.Timestamp
    end: pandas.Timestamp


class Tag:
    """A tag of a node. `path` is the probe's form, "NODE/TAG"."""

    __slots__ = ("node", "name", "_handle")

    def __init__(self, node, handle, name):
        self.node = node
        self.name = name
        self._handle = handle

    @property
    def path(self):
        return f"{self.node.name}/{self.name}"

    @property
    def connection(self):
        return self.node.connection

    def __repr__(self):
        return f"<Tag {self.path!r}>"


class Node:
    """A node of the browse tree: an AG path, or an aggregated batch node."""

    __slots__ = ("connection", "name", "_handle", "_tags", "__weakref__")

    def __init__(self, connection, handle, name):
        self.connection = connection
        self.name = name
        self._handle = handle
        self._tags = None

    @property
    def tags(self):
        """The node's tags, in the library's order."""
        if self._tags is None:
            listed = self.connection._call("tessel2_nodeGetNumTags", self.connection._library.tags, self._handle)
            self._tags = [Tag(self, handle, name) for handle, name in listed]
        return list(self._tags)

    def tag(self, name):
        """The tag of this node named `name`."""
        for tag in self.tags:
            if tag.name == name:
                return tag
        known = ", ".join(repr(tag.name) for tag in self.tags) or "none"
        raise UnknownNameError(f"node {self.name!r} has no tag {name!r}; its tags: {known}")

    def __repr__(self):
        return f"<Node {self.name!r}>"


class Connection:
    """An open connection of the adapter, by configuration name.

    Use it in a with-block, or call close(); a connection that is no longer
    referenced is closed too. Results carry times in `tz`: the local zone
    unless another is given (a name such as "Europe/Berlin" or a tzinfo).
    """

    def __init__(self, name, tz=None):
        if not isinstance(name, str):
            raise TypeError(f"the connection name must be a str, not {type(name).__name__}")
        if "\0" in name:
            # the library would read the name only up to the zero
            raise InvalidArgumentError(2, "tessel2_connectionOpen", "a connection name cannot hold a zero character")
        self.name = name
        self.tz = _times.local_zone() if tz is None else tz
        self._nodes = None
        self._nodes_lock = threading.Lock()
        mark = LogMark(name)
        try:
            self._library = LibraryConnection(name)
        except StatusError as error:
            status, function = error.args
            raise _error(status, function, mark, _open_reason(status, name)) from None

    # -- lifetime ---------------------------------------------------------

    def close(self):
        """Closes the connection; its nodes and tags can no longer be read. A
        read running on another thread finishes first."""
        self._library.close()

    @property
    def closed(self):
        return self._library.closed

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        self.close()

    def __repr__(self):
        state = "closed" if self.closed else "open"
        return f"<Connection {self.name!r} ({state})>"

    # -- browsing ---------------------------------------------------------

    @property
    def nodes(self):
        """The connection's nodes, in the library's order."""
        with self._nodes_lock:
            if self._nodes is None:
                listed = self._call("tessel2_connectionGetNumNodes", self._library.nodes)
                self._nodes = [Node(self, handle, name) for handle, name in listed]
            return list(self._nodes)

    def node(self, name):
        """The node named `name` (an AG path such as "Imports:\\\\Kovane\\\\Unit1")."""
        if isinstance(name, Node):
            self._check_own(name.connection, name)
            return name
        for node in self.nodes:
            if node.name == name:
                return node
        known = ", ".join(repr(node.name) for node in self.nodes) or "none"
        raise UnknownNameError(f"connection {self.name!r} has no node {name!r}; its nodes: {known}")

    def tag(self, given):
        """A tag given as a Tag of this connection or as text "NODE/TAG",
        split at the first '/'."""
        if isinstance(given, Tag):
            self._check_own(given.connection, given)
            return given
        if not isinstance(given, str):
            raise TypeError(f"a tag is a Tag or a text 'NODE/TAG', not {type(given).__name__}")
        node, slash, name = given.partition("/")
        if not slash or not node or not name:
            raise ValueError(f"tag {given!r} needs a node before the first '/' and a tag name after it")
        return self.node(node).tag(name)

    def tags(self, wanted):
        """Tags given as one tag or a list of them; see tag()."""
        if isinstance(wanted, (str, Tag)):
            wanted = [wanted]
        tags = [self.tag(given) for given in wanted]
        if not tags:
            raise ValueError("no tags given; the library reads at least one")
        seen = set()
        for tag in tags:
            if id(tag) in seen:
                raise ValueError(f"tag {tag.path!r} is given twice")
            seen.add(id(tag))
        return tags

    # -- reads ------------------------------------------------------------

    def current_time(self):
        """The connection's current time."""
        seconds = self._call("tessel2_connectionGetCurrentTime", self._library.current_time)
        return _times.timestamp(seconds, self.tz)

    def history(self, tags, start, interval, points, window=None):
        """The tags on the time grid start, start + interval, ... (`points`
        times): each cell the last value at or before its grid time.

        Returns a DataFrame indexed by the grid (timezone-aware), one column
        per tag: numbers as float32 with NaN for no value, texts as str,
        dates as Timestamps (the server's wall-clock time as stored). The
        library reads `window` rows at a time (by default some 260,000 cells),
        so a long request needs memory only for its result.
        """
        with _arguments_of("tessel2_connectionReadHistoricalDataEx"):
            tags = self.tags(tags)
            first = _times.check_library_time(_times.to_seconds(start, "start"), "start")
            step = _times.to_interval_seconds(interval)
            points = _count(points, "points")
            last = first + (points - 1) * step
            _times.check_library_time(last, f"the last grid time ({points} points from start)")
            window = max(1, WINDOW_CELLS // len(tags)) if window is None else _count(window, "window")
        window = min(window, 2**32 - 1)
        columns = self._call("tessel2_connectionReadHistoricalDataEx", self._library.read_history,
                             _handles(tags), first, step, points, window)
        seconds = first + numpy.arange(points, dtype=numpy.int64) * step
        index = _times.timestamps(seconds, self.tz).rename("time")
        return _frames.frame(columns, _labels(tags), index)

    def current(self, tags):
        """The tags' current values, as a Series indexed by tag."""
        with _arguments_of("tessel2_connectionReadCurrentData"):
            tags = self.tags(tags)
        columns = self._call("tessel2_connectionReadCurrentData", self._library.read_current, _handles(tags))
        return _frames.row_series(columns, _labels(tags), "current")

    def batch(self, tags, batch):
        """The tags' values in batch `batch`, as a Series indexed by tag (NaN
        or None where the batch has none)."""
        with _arguments_of("tessel2_connectionReadBatchData"):
            tags = self.tags(tags)
            batch = _batch_name(batch)
        columns = self._call("tessel2_connectionReadBatchData", self._library.read_batch, _handles(tags), batch)
        return _frames.row_series(columns, _labels(tags), batch)

    def replicate(self, tags, batch):
        """The replicate values of the tags in batch `batch`: a DataFrame with
        one float32 column per tag and one row per replicate (or per
        replicate group, where the configuration averages the tag by one);
        NaN below the end of a shorter column. A missing value reads as 0
        and a tag that is no replicate tag has no values, as in the library."""
        with _arguments_of("tessel2_connectionReadDiscreteData"):
            tags = self.tags(tags)
            batch = _batch_name(batch)
        columns = self._call("tessel2_connectionReadDiscreteData", self._library.read_replicates,
                             _handles(tags), batch)
        return _frames.padded_frame(columns, _labels(tags))

    def batch_times(self, node, batch):
        """BatchTimes(start, end) of batch `batch` on `node`."""
        with _arguments_of("tessel2_nodeGetBatchTimes"):
            node = self.node(node)
            batch = _batch_name(batch)
        start, end = self._call("tessel2_nodeGetBatchTimes", self._library.batch_times, node._handle, batch)
        return BatchTimes(_times.timestamp(start, self.tz), _times.timestamp(end, self.tz))

    def active_batches(self, node, start, end):
        """The batches of `node` active between `start` and `end`: a DataFrame
        with columns batch, start and end (NaT while a batch runs)."""
        with _arguments_of("tessel2_nodeGetActiveBatches"):
            node = self.node(node)
            first = _times.check_library_time(_times.to_seconds(start, "start"), "start")
            last = _times.check_library_time(_times.to_seconds(end, "end"), "end")
            if last < first:
                raise ValueError("end is earlier than start")
        listed = self._call("tessel2_nodeGetActiveBatches", self._library.active_batches, node._handle, first, last)
        starts = [item[1] for item in listed]
        ends = [item[2] for item in listed]
        return pandas.DataFrame({
            "batch": pandas.Series([item[0] for item in listed], dtype=object),
            "start": _times.timestamps(starts, self.tz),
            "end": _times.timestamps([max(value, 0) for value in ends], self.tz).where(
                numpy.asarray(ends, dtype=numpy.int64) >= 0),
        })

    # -- plumbing ---------------------------------------------------------

    def _check_own(self, owner, item):
        if owner is not self:
            raise ValueError(f"{item!r} belongs to connection {owner.name!r} "
                             f"(another Connection object); read it through that one")

    def _call(self, function, method, *arguments):
        mark = LogMark(self.name)
        try:
            return method(*arguments)
        except StatusError as error:
            status, failed = error.args
            reason = self._refusal_reason() if status == 2 else None
            raise _error(status, failed or function, mark, reason) from None

    def _refusal_reason(self):
        if self.closed:
            return "the connection is closed"
        return "the library refused an argument"


@contextlib.contextmanager
def _arguments_of(function):
    """An argument that `function` would refuse raises InvalidArgumentError
    with the reason, before the library is called."""
    try:
        yield
    except (InvalidArgumentError, UnknownNameError):
        raise
    except ValueError as error:
        raise InvalidArgumentError(2, function, str(error)) from None


def _handles(tags):
    return [tag._handle for tag in tags]


def _labels(tags):
    """Tag names when all tags are of one node, else "NODE/TAG", as the probe labels them."""
    if len({id(tag.node) for tag in tags}) == 1:
        return [tag.name for tag in tags]
    return [tag.path for tag in tags]


def _count(value, what):
    if isinstance(value, bool) or not isinstance(value, (int, numpy.integer)):
        raise TypeError(f"{what} must be a whole number, not {value!r}")
    if value < 1:
        raise ValueError(f"{what} must be at least 1, not {value}")
    return int(value)


def _batch_name(batch):
    if not isinstance(batch, str):
        raise TypeError(f"a batch is named by a str, not {type(batch).__name__}")
    if "\0" in batch:
        raise ValueError("a batch name cannot hold a zero character")
    return batch


def _open_reason(status, name):
    if status == 2:
        return (f"the name {name!r} cannot name a configuration file (a path separator, a control "
                f"character, one of : * ? \" < > |, a trailing dot or blank, a device name, or too long)")
    return f"connection {name!r} could not be opened"


def _error(status, function, mark, reason=None):
    entry, log_file = mark.latest_error() if status == 1 else (None, None)
    if status == 2:
        return InvalidArgumentError(status, function, reason or "an argument was refused")
    if status == 3:
        return NotSupportedError(status, function, "not supported")
    message = reason or "the operation failed"
    if entry is None:
        message += "; the connection's log names no cause"
    return TesselError(status, function, message, entry, log_file)
