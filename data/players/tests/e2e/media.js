// Small pictures and sounds for the end-to-end tests: BMP and WAV bytes
// written here, turned into GIF and JPEG by vesper-cli's own writers.
'use strict';
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');

// A BMP of w x h: 8 bits with a palette when `palette` is given (GIF needs
// it), else 24 bits. pixel(x, y) gives a palette index or [r, g, b].
function bmp(w, h, pixel, palette) {
  const bits = palette ? 8 : 24;
  const row = Math.ceil((w * bits) / 32) * 4;
  const paletteBytes = palette ? 1024 : 0;
  const offset = 54 + paletteBytes;
  const b = Buffer.alloc(offset + row * h);
  b.write('BM', 0, 'latin1');
  b.writeUInt32LE(b.length, 2);
  b.writeUInt32LE(offset, 10);
  b.writeUInt32LE(40, 14);
  b.writeInt32LE(w, 18);
  b.writeInt32LE(h, 22);
  b.writeUInt16LE(1, 26);
  b.writeUInt16LE(bits, 28);
  b.writeUInt32LE(row * h, 34);
  if (palette) {
    b.writeUInt32LE(256, 46);
    palette.forEach(([r, g, bl], i) => { b[54 + 4 * i] = bl; b[55 + 4 * i] = g; b[56 + 4 * i] = r; });
  }
  for (let y = 0; y < h; y++) {
    const at = offset + (h - 1 - y) * row; // rows bottom-up
    for (let x = 0; x < w; x++) {
      const p = pixel(x, y);
      if (palette) b[at + x] = p;
      else { b[at + 3 * x] = p[2]; b[at + 3 * x + 1] = p[1]; b[at + 3 * x + 2] = p[0]; }
    }
  }
  return b;
}

function convert(cli, bytes, out) {
  const tmp = out + '.bmp';
  fs.writeFileSync(tmp, bytes);
  execFileSync(cli, ['image', tmp, out]);
  return out;
}

// One colour with a white frame and a dark diagonal, so screenshots tell
// the pictures apart.
function picture(cli, out, w, h, rgb) {
  const gif = /\.gif$/i.test(out);
  const palette = gif ? [rgb, [255, 255, 255], [30, 30, 30]] : null;
  return convert(cli, bmp(w, h, (x, y) => {
    const edge = x < 3 || y < 3 || x >= w - 3 || y >= h - 3;
    const line = Math.abs(Math.round((x * h) / w) - y) < 2;
    const k = edge ? 1 : line ? 2 : 0;
    return gif ? k : [rgb, [255, 255, 255], [30, 30, 30]][k];
  }, palette), out);
}

// A wide picture with numbered-looking bands so that panning shows.
function panorama(cli, out, w, h) {
  return convert(cli, bmp(w, h, (x, y) => {
    const band = Math.floor(x / 100);
    const hue = (band * 47) % 360;
    const c = (n) => Math.round(127 + 100 * Math.cos(((hue + n) * Math.PI) / 180));
    const sky = y < h / 2;
    return sky ? [c(0), c(120), c(240)] : [c(60) / 2, c(180) / 2, c(300) / 2].map(Math.round);
  }), out);
}

// Mono 16-bit 8000 Hz WAV of the samples.
function writeWav(out, samples) {
  const b = Buffer.alloc(44 + samples.length * 2);
  b.write('RIFF', 0, 'latin1');
  b.writeUInt32LE(b.length - 8, 4);
  b.write('WAVEfmt ', 8, 'latin1');
  b.writeUInt32LE(16, 16);
  b.writeUInt16LE(1, 20);
  b.writeUInt16LE(1, 22);
  b.writeUInt32LE(8000, 24);
  b.writeUInt32LE(16000, 28);
  b.writeUInt16LE(2, 32);
  b.writeUInt16LE(16, 34);
  b.write('data', 36, 'latin1');
  b.writeUInt32LE(samples.length * 2, 40);
  samples.forEach((s, i) => b.writeInt16LE(s, 44 + 2 * i));
  fs.writeFileSync(out, b);
}

function tone(hz, seconds) {
  return Array.from({ length: Math.round(seconds * 8000) },
                    (_, i) => Math.round(9000 * Math.sin((2 * Math.PI * hz * i) / 8000)));
}

module.exports = { picture, panorama, writeWav, tone };
