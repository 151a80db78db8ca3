// usage: decode_in_chromium.js GSM.JS FILE.gsm — times the players' decoder
// on FILE in headless chromium (and in node, for comparison): decode only,
// the file already in memory, median of seven rounds after one warm-up.
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const puppeteer = require(path.join(process.env.E2E_MODULES, 'puppeteer-core'));
const [gsmJs, file] = process.argv.slice(2);

function median(xs) { const s = [...xs].sort((a, b) => a - b); return s[s.length >> 1]; }

(async () => {
  const bytes = fs.readFileSync(file);
  const gsm = require(path.resolve(gsmJs));
  const nodeTimes = [];
  for (let r = 0; r < 8; r++) {
    const t = process.hrtime.bigint();
    gsm.decodeGsm(bytes);
    nodeTimes.push(Number(process.hrtime.bigint() - t) / 1e6);
  }
  const browser = await puppeteer.launch({ executablePath: process.env.CHROMIUM, headless: true,
                                           args: ['--no-sandbox'] });
  const page = await browser.newPage();
  await page.goto('about:blank');
  await page.addScriptTag({ content: fs.readFileSync(gsmJs, 'utf8') });
  const result = await page.evaluate((b64) => {
    const bin = atob(b64);
    const data = new Uint8Array(bin.length);
    for (let i = 0; i < bin.length; i++) data[i] = bin.charCodeAt(i);
    const times = [];
    let samples = 0;
    for (let r = 0; r < 8; r++) {
      const t = performance.now();
      samples = VesperPlayers.gsm.decodeGsm(data).length;
      times.push(performance.now() - t);
    }
    return { times: times.slice(1), samples };
  }, bytes.toString('base64'));
  await browser.close();
  console.log(`players' decoder in chromium: median ${median(result.times).toFixed(1)} ms ` +
              `for ${(result.samples / 8000).toFixed(0)} s of sound (rounds ${result.times.map((t) => t.toFixed(0)).join(' ')})`);
  console.log(`players' decoder in node: median ${median(nodeTimes.slice(1)).toFixed(1)} ms`);
})();
