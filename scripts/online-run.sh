#!/usr/bin/env bash
# Runs the sample game online on this machine: an update server (nginx on
# loopback serving the build's update server tree, resource versions 1 to 3),
# a directory server and a game server (the project's own test peer,
# tests/support/game_server.py), then kthost on a game folder made for the
# run: the build's packs of resource version 1 and the sample's streaming
# assets with the directory server's address. kthost updates the game to
# resource version 3 and logs in; at the end the peers are stopped.
#
#   scripts/online-run.sh [kthost option...]    (BUILD=folder, default build)
#
# Everything of the run lies in <build>/online/: the game folder game/ (its
# logs in game/logs/), nginx's files and request log, the servers' reports.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build}
work=$build/online
for needed in "$build/apps/kthost" "$build/game/update-server/sample/version.txt" "$build/game/assets/package"; do
  if [ ! -e "$needed" ]; then
    echo "online-run: $needed is missing; run make build first" >&2
    exit 1
  fi
done
nginx=$(command -v nginx || echo /usr/sbin/nginx)
rm -rf "$work"
mkdir -p "$work/temp" "$work/game"
work=$(cd "$work" && pwd)

pids=()
stop() {
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  wait 2>/dev/null || true
}
trap stop EXIT

# The first line a peer writes to its report: its port.
port_of() {
  for _ in $(seq 100); do
    if [ -s "$1" ]; then
      head -n 1 "$1"
      return
    fi
    sleep 0.1
  done
  echo "online-run: no port in $1" >&2
  exit 1
}

# The update server.
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
{
  [ "$(id -u)" = 0 ] && echo "user root;"
  cat <<EOF
pid $work/nginx.pid;
events { worker_connections 64; }
http {
  access_log $work/nginx-access.log;
  default_type application/octet-stream;
  client_body_temp_path $work/temp/body;
  proxy_temp_path $work/temp/proxy;
  fastcgi_temp_path $work/temp/fastcgi;
  uwsgi_temp_path $work/temp/uwsgi;
  scgi_temp_path $work/temp/scgi;
  root $(cd "$build/game/update-server" && pwd);
  server { listen 127.0.0.1:$port; }
}
EOF
} > "$work/nginx.conf"
"$nginx" -p "$work" -c "$work/nginx.conf" -e "$work/nginx-error.log" -g "daemon off; master_process off;" &
pids+=($!)
echo "online-run: update server http://127.0.0.1:$port/ serving $build/game/update-server/"

# The directory server: the version description names the update server,
# the version list is the update server's own.
mkfifo "$work/peers-stdin"
version_xml="<version value=\"100\" compatible_version=\"100\" minimum_resource_version=\"1\">\
<update method=\"msg\"/><description name=\"0.1.0\" content=\"sample\"/>\
<resource_update packprefix=\"sample\" packext=\".png\" project=\"sample\">\
<address url=\"http://127.0.0.1:$port\"/></resource_update></version>"
python3 tests/support/game_server.py --mode dir --version-text "$version_xml" \
  --version-list "$(cat "$build/game/update-server/sample/version.txt")" \
  <>"$work/peers-stdin" >"$work/dir-server.txt" &
pids+=($!)
dir_port=$(port_of "$work/dir-server.txt")
echo "online-run: directory server 127.0.0.1:$dir_port"

# The game server, which takes the password demo-pass.
KT_TEST_PASSWORD=demo-pass python3 tests/support/game_server.py --mode game \
  <>"$work/peers-stdin" >"$work/game-server.txt" &
pids+=($!)
game_port=$(port_of "$work/game-server.txt")
echo "online-run: game server 127.0.0.1:$game_port"

# The game folder: the build's packs (resource version 1) and the sample's
# streaming assets with the directory server and the base resource version.
cp -r "$build/game/assets/package" "$work/game/package"
cp -r samples/game/StreamingAssets "$work/game/StreamingAssets"
cat >"$work/game/StreamingAssets/config/update_entry.xml" <<EOF
<update_entry><dir_server><address host="127.0.0.1" port="$dir_port"/></dir_server></update_entry>
EOF
mkdir -p "$work/game/StreamingAssets/res_base"
echo '<res_base_version value="1"/>' >"$work/game/StreamingAssets/res_base/res_base_version.xml"

status=0
KT_GAME_SERVER=127.0.0.1 KT_GAME_PORT=$game_port KT_GAME_PASSWORD=demo-pass \
  "$build/apps/kthost" --game "$work/game" --quit-after 3 "$@" || status=$?
echo "online-run: kthost exited with status $status"
echo "online-run: the update server's requests:"
sed 's/^/  /' "$work/nginx-access.log"
echo "online-run: the game server's report:"
sed 's/^/  /' "$work/game-server.txt"
exit "$status"
