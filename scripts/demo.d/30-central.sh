# The central server's stand-ins for the page "Интернет", all on 127.0.0.1:
# its MySQL database `general` (readings and layout), its HTTP downloads and
# its FTP uploads. Sourced by scripts/run; passwords are generated here and
# written only to the settings file.

central=$demo/central
mkdir -p "$central"

central_password() {
  head -c 48 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | cut -c1-20
}

# central_port_of FILE: waits for a stand-in to write its port there.
central_port_of() {
  local i
  for i in $(seq 1 100); do
    if [ -s "$1" ]; then
      cat "$1"
      return 0
    fi
    sleep 0.1
  done
  echo "no port in $1; see the log beside it" >&2
  return 1
}

# The database: `general` with the table `settings`, the user server1.
start_mariadb "$central/db"
central_db_port=$mariadb_port
cleanup_cmds+=("stop_mariadb '$central/db'")
central_db_password=$(central_password)
sql "$central_db_port" <<SQL
CREATE DATABASE IF NOT EXISTS general CHARACTER SET utf8mb4;
CREATE TABLE IF NOT EXISTS general.settings (obj VARCHAR(255) NOT NULL);
CREATE USER IF NOT EXISTS 'server1'@'127.0.0.1';
ALTER USER 'server1'@'127.0.0.1' IDENTIFIED BY '$central_db_password';
GRANT ALL ON general.* TO 'server1'@'127.0.0.1';
SQL

# The files the station downloads.
www=$central/http
mkdir -p "$www/niz" "$www/images" "$www/config" "$www/myprog"
/usr/bin/python3 - "$www/niz/ZELM4.zip" "$root/db/niz.sql" "$root/db/demo.sql" <<'PY'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    for path in sys.argv[2:]:
        z.write(path, "niz/" + path.rsplit("/", 1)[-1])
PY
cp "$root/db/demo-pic.jpg" "$www/images/ZELM4.jpg"
cat >"$www/config/my.conf" <<'CONF'
# Команды для настроек станции ZELM4 (демонстрация)
sudo timedatectl set-ntp true
sudo systemctl restart mariadb
CONF
for f in vnc-win.exe vnc-pi.deb vnc-lnx32.deb vnc-lnx64.deb velmora1-vin velmora1 velmora1-lnx velmora1-lnx64; do
  printf 'demo placeholder for /myprog/%s\n' "$f" >"$www/myprog/$f"
done

rm -f "$central/http.port"
/usr/bin/python3 "$root/tests/support/http_server.py" --root "$www" --port-file "$central/http.port" \
  --log "$central/http-requests.log" >"$central/http.log" 2>&1 &
cleanup_cmds+=("kill $!")
central_http_port=$(central_port_of "$central/http.port")

# The FTP account prog with the directories /niz/ and /images/.
mkdir -p "$central/ftp/niz" "$central/ftp/images"
central_ftp_password=$(central_password)
rm -f "$central/ftp.port"
VELMORA_FTP_PASSWORD=$central_ftp_password /usr/bin/python3 "$root/tests/support/ftp_server.py" \
  --root "$central/ftp" --user prog --port-file "$central/ftp.port" --log "$central/ftp-commands.log" \
  >"$central/ftp.log" 2>&1 &
cleanup_cmds+=("kill $!")
central_ftp_port=$(central_port_of "$central/ftp.port")

cat >>"$ini" <<INI
[server]
host=127.0.0.1
port=$central_db_port
database=general
user=server1
password=$central_db_password
[central]
address=127.0.0.1
http_port=$central_http_port
ftp_port=$central_ftp_port
ftp_user=prog
ftp_password=$central_ftp_password
INI
echo "Central server stand-ins: MySQL 127.0.0.1:$central_db_port, HTTP :$central_http_port, FTP :$central_ftp_port (uploads land in $central/ftp)"
