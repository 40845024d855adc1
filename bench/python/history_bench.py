#!/usr/bin/python3
"""Speed of the Python package verdanta_tessel against a plain C host of the
library and against what a script writer does without it (pyodbc + pandas).

One data source of the emulator (SQLite, or PostgreSQL with --postgres): one
AG path with 20 double tags in one offset group, one-second data for a day
with a few outages (no rows) and a few empty values. For each size (an hour, six hours, a day of one-second
grid points from local midnight), alternating, N times:

  (a) the C host (python_history_host): one tessel2_connectionReadHistoricalDataEx
      call, every cell out through the exports into a float array;
  (b) verdanta_tessel.Connection.history into a DataFrame;
  (c) pyodbc: the prior row at or before start per tag and the rows of the
      range, into a DataFrame, laid on the same grid with pivot + reindex
      (last row at or before each grid time) as float32;
  (d) as (c), but with the two statements the library sends (one row per
      time, a column per tag through the server's N_PARAM);
  (e) the library's statements through bare ODBC (python_bare_statements):
      what the server and the driver cost before any reader works;
  (f) the statements of (c) through bare ODBC.

(b), (c) and (d) must equal (a) cell for cell (float32, NaN where empty); a
difference stops the run. Open and close of the connections are not timed.
Run with /usr/bin/python3 (Debian's pandas, numpy and pyodbc).
"""

import argparse
import contextlib
import datetime
import importlib
import json
import os
import pathlib
import re
import statistics
import subprocess
import sys
import tempfile
import time
import warnings

HERE = pathlib.Path(__file__).resolve().parent
SOURCE_ROOT = HERE.parent.parent

AG_PATH = r"Imports:\Kovane\Bench"
OFFSET_GROUP = "Fast"
# Connection (configuration) and data source names per back end.
NAMES_OF_BACKEND = {"sqlite": ("PythonBench", "VerdantaPythonBench"),
                    "postgres": ("PythonBenchPostgres", "VerdantaPythonBenchPostgres")}
# Seconds of data before the start and after a day's grid, so that the prior
# row and the range's end both meet real rows.
MARGIN = 600
# No row for any tag in these stretches (seconds from the start, end excluded).
OUTAGES = [(1800, 1830), (20000, 20120), (50000, 50600), (70000, 70030)]
# Empty values besides a scattered few: (tag index, first second, end).
EMPTY_STRETCHES = [(12, 900, 960), (5, 30000, 30300)]
DATASET_VERSION = 3  # 3: databases with the index IX_C_KEY


def parse_arguments():
    parser = argparse.ArgumentParser(
        description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter,
        epilog="Example: /usr/bin/python3 bench/python/history_bench.py --build build --folder /tmp/pybench")
    parser.add_argument("--build", type=pathlib.Path, default=SOURCE_ROOT / "build",
                        help="the build folder (default: build in this checkout)")
    parser.add_argument("--folder", type=pathlib.Path,
                        default=pathlib.Path(tempfile.gettempdir()) / "verdanta-python-bench",
                        help="where the dataset, the ODBC files and the configuration live; a dataset there is "
                             "reused when it was made with the same settings (default: %(default)s)")
    parser.add_argument("--repetitions", type=int, default=5, help="runs of each reader per size (default: 5)")
    parser.add_argument("--sizes", default="3600,21600,86400",
                        help="grid points (seconds from midnight) of each size, comma-separated "
                             "(default: %(default)s; at most 86400)")
    parser.add_argument("--tags", type=int, default=20, help="tags of the AG path (default: 20)")
    parser.add_argument("--day", default="2026-06-10",
                        help="the local day of the data, one without a daylight-saving change (default: %(default)s)")
    parser.add_argument("--tz", default="Europe/Berlin", help="the time zone of the run (default: %(default)s)")
    parser.add_argument("--whole-read", action="store_true",
                        help="also time (b) with the whole request in one library call (window = points)")
    parser.add_argument("--postgres", type=pathlib.Path, metavar="CLUSTER_FOLDER",
                        help="read from a throwaway PostgreSQL cluster (scripts/postgres) made in this new folder "
                             "through the forwarding driver, instead of the emulator's SQLite file; the dataset "
                             "is copied there, and the cluster and folder are removed at the end")
    parser.add_argument("--no-rss", action="store_true", help="skip the peak memory runs")
    parser.add_argument("--rss-child", nargs=3, metavar=("READER", "POINTS", "JSON"), help=argparse.SUPPRESS)
    arguments = parser.parse_args()
    arguments.sizes = [int(size) for size in arguments.sizes.split(",")]
    if any(size < 1 or size > 86400 for size in arguments.sizes):
        parser.error("every size is 1 to 86400 points")
    if arguments.repetitions < 1 or arguments.tags < 1:
        parser.error("--repetitions and --tags are at least 1")
    return arguments


