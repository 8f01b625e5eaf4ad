#!/usr/bin/env bash
# make_certs.sh DIR — a test authority and the certificates of the secure test servers, made
# anew for each run with openssl: the authority (ca.pem, the file the tests name in
# Trusted_Certificates), a good certificate for localhost and 127.0.0.1, one that expired on
# 2026-01-31, one for other.example, and a self-signed one. Keys are 2048-bit RSA; nothing
# leaves DIR.
set -euo pipefail
dir=${1:?folder}
mkdir -p "$dir"
cd "$dir"
days=30
subj() { printf '/O=Vorlan tests/CN=%s' "$1"; }

openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days "$days" \
  -subj "$(subj 'Vorlan Test Authority')" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null

# The authority signs with `openssl ca`, which alone sets any validity dates.
mkdir -p ca.db
: >ca.db/index.txt
echo 1000 >ca.db/serial
cat >ca.cnf <<CNF
[ca]
default_ca = test
[test]
database = ca.db/index.txt
serial = ca.db/serial
new_certs_dir = ca.db
certificate = ca.pem
private_key = ca.key
default_md = sha256
policy = anything
copy_extensions = copy
unique_subject = no
[anything]
commonName = supplied
organizationName = optional
CNF

sign() {  # sign NAME SAN [START END]
  local name=$1 san=$2
  openssl req -newkey rsa:2048 -nodes -keyout "$name.key" -out "$name.csr" -subj "$(subj "${san#*:}")" \
    -addext "subjectAltName=$san" -addext "extendedKeyUsage=serverAuth" 2>/dev/null
  local dates=(-days "$days")
  [ $# -lt 4 ] || dates=(-startdate "$3" -enddate "$4")
  openssl ca -batch -config ca.cnf -notext "${dates[@]}" -in "$name.csr" -out "$name.pem" 2>/dev/null
  rm -f "$name.csr"
}
sign server "DNS:localhost,IP:127.0.0.1"
sign expired "DNS:localhost,IP:127.0.0.1" 20250101000000Z 20260131235959Z
sign other "DNS:other.example"
openssl req -x509 -newkey rsa:2048 -nodes -keyout self.key -out self.pem -days "$days" \
  -subj "$(subj localhost)" -addext "subjectAltName=DNS:localhost,IP:127.0.0.1" 2>/dev/null
chmod 600 ./*.key
