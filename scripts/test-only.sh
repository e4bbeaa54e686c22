#!/usr/bin/env bash
# Installs what is missing, builds Kalmor and runs every test.
#   --plain   build without the address and undefined-behaviour sanitizers
# KALMOR_JOBS sets how many compile and test jobs run at once (default: one
# per core).
set -euo pipefail
cd "$(dirname "$0")/.."

sanitize=ON
for arg in "$@"; do
  case "$arg" in
    --plain) sanitize=OFF ;;
    *) echo "unknown option: $arg" >&2; exit 2 ;;
  esac
done

: install skipped

jobs=${KALMOR_JOBS:-$(nproc)}
build=build/test
[ "$sanitize" = OFF ] && build=build/plain
cmake -S . -B "$build" -G Ninja -DKALMOR_SANITIZE="$sanitize" >/dev/null
: build skipped

# The project configures as a subdirectory of another CMake project too
# (configure only).
outer=$(mktemp -d /tmp/kalmor-outer.XXXXXX)
(
  trap 'rm -rf "$outer"' EXIT
  printf 'cmake_minimum_required(VERSION 3.25)\nproject(KalmorOuter LANGUAGES C CXX)\nadd_subdirectory("%s" kalmor)\n' \
    "$PWD" > "$outer/CMakeLists.txt"
  cmake -S "$outer" -B "$outer/build" -G Ninja > "$outer/configure.log" 2>&1 \
    || { echo "Kalmor does not configure as a subdirectory" >&2; cat "$outer/configure.log" >&2; exit 1; }
)

# The fuzz targets build with clang in their own script (scripts/fuzz.sh):
# here they only configure.
fuzz=$(mktemp -d /tmp/kalmor-fuzz.XXXXXX)
(
  trap 'rm -rf "$fuzz"' EXIT
  CC=clang CXX=clang++ cmake -S . -B "$fuzz" -G Ninja -DKALMOR_FUZZ=ON -DKALMOR_WARNINGS_AS_ERRORS=OFF \
    > "$fuzz/configure.log" 2>&1 \
    || { echo "the fuzz targets do not configure" >&2; cat "$fuzz/configure.log" >&2; exit 1; }
)

# The units a change touches through clang too (and a fixed sample of the
# others; KALMOR_CLANG_ALL=1 takes every unit), syntax only, so that what
# only clang refuses (its warnings are errors as well) fails here.
: clang skipped