def sql_text(text):
    """A quoted SQL literal, single quotes doubled."""
    return "'" + text.replace("'", "''") + "'"


def tag_names(count):
    return [f"T{index:02d}" for index in range(count)]


class Setup:
    """The paths and settings of a run, and the environment every reader gets."""

    def __init__(self, arguments):
        self.build = arguments.build.resolve()
        self.folder = arguments.folder.resolve()
        self.tags = tag_names(arguments.tags)
        self.tz = arguments.tz
        self.backend = "postgres" if arguments.postgres else "sqlite"
        self.connection, self.dsn = NAMES_OF_BACKEND[self.backend]
        self.postgres_folder = arguments.postgres.resolve() if arguments.postgres else None
        self.forward_driver = self.build / "emulator" / "libverdanta_forward.so"
        self.day = arguments.day
        self.database = self.folder / "bench.db"
        self.program_data = self.folder / "programdata"
        self.host = self.build / "bench" / "python" / "python_history_host"
        self.bare = self.build / "bench" / "python" / "python_bare_statements"
        self.driver = self.build / "emulator" / "libverdanta_emulator.so"
        self.loader = self.build / "emulator" / "verdanta-emulator-load"
        self.probe = self.build / "bin" / "tessel-probe"
        self.package = self.build / "python"
        os.environ["TZ"] = self.tz
        time.tzset()
        midnight = datetime.datetime.strptime(self.day, "%Y-%m-%d")
        self.start = int(time.mktime(midnight.timetuple()))
        self.start_local = midnight
        offsets = {time.localtime(self.start + second).tm_gmtoff for second in (-MARGIN, 43200, 86400 + MARGIN)}
        if len(offsets) != 1:
            raise SystemExit(f"{self.day} has a daylight-saving change in {self.tz}; pick another --day")
        os.environ["ODBCSYSINI"] = str(self.folder)
        os.environ["ODBCINI"] = str(self.folder / "odbc.ini")
        os.environ["PROGRAMDATA"] = str(self.program_data)
        needed_files = [self.host, self.bare, self.driver]
        if self.backend == "postgres":
            needed_files.append(self.forward_driver)
        for needed in (*needed_files, self.loader, self.probe, self.package / "verdanta_tessel"):
            if not needed.exists():
                raise SystemExit(f"{needed} is missing: build the targets python_history_host "
                                 f"python_bare_statements verdanta_emulator verdanta_forward verdanta-emulator-load "
                                 f"tessel-probe verdanta_tessel_python in {self.build}")

    def description(self):
        return {"version": DATASET_VERSION, "tags": self.tags, "day": self.day, "tz": self.tz, "path": AG_PATH,
                "outages": OUTAGES, "empty": EMPTY_STRETCHES, "margin": MARGIN}


def dataset_sql(setup):
    path = sql_text(AG_PATH)
    count = len(setup.tags)
    first, last = -MARGIN, 86400 + MARGIN
    outside_outages = " AND ".join(f"NOT (i >= {low} AND i < {high})" for low, high in OUTAGES)
    empty = "".join(f"\n            WHEN j = {tag} AND i >= {low} AND i < {high} THEN NULL"
                    for tag, low, high in EMPTY_STRETCHES)
    return f"""PRAGMA cache_size=-262144;
INSERT INTO AG_MANIFEST (AG_PATH) VALUES ({path});
WITH RECURSIVE p(j) AS (SELECT 0 UNION ALL SELECT j + 1 FROM p WHERE j < {count - 1})
INSERT INTO AG_PARAMETER_PROPERTIES (AG_PATH, PARAMETER, DATA_TYPE, PARAMETER_TYPE, OFFSET_GROUP)
SELECT {path}, printf('T%02d', j), 'double', 'C', {sql_text(OFFSET_GROUP)} FROM p;
WITH RECURSIVE p(j) AS (SELECT 0 UNION ALL SELECT j + 1 FROM p WHERE j < {count - 1}),
               s(i) AS (SELECT {first} UNION ALL SELECT i + 1 FROM s WHERE i < {last - 1})
INSERT INTO AG_C_DATA (AG_PATH, PARAMETER, TIME, NUMBER_VALUE)
SELECT {path}, printf('T%02d', j), datetime({setup.start} + i, 'unixepoch', 'localtime'),
       CASE WHEN (i + 37 * j) % 7919 = 0 THEN NULL{empty}
            ELSE 10 * j + ((i / 7 + 1) * (2 * j + 3) % 2000) / 100.0 END
FROM p CROSS JOIN s WHERE {outside_outages};
"""


