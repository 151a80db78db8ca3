// usage: make_sound.js OUT.pcm SECONDS — 16-bit 8000 Hz speech-like test
// sound: a gliding tone with a slow vowel-like envelope over soft noise.
'use strict';
const fs = require('node:fs');
const [out, seconds] = [process.argv[2], Number(process.argv[3])];
const n = seconds * 8000;
const pcm = new Int16Array(n);
let seed = 1, phase = 0;
for (let i = 0; i < n; i++) {
  seed = (Math.imul(seed, 1103515245) + 12345) >>> 0;
  const noise = (seed / 4294967296 - 0.5) * 1500;
  phase += (2 * Math.PI * (150 + 100 * Math.sin(i / 24000))) / 8000;
  const envelope = 0.5 + 0.5 * Math.sin(i / 1300);
  pcm[i] = Math.round(envelope * (7000 * Math.sin(phase) + 2500 * Math.sin(3 * phase)) + noise);
}
fs.writeFileSync(out, Buffer.from(pcm.buffer));
