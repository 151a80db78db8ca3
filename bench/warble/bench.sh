#!/usr/bin/env bash
# Sound conversions of `vesper-cli convert` against libgsm's own `toast` and
# against sox, whole process against whole process, on ten minutes of
# generated sound. Usage: bench/warble/bench.sh [path/to/vesper-cli]
# (build it with -DCMAKE_BUILD_TYPE=Release). Prints hyperfine's tables and
# the peak memory of each side. Installs its peers when they are missing.
set -euo pipefail
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
for tool in hyperfine:hyperfine sox:sox toast:libgsm-tools; do
  command -v "${tool%%:*}" >/dev/null ||
    $sudo apt-get install -y -qq --no-install-recommends "${tool#*:}"
done
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cli="$(realpath "${1:-$here/../../build/bench/bin/vesper-cli}")"
runs="${RUNS:-5}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"

# Ten minutes of a gliding tone over pink noise.
sox -n -r 8000 -c 1 -b 16 mono8k.wav synth 600 sine 200-3000 pinknoise remix - vol 0.4
sox -n -r 44100 -c 2 -b 16 stereo44k.wav synth 600 sine 200-3000 pinknoise vol 0.4
sox mono8k.wav -t raw mono8k.raw                   # the same samples for toast
sox mono8k.wav -e mu-law -b 8 speech.au            # Sun AU, mu-law
toast -l -c mono8k.raw > speech.gsm                # raw GSM 06.10

# One comparison: hyperfine's runs summarised as wall-clock mean and minimum
# and the CPU time (user + system), which stays steady on a busy machine.
bench() {
  hyperfine --style none --warmup 1 --runs "$runs" --export-json "$work/r.json" "${@:2}" >/dev/null
  python3 - "$1" "$work/r.json" <<'PY'
import json, sys
title, path = sys.argv[1], sys.argv[2]
res = json.load(open(path))["results"]
cpu = [r["user"] + r["system"] for r in res]   # means over the runs
print(f"### {title}\n")
print("| command | wall mean [ms] | wall min [ms] | CPU [ms] | vesper / this, CPU |")
print("|:---|---:|---:|---:|---:|")
for r, c in zip(res, cpu):
    print(f"| {r['command']} | {r['mean']*1000:.0f} ± {r['stddev']*1000:.0f} "
          f"| {r['min']*1000:.0f} | {c*1000:.0f} | {cpu[0]/c:.2f} |")
print()
PY
}

bench "8000 Hz mono WAV to GSM" \
  -n vesper "$cli convert mono8k.wav out1.gsm" \
  -n toast "toast -l -c mono8k.raw > out1t.gsm"
cmp out1.gsm out1t.gsm && echo "vesper's and toast's GSM files are identical." && echo

bench "44100 Hz stereo WAV to GSM" \
  -n vesper "$cli convert stereo44k.wav out2.gsm" \
  -n sox "sox stereo44k.wav -r 8000 -c 1 out2s.gsm rate -q"

bench "AU to WAV49" \
  -n vesper "$cli convert speech.au out3.wav" \
  -n sox "sox speech.au -e gsm-full-rate out3s.wav"

bench "raw GSM to WAV49" \
  -n vesper "$cli convert speech.gsm out4.wav" \
  -n sox "sox speech.gsm -e gsm-full-rate out4s.wav"

# Peak resident memory (max RSS of the child, KiB) of one conversion each.
peak() { python3 -c 'import resource, subprocess, sys
subprocess.run(sys.argv[1:], check=True, stdout=subprocess.DEVNULL)
print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)' "$@"; }
echo "### Peak memory, 44100 Hz stereo WAV ($(( $(stat -c %s stereo44k.wav) / 1000000 )) MB) to GSM"
echo
echo "| command | peak RSS [MiB] |"
echo "|:---|---:|"
echo "| vesper | $(( $(peak "$cli" convert stereo44k.wav out5.gsm) / 1024 )) |"
echo "| sox | $(( $(peak sox stereo44k.wav -r 8000 -c 1 out5s.gsm rate -q) / 1024 )) |"
cmp -s out2.gsm out5.gsm && echo && echo "The same GSM file as the timed runs."
