#!/usr/bin/env bash
# The upload benches' inputs in WORK: jpg/ with 200 distinct 640x480 JPEGs
# (a gradient with noise, through cjpeg, quality 85) and big.bin, 50 MB of
# random bytes.
# usage: bench/publish/make_inputs.sh WORK
set -euo pipefail
work="$1"
mkdir -p "$work/jpg"
/usr/bin/python3 - "$work/jpg" <<'PY'
import os, random, subprocess, sys
out = sys.argv[1]
for n in range(200):
    rnd = random.Random(n)
    rows = bytearray()
    for y in range(480):
        for x in range(640):
            v = (x + y + n * 3) & 255
            rows += bytes(((v + rnd.randrange(24)) & 255, (x * n) & 255, (y + rnd.randrange(24)) & 255))
    ppm = b"P6 640 480 255\n" + bytes(rows)
    with open(os.path.join(out, "img%03d.jpg" % n), "wb") as f:
        subprocess.run(["cjpeg", "-quality", "85"], input=ppm, stdout=f, check=True)
PY
head -c $((50 * 1024 * 1024)) /dev/urandom > "$work/big.bin"
