# Shared by the benchmarks that measure a server of ours against nginx on loopback; sourced, not run.
# Provides: NGINX (the binary), WORK (a temporary folder removed on exit with every process in PIDS),
# free_port, and start_nginx ROOT PORT [CLOSE_PORT] (one worker, sendfile, no access log, serving ROOT;
# on CLOSE_PORT, when given, the same files with every connection closed after its reply).

have_nginx() { command -v nginx > /dev/null || [[ -x /usr/sbin/nginx ]]; }
if ! command -v wrk > /dev/null || ! have_nginx; then
  SUDO=""
  if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends wrk nginx-light || $SUDO apt-get install -y -qq wrk nginx
fi
NGINX=$(command -v nginx || echo /usr/sbin/nginx)

WORK=$(mktemp -d)
# nginx's worker does not run as root: it must be able to read the served files.
chmod 755 "$WORK"
mkdir -p "$WORK/logs"
PIDS=()
cleanup() {
  for pid in "${PIDS[@]}"; do kill "$pid" 2> /dev/null || true; done
  wait 2> /dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# Starts nginx serving ROOT on 127.0.0.1:PORT; its master's pid is left in NGINX_MASTER and in PIDS.
start_nginx() {
  local root=$1 port=$2 close_server=""
  if [[ -n "${3:-}" ]]; then
    close_server="server { listen 127.0.0.1:$3; keepalive_timeout 0; root $root; location / { default_type application/octet-stream; } }"
  fi
  cat > "$WORK/nginx.conf" << CONF
worker_processes 1;
daemon off;
pid $WORK/nginx.pid;
error_log $WORK/logs/error.log;
worker_rlimit_nofile 8192;
events { worker_connections 4096; }
http {
  access_log off;
  sendfile on;
  tcp_nopush on;
  keepalive_requests 1000;
  client_body_temp_path $WORK/body_temp;
  proxy_temp_path $WORK/proxy_temp;
  fastcgi_temp_path $WORK/fastcgi_temp;
  uwsgi_temp_path $WORK/uwsgi_temp;
  scgi_temp_path $WORK/scgi_temp;
  server {
    listen 127.0.0.1:$port;
    root $root;
    location / { default_type application/octet-stream; }
  }
  $close_server
}
CONF
  "$NGINX" -p "$WORK" -c "$WORK/nginx.conf" &
  NGINX_MASTER=$!
  PIDS+=("$NGINX_MASTER")
}