def make_dataset(setup):
    """The database and its DSN and connection; the database is kept when it
    was made with the same settings."""
    setup.folder.mkdir(parents=True, exist_ok=True)
    marker = setup.folder / "dataset.json"
    wanted = setup.description()
    # Compared through JSON, where the tuples of the description are lists.
    if setup.database.exists() and marker.exists() and json.loads(marker.read_text()) == json.loads(
            json.dumps(wanted)):
        print(f"dataset: reusing {setup.database}")
    else:
        for stale in (setup.database, marker):
            if stale.exists():
                stale.unlink()
        script = setup.folder / "bench.sql"
        script.write_text(dataset_sql(setup), encoding="utf-8")
        began = time.monotonic()
        subprocess.run([str(setup.loader), str(setup.database), str(script)], check=True)
        marker.write_text(json.dumps(wanted))
        print(f"dataset: made {setup.database} in {time.monotonic() - began:.1f} s")
    print(f"dataset: {setup.database.stat().st_size / 1e6:.0f} MB, {len(setup.tags)} tags, one AG path")
    subprocess.run([str(SOURCE_ROOT / "scripts" / "register-emulator-dsn"), str(setup.folder), str(setup.database),
                    "--dsn", NAMES_OF_BACKEND["sqlite"][1], "--driver", str(setup.driver)], check=True,
                   stdout=subprocess.DEVNULL)
    if setup.backend == "postgres":
        add_postgres_source(setup)
    subprocess.run([str(setup.probe), "configure", setup.connection, "--dsn", setup.dsn, "--no-check"], check=True,
                   stdout=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
    configuration = setup.program_data / "Kovane" / "Tessel" / f"Verdanta_{setup.connection}Configuration.xml"
    text = configuration.read_text(encoding="utf-8")
    quiet, replaced = re.subn(r'(<setting key="LogLevel" value=")\d+(" />)', r"\g<1>1\g<2>", text)
    if replaced != 1:
        raise SystemExit(f"no LogLevel setting in {configuration}")
    configuration.write_text(quiet, encoding="utf-8")


def add_postgres_source(setup):
    """Starts the cluster, copies the dataset into it and adds its data source
    (the forwarding driver) to odbc.ini."""
    script = str(SOURCE_ROOT / "scripts" / "postgres")
    started = subprocess.run([script, "start", str(setup.postgres_folder), str(setup.forward_driver)], check=True,
                             capture_output=True, text=True)
    lines = [line for line in started.stdout.splitlines()[1:] if "=" in line]
    options = dict(part.split("=", 1) for part in dict(line.split("=", 1) for line in lines)["BackendOptions"]
                   .split(";"))
    began = time.monotonic()
    subprocess.run([str(setup.loader), str(setup.database), "--postgres",
                    f"host={options['Servername']} port={options['Port']} dbname={options['Database']}"], check=True)
    print(f"dataset: copied into PostgreSQL in {time.monotonic() - began:.1f} s ({setup.postgres_folder})")
    with open(setup.folder / "odbc.ini", "a", encoding="utf-8") as odbc_ini:
        odbc_ini.write(f"\n[{setup.dsn}]\n" + "\n".join(lines) + "\n")


def stop_postgres(setup):
    subprocess.run([str(SOURCE_ROOT / "scripts" / "postgres"), "stop", str(setup.postgres_folder)], check=False)


# -- the readers -----------------------------------------------------


def read_host(setup, points, cells_file):
    """(a): seconds, peak RSS in MB, and the cells as float32 (points x tags)."""
    import numpy

    command = [str(setup.host), setup.connection, str(setup.start), "1", str(points), "--cells", str(cells_file)]
    for tag in setup.tags:
        command += ["--tag", f"{AG_PATH}/{tag}"]
    finished = subprocess.run(command, check=True, capture_output=True, text=True)
    report = dict(line.split(" ", 1) for line in finished.stdout.splitlines())
    cells = numpy.fromfile(cells_file, dtype=numpy.float32).reshape(points, len(setup.tags))
    return float(report["seconds"]), float(report["peak_rss_mb"]), cells


def read_package(setup, points, window=None):
    """(b): seconds and the DataFrame. The connection's open and close are not timed."""
    import verdanta_tessel

    with verdanta_tessel.Connection(setup.connection) as connection:
        tags = [f"{AG_PATH}/{tag}" for tag in setup.tags]
        began = time.perf_counter()
        frame = connection.history(tags, setup.start, 1, points, window=window)
        seconds = time.perf_counter() - began
    return seconds, frame


def tall_statements(setup, points):
    """What a script writer sends: per tag the row at or before the start,
    and the rows of all tags in the range, one row per tag and time."""
    start_text = sql_text(setup.start_local.strftime("%Y-%m-%d %H:%M:%S"))
    end_text = sql_text((setup.start_local + datetime.timedelta(seconds=points)).strftime("%Y-%m-%d %H:%M:%S"))
    path = sql_text(AG_PATH)
    priors = [f"SELECT TOP 1 TIME, NUMBER_VALUE FROM AG_C_DATA WHERE AG_PATH={path} AND PARAMETER={sql_text(tag)} "
              f"AND TIME<={start_text} ORDER BY TIME DESC" for tag in setup.tags]
    listed = ",".join(sql_text(tag) for tag in setup.tags)
    return priors, (f"SELECT PARAMETER, TIME, NUMBER_VALUE FROM AG_C_DATA WHERE AG_PATH={path} AND "
                    f"PARAMETER IN ({listed}) AND TIME>{start_text} AND TIME<={end_text}")


def read_pyodbc(setup, points):
    """(c): seconds and the DataFrame, as a script writer would make it."""
    import numpy
    import pandas
    import pyodbc

    connection = pyodbc.connect(f"DSN={setup.dsn}", autocommit=True)
    try:
        began = time.perf_counter()
        prior_statements, range_statement = tall_statements(setup, points)
        prior = []
        # The cursor is closed before the connection: the forwarding driver
        # to PostgreSQL crashes on a disconnect with a statement still open.
        with contextlib.closing(connection.cursor()) as cursor:
            for tag, statement in zip(setup.tags, prior_statements):
                row = cursor.execute(statement).fetchone()
                if row is not None:
                    prior.append((tag, row[0], row[1]))
        with warnings.catch_warnings():
            warnings.simplefilter("ignore", UserWarning)  # pandas prefers SQLAlchemy connections
            rows = pandas.read_sql(range_statement, connection)
        rows.columns = ["PARAMETER", "TIME", "NUMBER_VALUE"]  # labels differ in case between servers
        rows = pandas.concat([pandas.DataFrame(prior, columns=rows.columns), rows], ignore_index=True)
        rows["NUMBER_VALUE"] = rows["NUMBER_VALUE"].astype(numpy.float64)
        wide = rows.pivot(index="TIME", columns="PARAMETER", values="NUMBER_VALUE").sort_index()
        grid = pandas.date_range(setup.start_local, periods=points, freq="s")
        frame = wide.reindex(index=grid, columns=setup.tags, method="ffill").astype(numpy.float32)
        frame.index = grid.tz_localize(setup.tz)
        seconds = time.perf_counter() - began
    finally:
        connection.close()
    return seconds, frame


def library_statements(setup, points):
    """The prior and range statements that the library sends for the request
    (the rows of the offset group's last tag, a column per tag through N_PARAM)."""
    start_text = sql_text(setup.start_local.strftime("%Y-%m-%d %H:%M:%S"))
    end_text = sql_text((setup.start_local + datetime.timedelta(seconds=points)).strftime("%Y-%m-%d %H:%M:%S"))
    columns = "".join(f",N_PARAM({sql_text(tag)})" for tag in setup.tags)
    tail = f"{columns} FROM AG_C_DATA WHERE AG_PATH={sql_text(AG_PATH)} AND PARAMETER={sql_text(setup.tags[-1])}"
    return (f"SELECT TOP 1 TIME{tail} AND TIME<={start_text} ORDER BY TIME DESC;",
            f"SELECT TIME{tail} AND TIME<={end_text} AND TIME>{start_text} ORDER BY TIME ASC;")


def read_bare(setup, statements, statements_file):
    """(e), (f): seconds of the statements through bare ODBC, nothing else."""
    statements_file.write_text("\n".join(statements) + "\n", encoding="utf-8")
    finished = subprocess.run([str(setup.bare), setup.dsn, str(statements_file)], check=True, capture_output=True,
                              text=True)
    report = dict(line.split(" ", 1) for line in finished.stdout.splitlines())
    return float(report["seconds"])


def read_pyodbc_library_sql(setup, points):
    """(d): as (c), but with the two statements that the library itself sends
    for the request (one row per time, a column per tag through N_PARAM)."""
    import numpy
    import pandas
    import pyodbc

    connection = pyodbc.connect(f"DSN={setup.dsn}", autocommit=True)
    try:
        began = time.perf_counter()
        prior_statement, range_statement = library_statements(setup, points)
        with warnings.catch_warnings():
            warnings.simplefilter("ignore", UserWarning)  # pandas prefers SQLAlchemy connections
            prior = pandas.read_sql(prior_statement, connection)
            rows = pandas.read_sql(range_statement, connection)
        for part in (prior, rows):
            part.columns = ["TIME"] + setup.tags  # labels of expressions differ between servers
        wide = pandas.concat([prior, rows], ignore_index=True)
        wide = wide.set_index("TIME").astype(numpy.float64)
        grid = pandas.date_range(setup.start_local, periods=points, freq="s")
        frame = wide.reindex(index=grid, method="ffill").astype(numpy.float32)
        frame.index = grid.tz_localize(setup.tz)
        seconds = time.perf_counter() - began
    finally:
        connection.close()
    return seconds, frame


# -- checks and the report -------------------------------------------------


def check_equal(setup, name, points, frame, expected):
    """Stops the run when the frame's cells, index or columns differ from the C host's."""
    import numpy
    import pandas

    grid = pandas.date_range(pandas.Timestamp(setup.start, unit="s", tz="UTC"), periods=points, freq="s")
    problems = []
    if frame.shape != expected.shape:
        problems.append(f"shape {frame.shape}, expected {expected.shape}")
    elif (getattr(frame.index, "tz", None) is None or str(frame.index.tz) != setup.tz
          or not numpy.array_equal(frame.index.asi8, grid.asi8)):
        problems.append(f"index {frame.index[:2]} ... is not the grid {grid.tz_convert(setup.tz)[:2]} ...")
    elif [str(label).rsplit("/", 1)[-1] for label in frame.columns] != setup.tags:
        problems.append(f"columns {list(frame.columns)}")
    else:
        cells = frame.to_numpy(dtype=numpy.float32)
        same = (cells == expected) | (numpy.isnan(cells) & numpy.isnan(expected))
        if not same.all():
            rows, columns = numpy.nonzero(~same)
            shown = [f"row {r} ({frame.index[r]}) tag {setup.tags[c]}: {cells[r, c]!r} != {expected[r, c]!r}"
                     for r, c in zip(rows[:5], columns[:5])]
            problems.append(f"{len(rows)} cells differ, first: " + "; ".join(shown))
    if problems:
        raise SystemExit(f"FAILED: {name} at {points} points differs from the C host: {problems[0]}")


def peak_resident_megabytes():
    """VmHWM: the peak of this process image. (getrusage's maximum survives
    exec, so it would show the size of the parent that started this child.)"""
    with open("/proc/self/status", encoding="ascii") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024
    raise RuntimeError("no VmHWM in /proc/self/status")


def rss_child(setup, reader, points, output):
    """Runs in a child process: one read, then this process's peak RSS."""
    # The imports count in the base, not in the read.
    for module in ("numpy", "pandas", "pyodbc", "verdanta_tessel"):
        importlib.import_module(module)
    base = peak_resident_megabytes()
    if reader == "b":
        read_package(setup, points)
    else:
        read_pyodbc(setup, points)
    peak = peak_resident_megabytes()
    pathlib.Path(output).write_text(json.dumps({"base": base, "peak": peak}))


def peak_rss(reader, points, scratch):
    output = scratch / f"rss-{reader}-{points}.json"
    subprocess.run([sys.executable, str(pathlib.Path(__file__).resolve()), *sys.argv[1:], "--rss-child", reader,
                    str(points), str(output)], check=True)
    return json.loads(output.read_text())


NAMES = {
    "a": "(a) C host",
    "b": "(b) Python package",
    "b1": "(b) package, one call",
    "c": "(c) pyodbc + pandas",
    "d": "(d) pyodbc + pandas, library SQL",
    "e": "(e) bare ODBC, library SQL",
    "f": "(f) bare ODBC, SQL of (c)",
}


def report(sizes, tag_count, times, rss):
    print()
    print("Seconds per read, median and min over the repetitions; cells = points x tags")
    print()
    print("| points | cells | reader | median s | min s | / (a) | s per M cells |")
    print("|---:|---:|---|---:|---:|---:|---:|")
    for size in sizes:
        cells = size * tag_count
        base = statistics.median(times[size]["a"])
        for reader, name in NAMES.items():
            measured = times[size][reader]
            if not measured:
                continue
            median = statistics.median(measured)
            print(f"| {size} | {cells} | {name} | {median:.3f} | {min(measured):.3f} | {median / base:.2f} | "
                  f"{median / cells * 1e6:.2f} |")
    if rss:
        print()
        print("Peak resident memory in MB of one read in a fresh process (VmHWM); for Python also the base after")
        print("the imports, before the read")
        print()
        print("| points | (a) C host | (b) Python package | (b) base | (c) pyodbc + pandas | (c) base |")
        print("|---:|---:|---:|---:|---:|---:|")
        for size in sizes:
            entry = rss[size]
            print(f"| {size} | {entry['a']:.1f} | {entry['b']['peak']:.1f} | {entry['b']['base']:.1f} | "
                  f"{entry['c']['peak']:.1f} | {entry['c']['base']:.1f} |")


def main():
    arguments = parse_arguments()
    setup = Setup(arguments)
    sys.path.insert(0, str(setup.package))
    if arguments.rss_child:
        reader, points, output = arguments.rss_child
        rss_child(setup, reader, int(points), output)
        return
    try:
        make_dataset(setup)
        measure(arguments, setup)
    finally:
        if setup.backend == "postgres":
            stop_postgres(setup)


def one_round(setup, size, whole_read, scratch):
    """Every reader once on `size` points: their seconds, the C host's peak
    memory and the number of empty cells. Stops when a frame differs from the
    C host's cells."""
    import numpy

    seconds = {}
    seconds["a"], host_rss, expected = read_host(setup, size, scratch / "cells.f32")
    frame_readers = [("b", "the Python package", lambda: read_package(setup, size)),
                     ("c", "pyodbc + pandas", lambda: read_pyodbc(setup, size)),
                     ("d", "pyodbc + pandas with the library's statements",
                      lambda: read_pyodbc_library_sql(setup, size))]
    if whole_read:
        frame_readers.append(("b1", "the Python package in one call",
                              lambda: read_package(setup, size, window=size)))
    for reader, name, read in frame_readers:
        seconds[reader], frame = read()
        check_equal(setup, name, size, frame, expected)
        del frame
    statements_file = scratch / "statements.sql"
    seconds["e"] = read_bare(setup, library_statements(setup, size), statements_file)
    priors, tall_range = tall_statements(setup, size)
    seconds["f"] = read_bare(setup, priors + [tall_range], statements_file)
    return seconds, host_rss, int(numpy.isnan(expected).sum())


def measure(arguments, setup):
    import verdanta_tessel

    print(f"back end: {setup.backend}; package: {verdanta_tessel.__file__}; TZ={setup.tz}; "
          f"start {setup.start_local} local; {arguments.repetitions} repetitions")
    times = {size: {reader: [] for reader in NAMES} for size in arguments.sizes}
    rss = {}
    with tempfile.TemporaryDirectory(prefix="pybench-") as scratch_name:
        scratch = pathlib.Path(scratch_name)
        for repetition in range(arguments.repetitions):
            for size in arguments.sizes:
                seconds, host_rss, empty = one_round(setup, size, arguments.whole_read, scratch)
                for reader, value in seconds.items():
                    times[size][reader].append(value)
                shown = "  ".join(f"{reader} {value:.3f}" for reader, value in seconds.items())
                print(f"run {repetition + 1} {size:6d} points: {shown} s; cells equal ({empty} empty)", flush=True)
                rss.setdefault(size, {"a": host_rss})
        if not arguments.no_rss:
            for size in arguments.sizes:
                rss[size]["b"] = peak_rss("b", size, scratch)
                rss[size]["c"] = peak_rss("c", size, scratch)
    report(arguments.sizes, len(setup.tags), times, rss if not arguments.no_rss else {})


if __name__ == "__main__":
    main()
