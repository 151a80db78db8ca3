#!/usr/bin/env bash
# SFTP upload bench, side by side against one loopback sshd (started with its
# own keys by publish/tests/sshd_server.py): 200 JPEGs of 640x480
# (CSftpClient vs OpenSSH's `sftp -b` with put in one session) and one 50 MB
# file (the same two).
# usage: bench/publish/run_sftp.sh BUILD_DIR   (BUILD_DIR/bin/ftp_upload_bench)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
bench="$1/bin/ftp_upload_bench"
work="$(mktemp -d /tmp/vesper-sftp-bench-XXXXXX)"
server=
trap '[ -n "$server" ] && kill $server 2>/dev/null; rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/keys"

"$here/make_inputs.sh" "$work"

/usr/bin/python3 "$here/../../publish/tests/sshd_server.py" "$work/keys" > "$work/port" &
server=$!
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.1; done
port=$(head -1 "$work/port")
user=$(id -un)
export VESPER_BENCH_SSH_KEY="$work/keys/client_key" VESPER_BENCH_SSH_PIN="$(cat "$work/keys/host_key.sha256")"
known="$work/known_hosts"
echo "[127.0.0.1]:$port $(cat "$work/keys/host_key.pub")" > "$known"
sftp_peer() { sftp -q -b "$1" -i "$work/keys/client_key" -o UserKnownHostsFile="$known" -P "$port" "$user@127.0.0.1"; }

seconds() { local s e; s=$(date +%s.%N); "$@" > /dev/null; e=$(date +%s.%N); echo "$e - $s" | bc; }

printf 'mkdir %s/home/sftp\ncd %s/home/sftp\nlcd %s/jpg\nput *.jpg\n' "$work" "$work" "$work" > "$work/many.batch"
printf -- '-mkdir %s/home/sftpbig\nput %s/big.bin %s/home/sftpbig/big.bin\n' "$work" "$work" "$work" > "$work/big.batch"
jpg_bytes=$(cat "$work"/jpg/*.jpg | wc -c)
for round in 1 2 3 4 5; do
  rm -rf "$work/home/"*
  v=$(seconds "$bench" 127.0.0.1 "$port" "$user" "" "$work/home/vesper" "$work"/jpg/*.jpg)
  s=$(seconds sftp_peer "$work/many.batch")
  vb=$(seconds "$bench" 127.0.0.1 "$port" "$user" "" "$work/home/big" "$work/big.bin")
  sb=$(seconds sftp_peer "$work/big.batch")
  cmp -s "$work/big.bin" "$work/home/big/big.bin" && cmp -s "$work/big.bin" "$work/home/sftpbig/big.bin"
  [ "$(ls "$work/home/vesper" | wc -l)" = 200 ] && [ "$(ls "$work/home/sftp" | wc -l)" = 200 ]
  printf 'round %d: 200 JPEGs (%d bytes): vesper %.2f s, sftp -b %.2f s (ratio %.2f); 50 MB: vesper %.2f s (%.1f MB/s), sftp -b %.2f s (%.1f MB/s), throughput ratio %.2f\n' \
    "$round" "$jpg_bytes" "$v" "$s" "$(echo "$v / $s" | bc -l)" "$vb" "$(echo "50 / $vb" | bc -l)" \
    "$sb" "$(echo "50 / $sb" | bc -l)" "$(echo "$sb / $vb" | bc -l)"
done
