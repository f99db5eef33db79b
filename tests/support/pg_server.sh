#!/usr/bin/env bash
# A private PostgreSQL server for the tests: pg_server.sh start|stop|restart STATEDIR [durable].
# start makes a cluster in a new directory under /tmp (socket there, no TCP),
# and writes its libpq connection string to STATEDIR/conninfo; stop ends it
# and removes everything; restart restarts the running server. As root the
# server runs as an unprivileged user. The tests' server does not sync its
# files; with durable (the benchmarks) it syncs each commit, as a server does
# by default.
set -u
action=${1:?usage: pg_server.sh start|stop|restart STATEDIR}
state=${2:?usage: pg_server.sh start|stop|restart STATEDIR [durable]}
fsync=off
[ "${3:-}" = durable ] && fsync=on

bindir() {
  local d
  d=$(pg_config --bindir 2>/dev/null)
  if [ -n "$d" ] && [ -x "$d/initdb" ]; then echo "$d"; return; fi
  for d in $(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V -r); do
    [ -x "$d/initdb" ] && { echo "$d"; return; }
  done
  echo "pg_server.sh: no PostgreSQL server programs (install postgresql; see scripts/deps)" >&2
  exit 1
}

# Runs a command as the server's user.
as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u "$owner" -- "$@"
  else
    "$@"
  fi
}

owner=postgres
id -u postgres >/dev/null 2>&1 || owner=nobody
bin=$(bindir)

stop() {
  [ -f "$state/home" ] || return 0
  local home
  home=$(cat "$state/home")
  [ -d "$home/data" ] && as_owner "$bin/pg_ctl" -D "$home/data" -m immediate -w stop >/dev/null 2>&1
  case $home in /tmp/zkt-pg-*) rm -rf "$home" ;; esac
  rm -f "$state/home" "$state/conninfo"
}

start() {
  stop
  mkdir -p "$state"
  local home password
  home=$(mktemp -d /tmp/zkt-pg-XXXXXX) || exit 1
  echo "$home" >"$state/home"
  password=$(od -An -N12 -tx1 /dev/urandom | tr -d ' \n')
  echo "$password" >"$home/pwfile"
  [ "$(id -u)" -eq 0 ] && chown -R "$owner" "$home"
  chmod 700 "$home"
  as_owner "$bin/initdb" -D "$home/data" -U zkt --pwfile="$home/pwfile" -A scram-sha-256 \
    -E UTF8 --locale=C --no-sync >"$home/initdb.log" 2>&1 || { cat "$home/initdb.log" >&2; exit 1; }
  cat >>"$home/data/postgresql.conf" <<CONF
listen_addresses = ''
unix_socket_directories = '$home'
port = 5432
fsync = $fsync
max_connections = 100
CONF
  as_owner "$bin/pg_ctl" -D "$home/data" -l "$home/server.log" -w -t 60 start >/dev/null ||
    { cat "$home/server.log" >&2; exit 1; }
  PGPASSWORD=$password "$bin/psql" -q -h "$home" -U zkt -d postgres \
    -c 'CREATE DATABASE zkttest' >/dev/null || exit 1
  echo "host=$home port=5432 dbname=zkttest user=zkt password=$password" >"$state/conninfo"
}

restart() {
  local home
  home=$(cat "$state/home") || exit 1
  as_owner "$bin/pg_ctl" -D "$home/data" -l "$home/server.log" -m fast -w -t 60 restart >/dev/null
}

case $action in
  start) start ;;
  stop) stop ;;
  restart) restart ;;
  *) echo "pg_server.sh: unknown action $action" >&2; exit 1 ;;
esac
