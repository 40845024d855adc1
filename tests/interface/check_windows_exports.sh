#!/bin/sh
# The DLL's export table must hold exactly the listed names, undecorated.
set -eu
library=$1
expected=$2
names=$(mktemp)
trap 'rm -f "$names"' EXIT
i686-w64-mingw32-objdump -p "$library" |
    awk '/^\[Ordinal\/Name Pointer\] Table/ {table = 1; next}
         table && /^\t\[/ {print $NF; next}
         table {exit}' | sort > "$names"
if ! sort "$expected" | cmp -s - "$names"; then
    echo "exported names of $library differ from $expected:" >&2
    sort "$expected" | diff - "$names" >&2 || true
    exit 1
fi
