# Shell routines that prepare a Firebird root of our own: the folder that
# FIREBIRD names, with our firebird.conf, the character-set module, the lock
# folder and a security database whose SYSDBA password is set before any
# server starts. Sourced by install-deps.sh and test.sh; needs the Debian
# packages firebird3.0-server-core, firebird3.0-utils and firebird3.0-server.

FB_DEBIAN_LIB=/usr/lib/x86_64-linux-gnu/firebird/3.0
[ -d "$FB_DEBIAN_LIB" ] || FB_DEBIAN_LIB=$(dirname "$(dirname "$(dpkg -L firebird3.0-server-core | grep '/intl/libfbintl.so$' | head -n1)")")
FB_SECURITY_SQL=/usr/share/firebird/3.0/security.sql

# fb_prepare_root ROOT CONFIG_TEXT
# Writes ROOT/firebird.conf, the lock folder and ROOT/intl/libfbintl.so.
# The module is a copy: the engine does not load it through a symbolic link.
fb_prepare_root() {
  local root=$1 config=$2
  mkdir -p "$root/intl" "$root/lock"
  printf '%s\n' "$config" > "$root/firebird.conf.new"
  mv -f "$root/firebird.conf.new" "$root/firebird.conf"
  if ! cmp -s "$FB_DEBIAN_LIB/intl/libfbintl.so" "$root/intl/libfbintl.so"; then
    cp -f "$FB_DEBIAN_LIB/intl/libfbintl.so" "$root/intl/libfbintl.so.new"
    mv -f "$root/intl/libfbintl.so.new" "$root/intl/libfbintl.so"
  fi
}

# fb_isql ROOT ARGS... : isql-fb on the root's own configuration (embedded).
fb_isql() {
  local root=$1; shift
  FIREBIRD="$root" FIREBIRD_LOCK="$root/lock" isql-fb -q "$@"
}

# fb_set_sysdba_password ROOT PASSWORD
# Creates ROOT/security3.fdb when missing and sets the SYSDBA password. The
# password goes to isql on its standard input, never on a command line.
fb_set_sysdba_password() {
  local root=$1 password=$2 db="$1/security3.fdb"
  if [ ! -s "$db" ]; then
    rm -f "$db"
    echo "create database '$db';" | fb_isql "$root"
    fb_isql "$root" -user SYSDBA -i "$FB_SECURITY_SQL" "$db"
  fi
  local quoted=${password//\'/\'\'}
  printf "create or alter user SYSDBA password '%s' using plugin Srp;\ncommit;\n" "$quoted" \
    | fb_isql "$root" -user SYSDBA "$db"
}

# fb_random_password : 24 random characters.
fb_random_password() {
  head -c 18 /dev/urandom | base64 | tr '+/' '-_'
}
