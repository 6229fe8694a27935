# Shared helpers of the scripts: a private MariaDB server in a directory of
# its own, listening on 127.0.0.1 only.

# free_port: prints a TCP port that nothing listens on.
free_port() {
  python3 - <<'PY'
import socket
s = socket.socket()
s.bind(("127.0.0.1", 0))
print(s.getsockname()[1])
s.close()
PY
}

# start_mariadb DIR [PORT]: installs a data directory in DIR/data (once) and
# starts a server on 127.0.0.1 with its socket in DIR/sock, on PORT or else
# on a free port, and leaves the port in $mariadb_port. A free port taken by
# another process between choosing and binding makes the server end at once:
# it then tries another.
start_mariadb() {
  local dir=$1 fixed_port=${2:-}
  mkdir -p "$dir"
  if [ ! -d "$dir/data/mysql" ]; then
    mariadb-install-db --no-defaults --datadir="$dir/data" --user="$(id -un)" \
      --auth-root-authentication-method=normal --skip-test-db >"$dir/install.log" 2>&1
  fi
  # A temporary directory of its own: a server that starts removes every
  # temporary table file it finds in its directory, other servers' too.
  mkdir -p "$dir/tmp"
  local attempt
  for attempt in 1 2 3 4 5; do
    mariadb_port=${fixed_port:-$(free_port)}
    : >"$dir/error.log"
    /usr/sbin/mariadbd --no-defaults --datadir="$dir/data" --socket="$dir/sock" --port="$mariadb_port" \
      --pid-file="$dir/mariadbd.pid" --log-error="$dir/error.log" --tmpdir="$dir/tmp" --bind-address=127.0.0.1 \
      --user="$(id -un)" --skip-log-bin --skip-name-resolve --max-connections=500 \
      --innodb-buffer-pool-size=64M --innodb-flush-log-at-trx-commit=0 &
    local pid=$! i
    for i in $(seq 1 300); do
      if mariadb-admin --no-defaults --protocol=TCP -h127.0.0.1 -P"$mariadb_port" -uroot --connect-timeout=2 ping >/dev/null 2>&1; then
        return 0
      fi
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    if [ -n "$fixed_port" ] || kill -0 "$pid" 2>/dev/null || ! grep -q 'Address already in use' "$dir/error.log"; then
      break
    fi
  done
  echo "MariaDB in $dir did not start; see $dir/error.log" >&2
  return 1
}

# stop_mariadb DIR: stops the server started in DIR.
stop_mariadb() {
  local dir=$1
  if [ -f "$dir/mariadbd.pid" ]; then
    kill "$(cat "$dir/mariadbd.pid")" 2>/dev/null || true
    local i
    for i in $(seq 1 100); do
      [ -f "$dir/mariadbd.pid" ] || break
      sleep 0.1
    done
  fi
}

# sql_string TEXT: prints TEXT as an SQL string literal.
sql_string() {
  local s=${1//\\/\\\\}
  s=${s//"'"/"''"}
  printf "'%s'" "$s"
}

# sql PORT [DB]: runs the SQL on standard input as root.
sql() {
  mariadb --no-defaults --protocol=TCP -h127.0.0.1 -P"$1" -uroot --default-character-set=utf8mb4 ${2:+"$2"}
}
