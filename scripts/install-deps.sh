#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Kalmor
# need, and prepares the Firebird files the program uses. Idempotent; run as root.
set -euo pipefail

PACKAGES=(
  build-essential clang lld cmake ninja-build ccache pkg-config
  libgtest-dev libgmock-dev
  firebird3.0-server-core firebird3.0-server firebird3.0-utils libfbclient2 firebird-dev
  libsodium-dev liblog4cplus-dev libpcre2-dev libicu-dev
  unixodbc-dev postgresql-15 odbc-postgresql
  libssh-dev openssh-server
  libzip-dev
  libpugixml-dev
  libxlsxwriter-dev
  libpython3.11-dev pybind11-dev libcpp-httplib-dev libexpat1-dev nlohmann-json3-dev
  qt6-base-dev qt6-charts-dev libqt6opengl6-dev qt6-qpa-plugins xvfb xauth fonts-liberation2 fonts-ocr-b poppler-utils
)

# One query for all packages: those not listed as installed are missing.
declare -A installed=()
while IFS='|' read -r status name; do
  [ "$status" = "install ok installed" ] && installed[$name]=1
done < <(dpkg-query -W -f='${Status}|${Package}\n' "${PACKAGES[@]}" 2>/dev/null || true)
missing=()
for p in "${PACKAGES[@]}"; do
  [ -n "${installed[$p]:-}" ] || missing+=("$p")
done

if ((${#missing[@]})); then
  if [ "$(id -u)" -ne 0 ]; then
    echo "missing packages: ${missing[*]} (run this script as root to install them)" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The Firebird root of the installation (see README, "Firebird"): our own
# firebird.conf for embedded access and for a server started on this root,
# the lock folder every Kalmor process shares, and the security database.
# The SYSDBA password is a setting: $KALMOR_SYSDBA_PASSWORD, else the file
# $KALMOR_SYSDBA_PASSWORD_FILE (default /etc/kalmor/sysdba.password, mode
# 0600), which is made with a random password on the first run.
if [ "$(id -u)" -eq 0 ]; then
  here=$(cd "$(dirname "$0")" && pwd)
  # shellcheck source=firebird-root.sh
  . "$here/firebird-root.sh"
  root=${KALMOR_FIREBIRD_ROOT:-/var/lib/kalmor/firebird}
  password_file=${KALMOR_SYSDBA_PASSWORD_FILE:-/etc/kalmor/sysdba.password}
  password=${KALMOR_SYSDBA_PASSWORD:-}
  if [ -z "$password" ]; then
    if [ ! -s "$password_file" ]; then
      mkdir -p "$(dirname "$password_file")"
      (umask 077 && fb_random_password > "$password_file")
    fi
    password=$(cat "$password_file")
  fi
  fb_prepare_root "$root" "# Kalmor's Firebird configuration, written by scripts/install-deps.sh.
# Several processes (desktop and server program) share one embedded database.
ServerMode = SuperClassic
# A plain path is opened by the engine in the process, a host:path over the
# network; never through a local server behind the caller's back.
Providers = Remote, Engine12
SecurityDatabase = $root/security3.fdb
# A server started on this root listens on the loopback address only.
RemoteBindAddress = 127.0.0.1"
  # The password is set again only when it may have changed: given in the
  # environment, or its file newer than the security database that holds it.
  if [ -n "${KALMOR_SYSDBA_PASSWORD:-}" ] || [ ! -s "$root/security3.fdb" ] \
     || [ "$password_file" -nt "$root/security3.fdb" ]; then
    fb_set_sysdba_password "$root" "$password" >/dev/null
  fi
  unset password
  # Every process of the installation uses the lock folder: members of the
  # group firebird share it.
  chgrp -R firebird "$root" 2>/dev/null || true
  chmod 2770 "$root/lock"
  chmod 0660 "$root/security3.fdb"
  # The installation key that seals the secrets the program keeps in its
  # databases (the accounting password): $KALMOR_SECRET_KEY_FILE (default
  # /etc/kalmor/secret.key), 32 random bytes made on the first run, never
  # replaced (a new key would leave every sealed secret unreadable), readable
  # by root and the group firebird (the users who run Kalmor) only.
  key_file=${KALMOR_SECRET_KEY_FILE:-/etc/kalmor/secret.key}
  if [ ! -s "$key_file" ]; then
    mkdir -p "$(dirname "$key_file")"
    (umask 077 && head -c 32 /dev/urandom > "$key_file.new" && mv -f "$key_file.new" "$key_file")
  fi
  chgrp firebird "$key_file"
  chmod 0640 "$key_file"
fi
