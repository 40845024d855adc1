#!/bin/sh
# The adapter library, as a host loads it, must not depend on GTK in any
# way (directly or through its dependencies); the window module must.
set -eu
library=$1
module=$2
if ldd "$library" | grep -i gtk; then
    echo "$library depends on GTK" >&2
    exit 1
fi
if ! ldd "$module" | grep -q 'libgtk-3'; then
    echo "$module does not load GTK: is it the window module?" >&2
    exit 1
fi
