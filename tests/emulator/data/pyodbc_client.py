"""Reads a few adapter statements through pyodbc and prints each row with
the Python type of every value, so the caller can compare the output."""
import sys

import pyodbc

STATEMENTS = [
    "SELECT AG_PATH FROM AG_MANIFEST WHERE IS_VALID=1 and IS_SHARED=1;",
    "SELECT TOP 1 TIME,N_PARAM('T1'),N_PARAM('T2') FROM AG_C_DATA WHERE AG_PATH='P1' AND PARAMETER='T2' "
    "AND TIME<='2024-03-01 08:02:30' ORDER BY TIME DESC;",
    "SELECT TIME,N_PARAM('T1'),N_PARAM('T2') FROM AG_C_DATA WHERE AG_PATH='P1' AND PARAMETER='T2' "
    "AND TIME<='2024-03-01 08:06:00' AND TIME>'2024-03-01 08:04:30' ORDER BY TIME ASC;",
    "SELECT PS_NAME AS BATCH_ID, d_param('Parameter Set Date') AS 'Start_Time', d_param('Batch End') AS 'End_Time' "
    "from AG_D_DATA where AG_PATH='P1' and PS_NAME='B1' and PARAMETER='Operator';",
    "SELECT AVG(NUMBER_VALUE) FROM SCHEMA.OAUSER.AG_R_DATA WHERE (AG_PATH='P1') AND (PARAMETER='R1') AND "
    "PS_NAME='B1' GROUP BY replicate_id('Sample') ORDER BY cast(replicate_id('Sample') as int);",
    "SELECT TEXT_VALUE FROM AG_D_DATA WHERE AG_PATH='P1' AND PARAMETER='Operator' AND PS_NAME='B2'",
]


def render(value):
    return "%s:%s" % (type(value).__name__, value)


def main():
    connection = pyodbc.connect("DSN=" + sys.argv[1], autocommit=False)
    cursor = connection.cursor()
    for statement in STATEMENTS:
        cursor.execute(statement)
        print("columns " + ",".join(column[0] for column in cursor.description))
        for row in cursor.fetchall():
            print(" | ".join(render(value) for value in row))
    # Parameters go through SQLBindParameter.
    cursor.execute("SELECT TEXT_VALUE FROM AG_D_DATA WHERE AG_PATH=? AND PARAMETER=? AND PS_NAME=?", "P1", "Operator", "B1")
    print(render(cursor.fetchone()[0]))
    try:
        cursor.execute("SELECT * FROM NO_SUCH_TABLE")
    except pyodbc.Error as error:
        print("error " + error.args[0])
    connection.close()


main()
