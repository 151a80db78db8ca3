// The page players' GSM 06.10 decoder against libgsm: every sample of every
// frame must match what libgsm decodes from the same bytes.
//   GSM_REF=path/to/gsm_ref node --test gsm.test.js
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const gsm = require('../gsm.js');

const GSM_REF = process.env.GSM_REF || 'gsm_ref';
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'vesper-gsm-'));
test.after(() => fs.rmSync(work, { recursive: true, force: true }));

// Deterministic pseudo-random numbers in [0, 1).
function lcg(seed) {
  let s = seed >>> 0;
  return () => ((s = (Math.imul(s, 1664525) + 1013904223) >>> 0) / 4294967296);
}

function samples(n, f) {
  const out = new Int16Array(n);
  for (let i = 0; i < n; i++) out[i] = Math.max(-32768, Math.min(32767, Math.round(f(i))));
  return out;
}

// Signals that reach the codec's corners: quiet, loud, clipped, pitched,
// changing pitch, noise, clicks, and a length that ends mid-frame.
const rnd = lcg(7);
const SIGNALS = {
  silence: samples(1600, () => 0),
  sweep: samples(16000, (i) => 12000 * Math.sin(2 * Math.PI * (100 * i + 0.2 * i * i / 16) / 8000)),
  square_clipped: samples(8000, (i) => ((i >> 5) & 1 ? 40000 : -40000)),
  noise_full_scale: samples(8000, () => (rnd() * 2 - 1) * 32768),
  vowel_like: samples(12000, (i) => 6000 * Math.sin(i / 9) + 3000 * Math.sin(i / 3.1) * Math.sin(i / 400)),
  clicks: samples(4000, (i) => (i % 97 === 0 ? 32767 : (i % 151 === 0 ? -32768 : 0))),
  uneven_length: samples(1234, (i) => 2000 * Math.sin(i / 5)),
};

function ref(...args) { execFileSync(GSM_REF, args, { stdio: ['ignore', 'ignore', 'inherit'] }); }

function readSamples(file) {
  const b = fs.readFileSync(file);
  return new Int16Array(b.buffer, b.byteOffset, b.length / 2);
}

// libgsm's samples for `encoded` (a file in the given layout).
function libgsmDecode(encoded, wav49) {
  const out = encoded + '.raw';
  ref('decode', ...(wav49 ? ['--wav49'] : []), encoded, out);
  return readSamples(out);
}

function assertSameSamples(actual, expected) {
  assert.strictEqual(actual.length, expected.length, 'sample count');
  for (let i = 0; i < expected.length; i++) {
    if (actual[i] !== expected[i])
      assert.fail(`sample ${i} (frame ${Math.floor(i / 160)}): ${actual[i]}, libgsm ${expected[i]}`);
  }
}

for (const layout of [{ name: 'plain', wav49: false, ext: '.gsm' }, { name: 'wav49', wav49: true, ext: '.wav' }]) {
  test(`${layout.name} frames encoded by libgsm decode to libgsm's samples`, async (t) => {
    for (const [name, pcm] of Object.entries(SIGNALS)) {
      await t.test(name, () => {
        const raw = path.join(work, name + '.pcm');
        fs.writeFileSync(raw, Buffer.from(pcm.buffer));
        const encoded = path.join(work, name + layout.ext);
        ref('encode', ...(layout.wav49 ? ['--wav49'] : []), raw, encoded);
        assertSameSamples(gsm.decodeGsm(fs.readFileSync(encoded)), libgsmDecode(encoded, layout.wav49));
      });
    }
  });
}

// Random parameter bits reach what no encoder writes: lags outside 40..120,
// extreme gains and log area ratios, saturation in every filter.
test('random frames decode to libgsm\'s samples', async (t) => {
  const bits = lcg(2026);
  const randomBytes = (n) => Uint8Array.from({ length: n }, () => Math.floor(bits() * 256));
  await t.test('plain, one frame without signature among them', () => {
    const bytes = randomBytes(33 * 400);
    for (let f = 0; f < 400; f++) bytes[f * 33] = (f === 123 ? 0x50 : 0xD0) | (bytes[f * 33] & 0x0F);
    const file = path.join(work, 'random.gsm');
    fs.writeFileSync(file, bytes);
    assertSameSamples(gsm.decodeGsm(bytes), libgsmDecode(file, false));
  });
  await t.test('wav49', () => {
    const header = fs.readFileSync(path.join(work, 'sweep.wav')).subarray(0, 60);
    const file = path.join(work, 'random.wav');
    const bytes = Buffer.concat([header, Buffer.from(randomBytes(65 * 200))]);
    bytes.writeUInt32LE(65 * 200, 56);
    fs.writeFileSync(file, bytes);
    assertSameSamples(gsm.decodeGsm(bytes), libgsmDecode(file, true));
  });
});

test('file shapes', async (t) => {
  const frame = fs.readFileSync(path.join(work, 'sweep.gsm')).subarray(0, 33);
  const cases = [
    { name: 'empty', bytes: Buffer.alloc(0), samples: 0 },
    { name: 'partial frame is dropped', bytes: Buffer.concat([frame, frame.subarray(0, 20)]), samples: 160 },
    { name: 'RIFF of another format', bytes: Buffer.from('RIFF\x24\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0', 'latin1'), samples: null },
    { name: 'RIFF cut inside its header', bytes: Buffer.from('RIFF\0\0\0\0WA', 'latin1'), samples: null },
  ];
  for (const c of cases) {
    await t.test(c.name, () => {
      const out = gsm.decodeGsm(c.bytes);
      assert.strictEqual(out === null ? null : out.length, c.samples);
    });
  }
  await t.test('float samples are scaled by 1/32768', () => {
    assert.deepStrictEqual(Array.from(gsm.toFloat(Int16Array.of(-32768, 0, 16384))), [-1, 0, 0.5]);
  });
});
