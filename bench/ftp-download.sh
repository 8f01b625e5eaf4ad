#!/usr/bin/env bash
# ftp-download.sh [RUNS] — times `pxdump -o` against `curl -o` downloading the same 200 MB file
# from vsftpd over loopback, in one run, and prints both times and their ratio (pxdump ÷ curl:
# the target is at most 1.25). Before timing, both downloads are compared byte for byte with
# the served file. Each figure is the best of RUNS runs (default 5), the two programs taking
# turns. Both log in anonymously, take one passive data connection and transfer in binary type.
#
# Builds pxdump (native preset) and starts its own FTP peers (tests/peers/ftp-peers; vsftpd
# needs root) in build/bench/ftp, stopping them on the way out. Not a test: scripts/test.sh
# never runs it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=$root/build/bench/ftp
mkdir -p "$work"
peers=$work/peers
trap '"$root/tests/peers/ftp-peers" stop "$peers" >/dev/null 2>&1 || true' EXIT
VORLAN_FTP_LARGE_BYTES=${BENCH_BYTES:-200000000} "$root/tests/peers/ftp-peers" start "$peers" >/dev/null
# shellcheck disable=SC1091
. "$peers/ports.env"
[ "$VSFTPD_PORT" != 0 ] || { echo "bench: vsftpd did not run (it needs root)" >&2; exit 1; }
/usr/bin/python3 "$root/bench/download-race.py" "FTP download from vsftpd" "${1:-5}" \
  "ftp://127.0.0.1:$VSFTPD_PORT/pub/large.bin" "$SITE/anon/pub/large.bin" "$work"
