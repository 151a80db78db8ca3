// The sample templates the build writes: each is its hand-written page with
// the players in one <script> before "</head>", and small enough to travel
// with every page (under 12 kB gzipped each, 40 kB for the five).
//   VESPER_BIN=build/bin node --test templates.test.js
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');

const BIN = process.env.VESPER_BIN;
const SOURCES = path.join(__dirname, '..', '..', 'templates');
const KINDS = { showwindow: 'vslide.class', banner: 'vbanner.class', panorama: 'vpanorama.class',
                motion: 'vmotion.class', audio: 'vaudio.class' };

test('each template is its page with the players before </head>', async (t) => {
  for (const [name, cls] of Object.entries(KINDS)) {
    await t.test(name, () => {
      const built = fs.readFileSync(path.join(BIN, name + '.sam'), 'utf8');
      const source = fs.readFileSync(path.join(SOURCES, name + '.sam'), 'utf8');
      const m = /<script>\n([^]*?)<\/script>\n<\/head>/.exec(built);
      assert.ok(m, 'one script right before </head>');
      assert.strictEqual(built.replace(m[0], '</head>'), source, 'the page itself unchanged');
      assert.ok(m[1].includes(`'${cls}'`), `carries the ${cls} player`);
      assert.ok(!/\n\s*\/\//.test(m[1]), 'comment lines left out');
      new Function(m[1]); // eslint-disable-line no-new-func -- parses, or throws
    });
  }
});

test('templates stay small', () => {
  let total = 0;
  for (const name of Object.keys(KINDS)) {
    const size = zlib.gzipSync(fs.readFileSync(path.join(BIN, name + '.sam')), { level: 9 }).length;
    assert.ok(size < 12 * 1024, `${name}.sam is ${size} bytes gzipped`);
    total += size;
  }
  assert.ok(total < 40 * 1024, `the five are ${total} bytes gzipped`);
});
