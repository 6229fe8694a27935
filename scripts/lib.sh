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

# start_mariadb DIR PORT: installs a data directory in DIR/data (once) and
# starts a server on 127.0.0.1:PORT with its socket in DIR/sock.
start_mariadb() {
  local dir=$1 port=$2
  mkdir -p "$dir"
  if [ ! -d "$dir/data/mysql" ]; then
    mariadb-install-db --no-defaults --datadir="$dir/data" --user="$(id -un)" \
      --auth-root-authentication-method=normal --skip-test-db >"$dir/install.log" 2>&1
  fi
  /usr/sbin/mariadbd --no-defaults --datadir="$dir/data" --socket="$dir/sock" --port="$port" \
    --pid-file="$dir/mariadbd.pid" --log-error="$dir/error.log" --bind-address=127.0.0.1 \
    --user="$(id -un)" --skip-log-bin --skip-name-resolve --max-connections=500 \
    --innodb-buffer-pool-size=64M --innodb-flush-log-at-trx-commit=0 &
  local i
  for i in $(seq 1 300); do
    if mariadb-admin --no-defaults --protocol=TCP -h127.0.0.1 -P"$port" -uroot --connect-timeout=2 ping >/dev/null 2>&1; then
      return 0
    fi
    sleep 0.1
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
