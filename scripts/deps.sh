#!/usr/bin/env bash
# deps.sh — installs with apt-get whatever the build, the program and the tests need and the
# machine lacks. Safe to run again: it installs nothing when everything is present.
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ make pkg-config mingw-w64 googletest
  # running the Windows programs
  wine wine64 fonts-wine xvfb xauth x11-utils x11-apps fonts-liberation imagemagick
  # tools the scripts use
  python3 python3-pil procps psmisc zip unzip netcat-openbsd curl
  # the HTTP client's test servers
  nginx tinyproxy
  # servers the tests start
  python3-pyftpdlib
  # the FTP client's test servers
  vsftpd
  # the Gopher client's test servers (gophernicus runs per connection under socat)
  gophernicus pygopherd socat
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "deps: installing ${missing[*]}" >&2
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq "${missing[@]}" >&2
  # The tests start vsftpd themselves, on loopback; the package's own service would offer
  # local-user logins on port 21 of every interface, so it is stopped and left disabled.
  if [[ " ${missing[*]} " == *" vsftpd "* ]] && command -v systemctl >/dev/null 2>&1; then
    $SUDO systemctl disable --now vsftpd >/dev/null 2>&1 || true
  fi
fi
