#!/bin/sh
# scripts/postgres run as root against folders that other users prepared:
# each trap is planted under a throwaway uid, and the script must refuse it
# and leave every file as it was. Then a cluster in a folder whose name
# holds a quote and blanks starts, answers on its socket, and
# `stop` removes what it made and nothing else.
#
#   PostgresScriptTest.sh SCRIPT
#
# Needs root and PostgreSQL 15; exits 77 (skipped) without them.
set -eu

script=$1
other=${TESSEL_TEST_OTHER_UID:-64999}
bin=/usr/lib/postgresql/15/bin
[ "$(id -u)" -eq 0 ] || { echo "skipped: needs root"; exit 77; }
[ -x "$bin/pg_ctl" ] || { echo "skipped: PostgreSQL 15 is missing"; exit 77; }
if id -u "$other" >/dev/null 2>&1; then
    echo "uid $other names a user here; set TESSEL_TEST_OTHER_UID to an unused uid" >&2
    exit 1
fi
# The server user, made by the script on first use.
id -u tessel-postgres >/dev/null 2>&1 ||
    useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin tessel-postgres

work=$(mktemp -d "${TMPDIR:-/tmp}/tessel-postgres-script-XXXXXX")
chmod 755 "$work"
quoted="$work/it's a cluster "
plain="$work/plain"
# Stops every server that a run left in the work folder (a script that
# fell for a trap starts one), then removes the folder.
cleanup() {
    find "$work" -name postmaster.pid -type f 2>/dev/null | while IFS= read -r pidfile; do
        pid=$(head -n 1 "$pidfile")
        if [ "$pid" != "$$" ] && [ "$(readlink "/proc/$pid/exe" 2>/dev/null)" = "$bin/postgres" ]; then
            kill "$pid" 2>/dev/null || true
        fi
    done
    sleep 1
    rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# Every path below the given ones with its link target, owner, mode, size
# and content time.
snapshot() { find "$@" -printf '%p|%l|%U|%G|%m|%s|%T@\n' 2>/dev/null | sort; }

# refused NAME COMMAND...: the command must fail and change nothing in $watch.
refused() {
    name=$1
    shift
    before=$(snapshot $watch)
    if "$@" >"$work/out" 2>&1; then
        fail "$name: accepted ($(cat "$work/out"))"
    fi
    after=$(snapshot $watch)
    [ "$before" = "$after" ] || fail "$name: files changed"
}

# 1. A cluster folder of another user: marker, PG_VERSION and a postmaster.pid
#    naming a running process.
foreign=$work/foreign
mkdir -p "$foreign/data"
touch "$foreign/.tessel-postgres"
echo 15 >"$foreign/data/PG_VERSION"
printf '%s\n%s\n' "$$" "$foreign/data" >"$foreign/data/postmaster.pid"
chown -R "$other:$other" "$foreign"
chmod 700 "$foreign" "$foreign/data"
watch="$foreign"
refused "start in another user's cluster folder" "$script" start "$foreign"
refused "restart of another user's cluster" "$script" restart "$foreign"
refused "stop of another user's cluster folder" "$script" stop "$foreign"

# 2. A link planted in a sticky folder: to an empty root folder, and to a
#    cluster folder of the server user, named with and without a final slash.
sticky=$work/sticky
mkdir -m 1777 "$sticky"
victim=$work/victim
mkdir -m 755 "$victim"
ln -s "$victim" "$sticky/cluster"
chown -h "$other:$other" "$sticky/cluster"
cluster=$work/cluster-of-ours
mkdir -m 700 "$cluster"
touch "$cluster/.tessel-postgres" "$cluster/keep"
chown -R tessel-postgres "$cluster"
ln -s "$cluster" "$sticky/ours"
chown -h "$other:$other" "$sticky/ours"
watch="$sticky $victim $cluster"
refused "start through a link to an empty root folder" "$script" start "$sticky/cluster"
refused "start through a link, final slash" "$script" start "$sticky/cluster/"
refused "stop through a link to a cluster folder" "$script" stop "$sticky/ours"
refused "stop through a link, final slash" "$script" stop "$sticky/ours/"
refused "restart through a link, final slash" "$script" restart "$sticky/ours/"

# 3. A marker planted in shared folders holding other users' files.
shared=$work/shared
mkdir -m 1777 "$shared"
touch "$shared/someone-elses" "$shared/.tessel-postgres"
chown "$other" "$shared/someone-elses" "$shared/.tessel-postgres"
open=$work/open
mkdir -m 777 "$open"
touch "$open/someone-elses" "$open/.tessel-postgres"
chown tessel-postgres "$open" "$open/.tessel-postgres"
chown "$other" "$open/someone-elses"
linked=$work/linked-marker
mkdir -m 700 "$linked"
touch "$linked/precious"
ln -s "$linked/precious" "$linked/.tessel-postgres"
chown -h -R tessel-postgres "$linked"
watch="$shared $open $linked"
refused "stop of a root sticky folder with another user's marker" "$script" stop "$shared"
refused "stop of a folder open to all with the server user's marker" "$script" stop "$open"
refused "stop of a folder whose marker is a link" "$script" stop "$linked"
refused "start in a folder open to all" "$script" start "$open"

# 4. Folders that exist but were not made by the script: an empty one of
#    root, a file; and a folder whose parent is missing.
empty=$work/empty
mkdir -m 700 "$empty"
echo text >"$work/file"
watch="$empty $work/file $work/missing"
refused "start in an existing empty folder" "$script" start "$empty"
refused "start on a file" "$script" start "$work/file"
refused "stop on a file" "$script" stop "$work/file"
refused "start below a missing folder" "$script" start "$work/missing/cluster"

# pg_ctl runs the server through a shell with the paths in double quotes: a
# name that a shell would expand there is refused before anything is made.
# So is a comma, which the client library reads as a list of hosts.
names=$work/names
mkdir -m 755 "$names"
watch="$names"
for name in 'a"b' 'a$(touch pwned)b' 'a`touch pwned`b' 'a\b' "$(printf 'a\nb')" 'a,b'; do
    refused "start in a folder named $name" "$script" start "$names/$name"
done

# 5. A quote and blanks (one at the end) in FOLDER: the server starts, listens on
#    a socket in that very folder, and `stop` removes only what it made.
if ! "$script" start "$quoted" >"$work/odbc" 2>"$work/err"; then
    fail "start in a folder named with quotes: $(cat "$work/err")"
else
    grep -qxF "BackendOptions=Servername=$quoted;Port=5432;Database=verdanta;Username=root" "$work/odbc" ||
        fail "odbc.ini lines name another folder: $(cat "$work/odbc")"
    [ -S "$quoted/.s.PGSQL.5432" ] || fail "no socket in the quoted folder"
    answer=$("$bin/psql" -X -h "$quoted" -d verdanta -tAc "SELECT current_setting('unix_socket_directories')" 2>&1) ||
        fail "psql through the quoted folder: $answer"
    [ "$answer" = "\"$quoted\"" ] || fail "socket folder setting read back as: $answer"
    "$script" start "$quoted" >/dev/null 2>&1 || fail "second start of a running cluster of ours"
    "$script" restart "$quoted" || fail "restart of a cluster of ours"
    touch "$quoted/added-by-root"
    if "$script" stop "$quoted" >/dev/null 2>&1; then
        fail "stop succeeded although the folder holds a file it did not make"
    fi
    left=$(cd "$quoted" && ls -A)
    [ "$left" = "added-by-root" ] || fail "stop left or removed the wrong files: $left"
fi

if ! "$script" start "$plain" >/dev/null 2>"$work/err"; then
    fail "start in a new folder: $(cat "$work/err")"
else
    [ "$(stat -c '%U %a' "$plain")" = "tessel-postgres 700" ] || fail "new folder: $(stat -c '%U %a' "$plain")"
    "$script" stop "$plain/" || fail "stop of a cluster of ours"
    [ ! -e "$plain" ] || fail "stop left $plain"
fi
"$script" stop "$plain" || fail "stop of a folder that is gone"

if [ "$failures" -ne 0 ]; then
    echo "$failures failure(s)" >&2
    exit 1
fi
echo "scripts/postgres: every trap refused"
