"""The site that the package's tests read: the emulator's demo plant (three
bioreactor units, minute data, batches, discrete and replicate values) and a
small hand-made test stand, behind one data source, with the adapter's data
folder and connection "Demo" configured as an administrator would (the name
that scripts/demo gives its connection, so that README's example runs here
as written).

The data source is the emulator over SQLite, or, when VERDANTA_TEST_POSTGRES
names a running server's socket folder (scripts/postgres), the same rows in
a PostgreSQL schema of their own, reached through PostgreSQL's ODBC driver
behind the forwarding driver. The programs come from the environment that
ctest sets (tests/python/CMakeLists.txt).

Everything runs in Europe/Berlin, a zone with daylight saving.
"""

import getpass
import os
import re
import sqlite3
import subprocess
import tempfile
import time

import pytest

os.environ["TZ"] = "Europe/Berlin"
time.tzset()

CONNECTION = "Demo"
DATA_SOURCE = "PyTessel"
UNIT1 = "Imports:\\Kovane\\Unit1"
STAND = "Prüfstand:\\Linie 4"
HERE = os.path.dirname(os.path.abspath(__file__))


def _program(variable):
    path = os.environ.get(variable)
    if not path:
        pytest.exit(f"{variable} is not set; run these tests through ctest", returncode=2)
    return path


class Site:
    """The folder of the site, its database, and SQL straight to it."""

    def __init__(self, folder):
        self.folder = folder
        self.database = os.path.join(folder, "plant.db")
        self.postgres = os.environ.get("VERDANTA_TEST_POSTGRES") or None
        self.schema = f"py{os.getpid()}"

    def build(self):
        subprocess.run([_program("VERDANTA_EMULATOR_DEMO"), self.database, "--days", "3"], check=True,
                       stdout=subprocess.DEVNULL)
        load = [_program("VERDANTA_EMULATOR_LOAD"), self.database]
        if self.postgres:
            load += ["--postgres", self._libpq(), "--schema", self.schema]
        subprocess.run(load + [os.path.join(HERE, "fixtures", "test_stand.sql")], check=True)
        self._register_data_source()
        os.environ["PROGRAMDATA"] = os.path.join(self.folder, "programdata")
        subprocess.run([_program("TESSEL_PROBE"), "configure", CONNECTION, "--dsn", DATA_SOURCE, "--no-check"],
                       check=True, stdout=subprocess.DEVNULL)
        self._edit_configuration()

    def _libpq(self):
        return f"host={self.postgres} port=5432 dbname=verdanta"

    def _register_data_source(self):
        folder = os.path.join(self.folder, "odbc")
        os.makedirs(folder)
        with open(os.path.join(folder, "odbcinst.ini"), "w", encoding="utf-8") as ini:
            ini.write(f"[Verdanta Emulator]\nDriver = {_program('VERDANTA_EMULATOR_DRIVER')}\n")
            ini.write(f"[Verdanta Forward]\nDriver = {_program('VERDANTA_FORWARD_DRIVER')}\n")
        with open(os.path.join(folder, "odbc.ini"), "w", encoding="utf-8") as ini:
            if self.postgres:
                ini.write(f"[{DATA_SOURCE}]\nDriver = Verdanta Forward\nBackend = PostgreSQL\n"
                          f"BackendDriver = {_program('POSTGRES_ODBC_DRIVER')}\n"
                          f"BackendOptions = Servername={self.postgres};Port=5432;Database=verdanta;"
                          f"ConnSettings={{SET search_path TO {self.schema}}}\n")
            else:
                ini.write(f"[{DATA_SOURCE}]\nDriver = Verdanta Emulator\nDatabase = {self.database}\n")
        os.environ["ODBCSYSINI"] = folder
        os.environ["ODBCINI"] = os.path.join(folder, "odbc.ini")

    def _edit_configuration(self):
        """What the demo sets by hand: batch ends from "Batch End", the
        replicate tags averaged per sample, and a log level that does not
        write an entry per fetched row."""
        path = self.configuration_file()
        with open(path, encoding="utf-8") as file:
            text = file.read()
        text = text.replace('<setting key="StopTimeField" value="Parameter Set Date" />',
                            '<setting key="StopTimeField" value="Batch End" />')
        text = re.sub(r'<setting key="LogLevel" value="\d" />', '<setting key="LogLevel" value="3" />', text)
        groups = "".join(f'        <discretetag Name="{tag}" AGPath="{UNIT1}" GroupByReplicateID="Sample" />\n'
                         for tag in ("Viable Cell Density", "Glucose"))
        text = text.replace("</settings>", f"    <discretetags>\n{groups}    </discretetags>\n</settings>")
        with open(path, "w", encoding="utf-8") as file:
            file.write(text)

    def configuration_file(self):
        return os.path.join(os.environ["PROGRAMDATA"], "Kovane", "Tessel", f"Verdanta_{CONNECTION}Configuration.xml")

    def execute(self, statement):
        """Runs SQL on the server behind the data source, past the adapter."""
        if self.postgres:
            import pyodbc

            with pyodbc.connect(f"Driver={_program('POSTGRES_ODBC_DRIVER')};Servername={self.postgres};Port=5432;"
                                f"Database=verdanta;Username={getpass.getuser()}", autocommit=True) as server:
                server.execute(f"SET search_path TO {self.schema}")
                server.execute(statement)
        else:
            with sqlite3.connect(self.database) as database:
                database.execute(statement)

    def drop(self):
        if self.postgres:
            import pyodbc

            with pyodbc.connect(f"Driver={_program('POSTGRES_ODBC_DRIVER')};Servername={self.postgres};Port=5432;"
                                f"Database=verdanta;Username={getpass.getuser()}", autocommit=True) as server:
                server.execute(f"DROP SCHEMA IF EXISTS {self.schema} CASCADE")


@pytest.fixture(scope="session")
def site():
    with tempfile.TemporaryDirectory(prefix="tessel-python-") as folder:
        built = Site(folder)
        try:
            built.build()
            yield built
        finally:
            built.drop()


@pytest.fixture
def demo(site):
    import verdanta_tessel

    with verdanta_tessel.Connection(CONNECTION) as connection:
        yield connection
