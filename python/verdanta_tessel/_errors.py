"""The exceptions of the package, and the cause that the library logged."""

import os

# How much of the end of a log a failure reads to find its cause.
_LOG_TAIL_BYTES = 256 * 1024
_STATUS_NAMES = {1: "failed", 2: "invalid argument", 3: "not supported", 4: "buffer too small"}


class TesselError(Exception):
    """A library call did not succeed.

    status    the library's status code (1 failed, 2 invalid argument,
              3 not supported)
    function  the name of the export that answered it
    log_entry the latest Error entry that the connection's log gained during
              the call (None when it gained none), the cause of a failure
    log_file  the log that was read for it
    """

    def __init__(self, status, function, message, log_entry=None, log_file=None):
        self.status = status
        self.function = function
        self.log_entry = log_entry
        self.log_file = log_file
        text = f"{function}: {message} (status {status}: {_STATUS_NAMES.get(status, 'unknown')})"
        if log_entry:
            text += f"\ncause, from {log_file}:\n  {log_entry}"
        super().__init__(text)


class InvalidArgumentError(TesselError, ValueError):
    """An argument that the library refuses (status 2), with the reason."""


class NotSupportedError(TesselError):
    """An operation that the library does not support (status 3)."""


def data_folder():
    """The adapter's data folder: $PROGRAMDATA/Kovane/Tessel, else /var/lib/Kovane/Tessel."""
    base = os.environ.get("PROGRAMDATA") or "/var/lib"
    return os.path.join(base, "Kovane", "Tessel")


def connection_log_files(name):
    """The log of connection `name`, then where it goes when that cannot be written."""
    file_name = f"Verdanta_{name}TesselLog.log"
    fallback = os.path.join(os.environ.get("TMPDIR") or "/tmp", f"verdanta-tessel-{os.getuid()}")
    return [os.path.join(data_folder(), file_name), os.path.join(fallback, file_name)]


class LogMark:
    """Where the logs of a connection end before a call, so that a failure
    can name the Error entry that the call wrote."""

    def __init__(self, name):
        self._files = [(path, _size(path)) for path in connection_log_files(name)]

    def latest_error(self):
        """(entry, file) of the last Error or Critical entry written since the
        mark, or (None, None)."""
        for path, size_before in self._files:
            entry = _latest_error_after(path, size_before)
            if entry:
                return entry, path
        return None, None


def _size(path):
    try:
        return os.stat(path).st_size
    except OSError:
        return None


def _latest_error_after(path, size_before):
    try:
        with open(path, "rb") as log:
            size = os.fstat(log.fileno()).st_size
            # A log that shrank was rotated during the call: all of it is new.
            start = size_before if size_before is not None and size_before <= size else 0
            start = max(start, size - _LOG_TAIL_BYTES)
            log.seek(start)
            lines = log.read().decode("utf-8", "replace").splitlines()
    except OSError:
        return None
    for index in range(len(lines) - 1, -1, -1):
        header = lines[index]
        if header.startswith("[") and (header.endswith("] [Error]") or header.endswith("] [Critical]")):
            message = lines[index + 1] if index + 1 < len(lines) else ""
            return message.strip()
    return None
