#!/usr/bin/env bash
# Generates the development secrets of the local services (idempotent: existing files are kept).
#   ca.pem / ca-key.pem          local development certificate authority
#   server.pem / server-key.pem  certificate for 127.0.0.1 and localhost, signed by that CA
#   session-key.pem / session-pub.pem   RS256 key pair for session tokens
#   minisign.key.pem             Ed25519 private key of the update signer (PKCS#8)
#   minisign.pub                 the matching minisign public key file
#   minisign.pub.b64             base64 of minisign.pub (the form the updater setting takes)
#   sentry-key                   the crash-report public key (32 hex digits)
#   auth-secret-key              the authentication stand-in's Backend API secret key
# Usage: scripts/dev-secrets.sh [folder]   (default: .dev-secrets at the repository root)
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-${DEV_SECRETS_DIR:-$PWD/.dev-secrets}}"
mkdir -p "$out"
chmod 700 "$out"
cd "$out"
umask 077

if [ ! -s ca.pem ] || [ ! -s ca-key.pem ]; then
  openssl req -x509 -newkey rsa:2048 -nodes -sha256 -days 3650 \
    -keyout ca-key.pem -out ca.pem -subj "/CN=sundew local development CA" \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
  rm -f server.pem server-key.pem
fi

if [ ! -s server.pem ] || [ ! -s server-key.pem ]; then
  cat >server.ext <<'EOF'
basicConstraints=CA:FALSE
keyUsage=critical,digitalSignature,keyEncipherment
extendedKeyUsage=serverAuth
subjectAltName=IP:127.0.0.1,DNS:localhost
EOF
  openssl req -newkey rsa:2048 -nodes -sha256 -keyout server-key.pem -out server.csr \
    -subj "/CN=127.0.0.1" 2>/dev/null
  openssl x509 -req -in server.csr -CA ca.pem -CAkey ca-key.pem -CAcreateserial \
    -out server.pem -days 825 -sha256 -extfile server.ext 2>/dev/null
  rm -f server.csr server.ext ca.srl
fi

if [ ! -s session-key.pem ]; then
  openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out session-key.pem 2>/dev/null
  rm -f session-pub.pem
fi
[ -s session-pub.pem ] || openssl pkey -in session-key.pem -pubout -out session-pub.pem

if [ ! -s minisign.key.pem ]; then
  openssl genpkey -algorithm ed25519 -out minisign.key.pem
  rm -f minisign.pub minisign.pub.b64
fi
if [ ! -s minisign.pub ]; then
  # minisign public key: "Ed" + 8-byte key id + 32-byte raw Ed25519 public key, base64 on line two.
  keyid_hex="$(openssl rand -hex 8)"
  raw_pub_hex="$(openssl pkey -in minisign.key.pem -pubout -outform DER | tail -c 32 | od -An -v -tx1 | tr -d ' \n')"
  keyid_upper="$(printf '%s' "$keyid_hex" | fold -w2 | tac | tr -d '\n' | tr 'a-f' 'A-F')"
  {
    printf 'untrusted comment: minisign public key %s\n' "$keyid_upper"
    printf '%b' "$(printf '4564%s%s' "$keyid_hex" "$raw_pub_hex" | sed 's/../\\x&/g')" | base64 -w0
    printf '\n'
  } >minisign.pub
  rm -f minisign.pub.b64
fi
[ -s minisign.pub.b64 ] || base64 -w0 minisign.pub >minisign.pub.b64

[ -s sentry-key ] || openssl rand -hex 16 >sentry-key
[ -s auth-secret-key ] || printf 'sk_test_%s\n' "$(openssl rand -hex 24)" >auth-secret-key

chmod 600 ./*
chmod 644 ca.pem server.pem session-pub.pem minisign.pub minisign.pub.b64