# A Firebird server of the tests' own on a loopback port, with its own root,
# lock folder and security database (a fresh random SYSDBA password that
# holds a quote, so that quoting is tested too). It is stopped by its pid
# when this script ends, also on failure.
. scripts/firebird-root.sh
fb_server_root=$(mktemp -d /tmp/kalmor-fbserver.XXXXXX)
fb_server_pid=
stop_fb_server() {
  if [ -n "$fb_server_pid" ]; then
    # The server may keep waiting for attachments on a plain stop: give it
    # ten seconds, then end it hard, so the script never hangs here.
    kill "$fb_server_pid" 2>/dev/null || true
    for _ in $(seq 1 100); do
      kill -0 "$fb_server_pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -9 "$fb_server_pid" 2>/dev/null || true
    wait "$fb_server_pid" 2>/dev/null || true
  fi
  rm -rf "$fb_server_root"
}
trap stop_fb_server EXIT
fb_port_free() { ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
fb_port=$((30000 + RANDOM % 20000))
while ! fb_port_free "$fb_port"; do fb_port=$((fb_port + 1)); done
fb_password="k'$(fb_random_password)"
fb_prepare_root "$fb_server_root" "ServerMode = Super
Providers = Engine12
RemoteBindAddress = 127.0.0.1
RemoteServicePort = $fb_port
SecurityDatabase = $fb_server_root/security3.fdb"
fb_set_sysdba_password "$fb_server_root" "$fb_password" >/dev/null
FIREBIRD="$fb_server_root" FIREBIRD_LOCK="$fb_server_root/lock" /usr/sbin/firebird \
  > "$fb_server_root/server.log" 2>&1 &
fb_server_pid=$!
# A loaded machine can take a while to start it: wait up to 30 seconds,
# unless the server has ended.
for _ in $(seq 1 600); do
  fb_port_free "$fb_port" || break
  kill -0 "$fb_server_pid" 2>/dev/null || break
  sleep 0.05
done
if fb_port_free "$fb_port"; then
  echo "the test Firebird server did not start" >&2
  cat "$fb_server_root/server.log" >&2
  exit 1
fi
export KALMOR_TEST_FB_SERVER="127.0.0.1/$fb_port"
export KALMOR_TEST_FB_PASSWORD="$fb_password"

# A PostgreSQL server of the tests' own, reached through its ODBC driver: the
# SQL Server engine's tests run against it. It lives in a temporary folder,
# listens on a free loopback port only, has one user with a fresh random
# password (with a quote, a brace and a semicolon, so that the quoting of
# connection strings is tested too) and is stopped by its pid when this
# script ends, also on failure.
pg_bin=/usr/lib/postgresql/15/bin
pg_root=$(mktemp -d /tmp/kalmor-pgserver.XXXXXX)
pg_server_pid=
# The server runs as the user postgres when this script runs as root
# (setpriv replaces itself with the program, so $! is the server's pid).
pg_as_owner=()
[ "$(id -u)" -eq 0 ] && pg_as_owner=(setpriv --reuid=postgres --regid=postgres --init-groups --)
stop_pg_server() {
  if [ -n "$pg_server_pid" ]; then
    kill -INT "$pg_server_pid" 2>/dev/null || true
    for _ in $(seq 1 100); do
      kill -0 "$pg_server_pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -9 "$pg_server_pid" 2>/dev/null || true
    wait "$pg_server_pid" 2>/dev/null || true
  fi
  rm -rf "$pg_root"
}
pg_previous_exit_trap=$(trap -p EXIT | sed -e "s/^trap -- '//" -e "s/' EXIT\$//")
trap "stop_pg_server; ${pg_previous_exit_trap:-:}" EXIT
[ "$(id -u)" -eq 0 ] && chown postgres "$pg_root"
pg_port=$((30000 + RANDOM % 20000))
while ! (! (exec 3<>"/dev/tcp/127.0.0.1/$pg_port") 2>/dev/null); do pg_port=$((pg_port + 1)); done
pg_password="p'};$(head -c 18 /dev/urandom | base64 | tr -d '/+=')"
(umask 077 && printf '%s\n' "$pg_password" > "$pg_root/pwfile")
[ "$(id -u)" -eq 0 ] && chown postgres "$pg_root/pwfile"
"${pg_as_owner[@]}" "$pg_bin/initdb" -D "$pg_root/data" -U kalmor_test --pwfile="$pg_root/pwfile" \
  --auth=scram-sha-256 --encoding=UTF8 --locale=C.UTF-8 > "$pg_root/initdb.log" 2>&1 \
  || { cat "$pg_root/initdb.log" >&2; exit 1; }
rm -f "$pg_root/pwfile"
"${pg_as_owner[@]}" "$pg_bin/postgres" -D "$pg_root/data" -k "$pg_root" -c listen_addresses=127.0.0.1 \
  -p "$pg_port" -c fsync=off > "$pg_root/server.log" 2>&1 &
pg_server_pid=$!
for _ in $(seq 1 300); do
  "$pg_bin/pg_isready" -q -h 127.0.0.1 -p "$pg_port" && break
  kill -0 "$pg_server_pid" 2>/dev/null || break
  sleep 0.1
done
if ! "$pg_bin/pg_isready" -q -h 127.0.0.1 -p "$pg_port"; then
  echo "the test PostgreSQL server did not start" >&2
  cat "$pg_root/server.log" >&2
  exit 1
fi
export KALMOR_TEST_ODBC_SERVER="127.0.0.1,$pg_port"
export KALMOR_TEST_ODBC_DRIVER="PostgreSQL Unicode"
export KALMOR_TEST_ODBC_USER=kalmor_test
export KALMOR_TEST_ODBC_PASSWORD="$pg_password"

# The leak checker of GCC 12's runtime misreads the dynamic TLS of glibc 2.36
# once a process holds more TLS modules than its first DTV slots (the program
# links Qt, then loads the database engine and Python modules) and dies at
# exit ("Tracer caught signal 11"): it does not follow __tls_get_addr; the
# blocks stay heap blocks that the thread's own TLS reaches.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$PWD/scripts/lsan.supp:print_suppressions=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
# An OpenSSH server of the tests' own for the tunnel tests (loopback, free
# ports, its own host key and configuration, a test account made for this
# run); stopped by its pid and its account removed when this script ends,
# also on failure. It keeps the exit traps set above.
. scripts/ssh-test-server.sh
ssh_test_server_start

# A hung test ends after ten minutes; the slowest test takes about three on
# a heavily loaded machine with two cores.
ctest --test-dir "$build" --output-on-failure --timeout 600 -j "$jobs"
