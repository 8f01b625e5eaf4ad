#!/usr/bin/env bash
# deps.sh — installs with apt-get whatever the build, the program and the tests need and the
# machine lacks. Safe to run again: it installs nothing when everything is present.
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ make pkg-config mingw-w64 googletest
  # secure connections and compressed bodies: OpenSSL and zlib natively, zlib for the Windows
  # build (which uses the system's own TLS)
  libssl-dev zlib1g-dev libz-mingw-w64-dev
  # the sanitizer build and the fuzz targets (clang with its sanitizer runtimes and symbolizer)
  clang-14 libclang-rt-14-dev llvm-14
  # running the Windows programs
  wine wine64 fonts-wine xvfb xauth x11-utils x11-apps fonts-liberation imagemagick
  # tools the scripts use
  python3 python3-pil procps psmisc zip unzip netcat-openbsd curl
  # the HTTP client's test servers (fcgiwrap runs the forms tests' CGI script behind nginx)
  nginx tinyproxy fcgiwrap
  # servers the tests start
  python3-pyftpdlib
  # the FTP client's test servers
  vsftpd
  # the Gopher client's test servers (gophernicus runs per connection under socat)
  gophernicus pygopherd socat
  # the news client's test server (tests/peers/news-peers runs its own copy)
  inn2
  # the printer of the printing tests (tests/peers/print-peers runs its own cupsd) and the
  # tools that read the PDF it writes
  cups printer-driver-cups-pdf poppler-utils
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
  # Another install on the machine (a second checkout's set-up) holds dpkg's lock: wait for it.
  lock=(-o DPkg::Lock::Timeout=1200)
  $SUDO apt-get "${lock[@]}" update -qq
  # Packages must not start their services here (inn2 and the mail server it brings would):
  # the tests start what they need. Without an init system's own rule, one is put in place
  # for the install.
  policy=/usr/sbin/policy-rc.d
  own_policy=""
  if [ ! -e "$policy" ]; then
    printf '#!/bin/sh\nexit 101\n' | $SUDO tee "$policy" >/dev/null
    $SUDO chmod 755 "$policy"
    own_policy=1
  fi
  status=0
  $SUDO apt-get "${lock[@]}" install -y -qq "${missing[@]}" >&2 || status=$?
  # inn2's set-up stops when the machine's name has no domain (a bare "vm" or "localhost"):
  # it is finished with a configuration that names one, leaving /etc/news as it is.
  if dpkg-query -W -f='${Status}' inn2 2>/dev/null | grep -q "half-configured\|unpacked"; then
    conf=$(mktemp)
    sed 's/^#*domain:.*/domain: localdomain/' /etc/news/inn.conf >"$conf"
    chmod 644 "$conf"
    $SUDO env INNCONF="$conf" dpkg --configure -a >&2 && status=0
    rm -f "$conf"
  fi
  # The tests start vsftpd themselves, on loopback; the package's own service would offer
  # local-user logins on port 21 of every interface, so it is left stopped and disabled.
  if [[ " ${missing[*]} " == *" vsftpd "* ]] && command -v systemctl >/dev/null 2>&1; then
    $SUDO systemctl disable --now vsftpd >/dev/null 2>&1 || true
  fi
  [ -z "$own_policy" ] || $SUDO rm -f "$policy"
  [ "$status" -eq 0 ] || exit "$status"
fi
