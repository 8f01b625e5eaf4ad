#!/usr/bin/env bash
# https-download.sh [RUNS] — times `pxdump -o` against `curl -o` downloading the same 200 MB
# file from nginx over TLS on loopback, in one run, and prints both times and their ratio
# (pxdump ÷ curl: the target is at most 1.25). Both trust the test authority the peers make,
# and both downloads are compared byte for byte with the served file before timing. Each figure
# is the best of RUNS runs (default 5), the two programs taking turns.
#
# Builds pxdump (native preset) and starts its own nginx (tests/peers/http-peers) in
# build/bench/https, stopping it on the way out. Not a test: scripts/test.sh never runs it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=$root/build/bench/https
mkdir -p "$work"
peers=$work/peers
trap '"$root/tests/peers/http-peers" stop "$peers" >/dev/null 2>&1 || true' EXIT
VORLAN_LARGE_FILE_BYTES=${BENCH_BYTES:-200000000} "$root/tests/peers/http-peers" start "$peers" >/dev/null
# shellcheck disable=SC1091
. "$peers/ports.env"
/usr/bin/python3 "$root/bench/download-race.py" "HTTPS download from nginx" "${1:-5}" \
  "https://127.0.0.1:$TLS_PORT/large.bin" "$SITE/large.bin" "$work" "$CA"
