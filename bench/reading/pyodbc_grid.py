#!/usr/bin/env python3
"""What a script writer would do instead of the adapter: run the prior and
range statements of a historical read with pyodbc and lay the rows onto the
time grid in Python.

usage: pyodbc_grid.py DSN STATEMENTS_FILE START INTERVAL POINTS

STATEMENTS_FILE holds pairs of lines: prior statement, range statement, then
the number of value columns of the pair. Prints the number of cells filled.
"""
import datetime
import sys

import pyodbc


def main():
    dsn, statements_file, start, interval, points = sys.argv[1:6]
    start, interval, points = int(start), int(interval), int(points)
    with open(statements_file, encoding="utf-8") as handle:
        lines = [line.rstrip("\n") for line in handle if line.strip()]
    connection = pyodbc.connect("DSN=" + dsn, autocommit=True)
    grid = [start + i * interval for i in range(points)]
    filled = 0
    for index in range(0, len(lines), 3):
        prior, statement, width = lines[index], lines[index + 1], int(lines[index + 2])
        rows = [[None] * width for _ in range(points)]
        cursor = connection.cursor()
        first = cursor.execute(prior).fetchone()
        if first is not None:
            rows[0] = list(first[1:1 + width])
        if points > 1:
            rows[1] = list(rows[0])
            k = 1
            for record in cursor.execute(statement):
                stamp = record[0]
                if not isinstance(stamp, datetime.datetime):
                    continue
                seconds = int(stamp.replace(tzinfo=datetime.timezone.utc).timestamp())
                if seconds <= 0:
                    continue
                while seconds > grid[k]:
                    k += 1
                    if k >= points:
                        break
                    rows[k] = list(rows[k - 1])
                if k >= points:
                    break
                rows[k] = list(record[1:1 + width])
            for r in range(k + 1, points):
                rows[r] = list(rows[r - 1])
        filled += sum(1 for row in rows for cell in row if cell is not None)
    print(filled)


if __name__ == "__main__":
    main()
