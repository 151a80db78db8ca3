#!/usr/bin/env bash
# Upload bench, side by side against one loopback pyftpdlib server: 200 JPEGs
# of 640x480 (CFtpClient vs lftp mput in one session) and one 50 MB file
# (CFtpClient vs curl). Plain FTP in active mode, or with "ftps" explicit
# FTPS in passive mode (self-signed certificate: pinned by CFtpClient, not
# verified by the peer; TLS required on every connection). curl 7.88 cannot
# upload to pyftpdlib over FTPS (its data connection is reset), so with
# "ftps" the big file's peer is lftp's put.
# usage: bench/publish/run.sh BUILD_DIR [ftps]   (BUILD_DIR/bin/ftp_upload_bench)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
bench="$1/bin/ftp_upload_bench"
work="$(mktemp -d /tmp/vesper-ftp-bench-XXXXXX)"
trap 'kill $server 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir -p "$work/home"

"$here/make_inputs.sh" "$work"

tests="$here/../../publish/tests"
server_options=() lftp_setup="set ftp:passive-mode off;" curl_options=(--ftp-port -) peer=curl
if [ "${2:-}" = ftps ]; then
  cert="$tests/tls/self-signed.pem"
  server_options=(--tls explicit "$cert")
  export VESPER_BENCH_PASSIVE=1 VESPER_BENCH_TLS=explicit
  VESPER_BENCH_PIN=$(openssl x509 -in "$cert" -noout -fingerprint -sha256 | cut -d= -f2)
  export VESPER_BENCH_PIN
  lftp_setup="set ftp:passive-mode on; set ftp:ssl-force true; set ftp:ssl-protect-data true; set ssl:verify-certificate no;"
  peer="lftp put"
fi
/usr/bin/python3 "$tests/pyftpd_server.py" "$work/home" "${server_options[@]}" > "$work/port" &
server=$!
for _ in $(seq 50); do [ -s "$work/port" ] && break; sleep 0.1; done
port=$(head -1 "$work/port")
url="ftp://bob:secret@127.0.0.1:$port"

seconds() { local s e; s=$(date +%s.%N); "$@" > /dev/null; e=$(date +%s.%N); echo "$e - $s" | bc; }

jpg_bytes=$(cat "$work"/jpg/*.jpg | wc -c)
for round in 1 2 3 4 5; do
  rm -rf "$work/home/"*
  v=$(seconds "$bench" 127.0.0.1 "$port" bob secret vesper "$work"/jpg/*.jpg)
  l=$(seconds lftp -e "$lftp_setup set cmd:fail-exit yes; mkdir -p lftp; cd lftp; lcd $work/jpg; mput *.jpg; quit" \
        -u bob,secret -p "$port" 127.0.0.1)
  vb=$(seconds "$bench" 127.0.0.1 "$port" bob secret big "$work/big.bin")
  if [ "${2:-}" = ftps ]; then
    c=$(seconds lftp -e "$lftp_setup set cmd:fail-exit yes; mkdir -p curl; put $work/big.bin -o curl/big.bin; quit" \
          -u bob,secret -p "$port" 127.0.0.1)
  else
    c=$(seconds curl -s -S "${curl_options[@]}" --ftp-create-dirs -T "$work/big.bin" "$url/curl/big.bin")
  fi
  cmp -s "$work/big.bin" "$work/home/big/big.bin" && cmp -s "$work/big.bin" "$work/home/curl/big.bin"
  [ "$(ls "$work/home/vesper" | wc -l)" = 200 ] && [ "$(ls "$work/home/lftp" | wc -l)" = 200 ]
  printf 'round %d: 200 JPEGs (%d bytes): vesper %.2f s, lftp mput %.2f s (ratio %.2f); 50 MB: vesper %.2f s (%.1f MB/s), %s %.2f s (%.1f MB/s), throughput ratio %.2f\n' \
    "$round" "$jpg_bytes" "$v" "$l" "$(echo "$v / $l" | bc -l)" "$vb" "$(echo "50 / $vb" | bc -l)" \
    "$peer" "$c" "$(echo "50 / $c" | bc -l)" "$(echo "$c / $vb" | bc -l)"
done
