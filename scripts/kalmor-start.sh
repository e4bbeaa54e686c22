#!/usr/bin/env bash
# Starts the program kalmor with the arguments given on the user's default
# database. The first run writes Kalmor.ini into the user's data folder
# ($XDG_DATA_HOME/Kalmor, else ~/.local/share/Kalmor), naming the database
# Kalmor.fdb and the log Kalmor.log there; the program creates the database
# on first use. Later runs reuse both.
# KALMOR_PROGRAM names the program (default: the Release build's).
set -euo pipefail
program=${KALMOR_PROGRAM:-$(cd "$(dirname "$0")/.." && pwd)/build/release/src/programs/kalmor}
data=${XDG_DATA_HOME:-$HOME/.local/share}/Kalmor
mkdir -p "$data"
chmod 0700 "$data"
ini=$data/Kalmor.ini
if [ ! -e "$ini" ]; then
  (
    umask 077
    printf '[Database]\nServerName=%s\nUser Name=SYSDBA\n\n[Log]\nLogFileName=%s\n' \
      "$data/Kalmor.fdb" "$data/Kalmor.log" >"$ini.tmp.$$"
    mv "$ini.tmp.$$" "$ini"
  )
  echo "kalmor: wrote $ini (the database $data/Kalmor.fdb is made at the first start)" >&2
fi
exec "$program" "$@"
