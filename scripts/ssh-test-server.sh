# An OpenSSH server of the tests' own for the SSH tunnel tests, sourced by
# scripts/test.sh: loopback only, two free ports (the second closes idle
# connections after one second, so that the tests see the server end a
# session), its own host key and configuration, and a test account made for
# this run alone with a fresh random password (password authentication,
# nothing but remote port forwarding). Accounts are made per run, so that
# test runs at the same time on one machine do not change each other's
# password. ssh_test_server_start exports KALMOR_TEST_SSH_HOST, _PORT,
# _IDLE_PORT, _USER, _PASSWORD and _FINGERPRINT (SHA-1 of the host key,
# hexadecimal pairs joined by ":"); without root no account can be made and
# the tunnel tests that need the server are skipped. The server is stopped by
# its pid and the account removed when the calling script ends, also on
# failure.

ssh_test_dir=
ssh_test_pid=
ssh_test_user=

ssh_test_port_free() { ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

ssh_test_free_port() {
  local port=$((30000 + RANDOM % 20000))
  while ! ssh_test_port_free "$port" || [ "$port" = "${1:-}" ]; do port=$((port + 1)); done
  echo "$port"
}

ssh_test_server_stop() {
  if [ -n "$ssh_test_pid" ]; then
    kill "$ssh_test_pid" 2>/dev/null || true
    wait "$ssh_test_pid" 2>/dev/null || true
  fi
  if [ -n "$ssh_test_user" ]; then
    # Sessions of the account end with the tests; -f removes it even while
    # the last one is still closing.
    userdel -f "$ssh_test_user" 2>/dev/null || true
  fi
  if [ -n "$ssh_test_dir" ]; then rm -rf "$ssh_test_dir"; fi
}

# Accounts of earlier runs that were killed before they could clean up: the
# account name carries the pid of the run that made it.
ssh_test_remove_stale_accounts() {
  local name pid
  for name in $(cut -d: -f1 /etc/passwd | grep -E '^kalmor-ssh-[0-9]+$' || true); do
    pid=${name#kalmor-ssh-}
    if ! kill -0 "$pid" 2>/dev/null; then userdel -f "$name" 2>/dev/null || true; fi
  done
}

ssh_test_write_config() {
  local port=$1 idle_port=$2
  cat > "$ssh_test_dir/sshd_config" <<EOF
ListenAddress 127.0.0.1:$port
ListenAddress 127.0.0.1:$idle_port
HostKey $ssh_test_dir/host_ed25519
PidFile none
UsePAM no
PasswordAuthentication yes
KbdInteractiveAuthentication no
PubkeyAuthentication no
AuthorizedKeysFile none
PermitRootLogin no
AllowUsers $ssh_test_user
AllowTcpForwarding remote
GatewayPorts no
X11Forwarding no
AllowAgentForwarding no
PermitTTY no
MaxStartups 100
LogLevel ERROR
# The server asks every second whether the client is still there and gives
# up after two unanswered questions: a client must answer them.
ClientAliveInterval 1
ClientAliveCountMax 2
Match LocalPort $idle_port
  UnusedConnectionTimeout 1
EOF
  /usr/sbin/sshd -t -f "$ssh_test_dir/sshd_config"
}

ssh_test_server_start() {
  if [ "$(id -u)" -ne 0 ] || [ ! -x /usr/sbin/sshd ]; then
    echo "no SSH test server (needs root and openssh-server): the tunnel server tests are skipped" >&2
    return 0
  fi
  local prev
  prev=$(trap -p EXIT | sed -e "s/^trap -- //" -e "s/ EXIT$//")
  eval "ssh_test_prev_exit=${prev:-''}"
  trap 'ssh_test_server_stop; eval "$ssh_test_prev_exit"' EXIT

  ssh_test_remove_stale_accounts
  ssh_test_dir=$(mktemp -d /tmp/kalmor-sshd.XXXXXX)
  ssh_test_user="kalmor-ssh-$$"
  useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin \
    --comment "Kalmor SSH tunnel test account" "$ssh_test_user"
  local password
  password="K'$(head -c 32 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 20)"
  echo "$ssh_test_user:$password" | chpasswd

  ssh-keygen -q -t ed25519 -N '' -C kalmor-test -f "$ssh_test_dir/host_ed25519"
  # Privilege separation needs its empty folder.
  mkdir -p /run/sshd
  chmod 0755 /run/sshd
  # A port picked as free can be taken by another program before the server
  # binds it: then the server is started again on other ports.
  local port idle_port attempt
  for attempt in 1 2 3 4 5; do
    port=$(ssh_test_free_port)
    idle_port=$(ssh_test_free_port "$port")
    ssh_test_write_config "$port" "$idle_port"
    # The server also ends when this script ends without running its exit
    # traps (a later block that replaces them, a kill).
    setpriv --pdeathsig TERM /usr/sbin/sshd -D -e -f "$ssh_test_dir/sshd_config" > "$ssh_test_dir/sshd.log" 2>&1 &
    ssh_test_pid=$!
    for _ in $(seq 1 600); do
      kill -0 "$ssh_test_pid" 2>/dev/null || break
      ssh_test_port_free "$port" || ssh_test_port_free "$idle_port" || break
      sleep 0.05
    done
    # sshd keeps running on one address when it cannot bind the other, so
    # its log tells whether it holds both.
    if kill -0 "$ssh_test_pid" 2>/dev/null && ! ssh_test_port_free "$port" &&
       ! ssh_test_port_free "$idle_port" && ! grep -q 'Bind to port' "$ssh_test_dir/sshd.log"; then
      break
    fi
    kill "$ssh_test_pid" 2>/dev/null || true
    wait "$ssh_test_pid" 2>/dev/null || true
    ssh_test_pid=
    if [ "$attempt" = 5 ]; then
      echo "the test SSH server did not start" >&2
      cat "$ssh_test_dir/sshd.log" >&2
      exit 1
    fi
  done
  export KALMOR_TEST_SSH_HOST=127.0.0.1
  export KALMOR_TEST_SSH_PORT="$port"
  export KALMOR_TEST_SSH_IDLE_PORT="$idle_port"
  export KALMOR_TEST_SSH_USER="$ssh_test_user"
  export KALMOR_TEST_SSH_PASSWORD="$password"
  KALMOR_TEST_SSH_FINGERPRINT=$(cut -d' ' -f2 "$ssh_test_dir/host_ed25519.pub" | base64 -d | sha1sum |
    cut -c1-40 | sed -e 's/../&:/g' -e 's/:$//')
  export KALMOR_TEST_SSH_FINGERPRINT
}
