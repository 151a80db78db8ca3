// The page players end to end: projects of every kind made with vesper-cli,
// previewed with `vesper-cli preview --serve`, played in headless chromium.
//
// Environment: VESPER_CLI, PLAYERS_PROJECT, GSM_REF (the tools), VESPER_BIN
// (the program directory of the build), CHROMIUM, E2E_MODULES (the folder
// holding puppeteer-core), SHOTS (optional: a folder for screenshots).
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert');
const { execFileSync, spawn } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const readline = require('node:readline');
const media = require('./media.js');

const env = process.env;
const puppeteer = require(path.join(env.E2E_MODULES, 'puppeteer-core'));
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'vesper-e2e-'));
const home = path.join(work, 'home');
const servers = [];
let browser = null;

function cli(...args) {
  return execFileSync(env.VESPER_CLI, ['--home', home, ...args], { encoding: 'utf8' });
}
function edit(project, ...args) {
  execFileSync(env.PLAYERS_PROJECT, [project, ...args.map(String)], { env: { ...env, VESPER_HOME: home } });
}
function file(name) { return path.join(work, name); }

// The program directory: settings, templates with their players, archives.
function makeHome() {
  fs.mkdirSync(home);
  for (const name of fs.readdirSync(env.VESPER_BIN)) {
    if (/\.(sam|jar|CAB|ini|jpg|html)$/.test(name))
      fs.copyFileSync(path.join(env.VESPER_BIN, name), path.join(home, name));
  }
}

// Each kind's project, made and edited as a user would.
const PROJECTS = {
  slideshow() {
    const pics = [[200, 40, 40], [40, 160, 60], [40, 80, 200]].map((rgb, i) =>
      media.picture(env.VESPER_CLI, file(`slide${i + 1}.jpg`), 160, 100, rgb));
    media.writeWav(file('hello.wav'), media.tone(440, 0.6));
    const p = file('slideshow.vsr');
    cli('new', 'slideshow', p, '--time', '1', ...pics);
    edit(p, 'entry', 1, 'time', 2);
    edit(p, 'entry', 0, 'text', 'Red square');
    edit(p, 'entry', 0, 'url', 'http://example.invalid/red');
    edit(p, 'entry', 0, 'sound', file('hello.wav'));
    return p;
  },
  banner() {
    const pics = [[250, 200, 0], [0, 120, 200]].map((rgb, i) =>
      media.picture(env.VESPER_CLI, file(`ad${i + 1}.gif`), 200, 60, rgb));
    const p = file('banner.vsr');
    cli('new', 'banner', p, '--time', '1', ...pics);
    return p;
  },
  panorama() {
    // "Hall.JPG": the page's name parameter says "Hall.jpg", the player finds the stored name.
    media.panorama(env.VESPER_CLI, file('Hall.JPG'), 1600, 200);
    media.picture(env.VESPER_CLI, file('garden.jpg'), 800, 200, [60, 160, 60]);
    const p = file('panorama.vsr');
    cli('new', 'panorama', p, file('Hall.JPG'), file('garden.jpg'));
    edit(p, 'size', 300, 100); // narrower than the picture drawn 100 high: it pans
    edit(p, 'hotspot', 0, 300, 100, 4, 'landing.html', 'Landing page', '');
    edit(p, 'hotspot', 0, 600, 60, 1, 'garden.jpg', 'To the garden');
    edit(p, 'hotspot', 0, 100, 150, 5, 'popup.html?at=12:30', 'A popup'); // written as urlpp:popup.html?at=12:30:0:0
    return p;
  },
  motion() {
    [[220, 60, 60], [60, 220, 60], [60, 60, 220]].forEach((rgb, i) =>
      media.picture(env.VESPER_CLI, file(`walk${i + 1}.jpg`), 120, 90, rgb));
    const p = file('motion.vsr');
    cli('new', 'motion', p, file('walk1.jpg')); // the numbered sequence follows
    return p;
  },
  audio() {
    media.writeWav(file('low.wav'), media.tone(330, 1.5));
    media.writeWav(file('high.wav'), media.tone(880, 1.5));
    const p = file('audio.vsr');
    cli('new', 'audio', p, file('low.wav'), file('high.wav'));
    edit(p, 'entry', 0, 'included', 1);
    return p;
  },
};

// `vesper-cli preview --serve` of a project, in a temporary folder of its own.
async function serve(project) {
  const tmp = fs.mkdtempSync(path.join(work, 'tmp-'));
  const child = spawn(env.VESPER_CLI, ['--home', home, 'preview', project, '--no-browser', '--serve'],
                      { env: { ...env, TMPDIR: tmp }, stdio: ['ignore', 'pipe', 'inherit'] });
  servers.push(child);
  const lines = readline.createInterface({ input: child.stdout })[Symbol.asyncIterator]();
  const pagePath = (await lines.next()).value;
  const address = (await lines.next()).value;
  assert.match(address || '', /^http:\/\/127\.0\.0\.1:\d+\/[0-9a-f]{32}\/v\w+\.html$/);
  return { pagePath, address, folder: path.dirname(pagePath) };
}

const sites = {};
before(async () => {
  makeHome();
  for (const [kind, make] of Object.entries(PROJECTS)) sites[kind] = await serve(make());
  browser = await puppeteer.launch({
    executablePath: env.CHROMIUM,
    headless: true,
    userDataDir: path.join(work, 'profile'),
    args: ['--no-sandbox', '--autoplay-policy=no-user-gesture-required', '--no-first-run',
           '--disable-background-networking', '--mute-audio'],
  });
});

after(async () => {
  if (browser) await browser.close();
  for (const child of servers) child.kill('SIGINT');
  fs.rmSync(work, { recursive: true, force: true });
});

// Opens a kind's page; uncaught exceptions are collected for the end.
async function open(kind, options = {}) {
  const page = await browser.newPage();
  await page.setViewport({ width: 720, height: 480, deviceScaleFactor: options.scale || 1 });
  if (options.reducedMotion)
    await page.emulateMediaFeatures([{ name: 'prefers-reduced-motion', value: 'reduce' }]);
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(e.message));
  page.responses = [];
  page.on('response', (r) => page.responses.push([new URL(r.url()).pathname, r.status()]));
  await page.goto(sites[kind].address, { waitUntil: 'load' });
  return page;
}

async function finish(page, kind) {
  if (env.SHOTS) await page.screenshot({ path: path.join(env.SHOTS, kind + '.png') });
  assert.deepStrictEqual(page.errors, [], 'uncaught exceptions');
  await page.close();
}

// The order and times of data-index changes of the first player.
function recordIndexChanges(page) {
  return page.evaluate(() => {
    const box = document.querySelector('.vesper-player');
    window.vesperSeen = [[box.getAttribute('data-index'), performance.now()]];
    new MutationObserver(() => window.vesperSeen.push([box.getAttribute('data-index'), performance.now()]))
      .observe(box, { attributes: true, attributeFilter: ['data-index'] });
  });
}
function indexChanges(page) { return page.evaluate(() => window.vesperSeen); }
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

test('slide show: pictures in order for their times, looping, with text, link, VCR and sound', async () => {
  const page = await open('slideshow', { scale: 2 });
  await recordIndexChanges(page);
  await sleep(4600);
  const seen = await indexChanges(page);
  const order = seen.map((s) => s[0]);
  assert.deepStrictEqual(order.slice(0, 5), ['0', '1', '2', '0', '1'].slice(0, Math.min(5, order.length)));
  assert.ok(order.length >= 4, `looped: ${order}`);
  // Entry 1 shows for 2 s, entries 0 and 2 for 1 s. Timers may run late on
  // a busy machine, never early.
  const lasted = (i) => seen[i + 1][1] - seen[i][1];
  assert.ok(lasted(1) > 1950 && lasted(1) < 2900, `entry 1 lasted ${lasted(1)} ms`);
  assert.ok(lasted(2) > 950 && lasted(2) < 1900, `entry 2 lasted ${lasted(2)} ms`);

  const shown = await page.evaluate(() => {
    const box = document.querySelector('.vesper-player');
    return {
      size: [box.offsetWidth, box.offsetHeight],
      srcs: box.querySelector('img').getAttribute('src'),
      buttons: Array.from(box.querySelectorAll('button')).map((b) => b.getAttribute('aria-label')),
    };
  });
  assert.deepStrictEqual(shown.size, [160, 125]);
  assert.deepStrictEqual(shown.buttons, ['Previous picture', 'Pause', 'Next picture']);

  // Pause, then step back to the first picture: its text, alt text and link.
  await page.click('button[aria-label="Pause"]');
  const index = await page.$eval('.vesper-player', (b) => Number(b.getAttribute('data-index')));
  for (let i = 0; i < index; i++) await page.click('button[aria-label="Previous picture"]');
  const first = await page.$eval('.vesper-player', (b) => ({
    index: b.getAttribute('data-index'),
    src: b.querySelector('img').getAttribute('src'),
    alt: b.querySelector('img').alt,
    href: b.querySelector('a').getAttribute('href'),
    caption: b.querySelector('.vesper-caption').textContent,
  }));
  assert.deepStrictEqual(first, { index: '0', src: 'slide1.jpg', alt: 'Red square',
    href: 'http://example.invalid/red', caption: 'Red square' });
  await sleep(1300);
  assert.strictEqual(await page.$eval('.vesper-player', (b) => b.getAttribute('data-index')), '0', 'paused');
  assert.ok(page.responses.some(([p, s]) => p.endsWith('/slide1.gsm') && s === 200), 'entry sound fetched');
  await finish(page, 'slideshow');
});

test('slide show: readers who ask for less motion step by hand', async () => {
  const page = await open('slideshow', { reducedMotion: true });
  await sleep(1500);
  assert.strictEqual(await page.$eval('.vesper-player', (b) => b.getAttribute('data-index')), '0');
  await page.focus('.vesper-player');
  await page.keyboard.press('ArrowRight');
  assert.strictEqual(await page.$eval('.vesper-player', (b) => b.getAttribute('data-index')), '1');
  await page.close();
});

test('banner: rotates its pictures on the advertisement colour', async () => {
  const page = await open('banner');
  await recordIndexChanges(page);
  await sleep(2500);
  const order = (await indexChanges(page)).map((s) => s[0]);
  assert.deepStrictEqual(order.slice(0, 3), ['0', '1', '0']);
  const src = await page.$eval('.vesper-player img', (i) => i.getAttribute('src'));
  assert.match(src, /^ad[12]\.gif$/);
  await finish(page, 'banner');
});

test('panorama: pans on a drag, wraps, and its hot spots follow their links', async () => {
  const page = await open('panorama', { scale: 2 });
  const canvas = await page.$('.vesper-player canvas');
  await page.waitForFunction(() => document.querySelector('.vesper-player canvas').getAttribute('aria-label') === 'Hall.JPG');
  const size = await canvas.evaluate((c) => [c.width, c.height, c.style.width]);
  assert.deepStrictEqual(size, [600, 200, '300px'], 'drawn at the screen density');
  const pixels = () => canvas.evaluate((c) => c.toDataURL());
  const spotLeft = () => page.$eval('button[aria-label="Landing page"]', (b) => parseFloat(b.style.left));
  const before = await pixels();
  const leftBefore = await spotLeft();

  const box = await canvas.boundingBox();
  const drag = async (dx) => {
    await page.mouse.move(box.x + 250, box.y + 20);
    await page.mouse.down();
    await page.mouse.move(box.x + 250 + dx, box.y + 20, { steps: 4 });
    await page.mouse.up();
  };
  await drag(-100);
  assert.notStrictEqual(await pixels(), before, 'the view moved');
  assert.ok(Math.abs(leftBefore - (await spotLeft()) - 100) < 1, 'hot spots move with the picture');
  // Once round the picture (drawn 1600 * 100 / 200 = 800 wide) and back
  // where it started: it wraps.
  for (const dx of [-200, -200, -200, -100]) await drag(dx);
  assert.strictEqual(await pixels(), before, 'a full turn');
  // Keys pan too.
  await page.focus('.vesper-player');
  await page.keyboard.press('ArrowRight');
  assert.ok(Math.abs(leftBefore - (await spotLeft()) - 24) < 1, 'an arrow key pans');

  // urlpp: the page's own remoteWindow opens the popup; the address keeps
  // its colon, the size comes from the right.
  await page.evaluate(() => {
    const open = window.remoteWindow;
    window.remoteWindow = (url, w, h) => { window.popupAsked = [url, w, h]; open(url, w, h); };
  });
  const popup = new Promise((resolve) => browser.once('targetcreated', resolve));
  await page.click('button[aria-label="A popup"]');
  assert.match((await popup).url(), /\/popup\.html\?at=12:30$/);
  assert.deepStrictEqual(await page.evaluate(() => window.popupAsked), ['popup.html?at=12:30', 400, 300]);

  // image: the other picture, with its own hot spots (none).
  await page.click('button[aria-label="To the garden"]');
  await page.waitForFunction(() => document.querySelector('.vesper-player canvas').getAttribute('aria-label') === 'garden.jpg');
  assert.strictEqual(await page.$$eval('.vesper-hotspot', (b) => b.length), 0);
  assert.deepStrictEqual(page.errors, []);
  if (env.SHOTS) await page.screenshot({ path: path.join(env.SHOTS, 'panorama-garden.png') });

  // url: the hot spot navigates the page (no target frame given).
  await page.goto(sites.panorama.address);
  await page.waitForSelector('button[aria-label="Landing page"]');
  await Promise.all([page.waitForNavigation(), page.click('button[aria-label="Landing page"]')]);
  assert.match(page.url(), /\/landing\.html$/);
  await page.goBack();
  await page.waitForSelector('button[aria-label="Landing page"]');
  await finish(page, 'panorama');
});

test('motion: cycles its frames every cycle hundredths of a second', async () => {
  const page = await open('motion');
  await recordIndexChanges(page);
  await sleep(1000);
  const seen = await indexChanges(page);
  const order = seen.map((s) => s[0]);
  assert.deepStrictEqual(order.slice(0, 5), order.slice(0, 5).map((_, i) => String((Number(order[0]) + i) % 3)));
  // 100 ms a frame: about ten changes in a second (fewer when the machine is busy).
  assert.ok(order.length >= 4 && order.length <= 13, `10 frames a second: ${order.length} in 1 s`);
  await finish(page, 'motion');
});

// libgsm's samples of a published sound, as the players should hold them.
function libgsmSamples(gsmFile) {
  const out = file(path.basename(gsmFile) + '.raw');
  execFileSync(env.GSM_REF, ['decode', gsmFile, out]);
  const b = fs.readFileSync(out);
  return Array.from(new Int16Array(b.buffer, b.byteOffset, b.length / 2), (s) => s / 32768);
}

test('audio: the page\'s own links play, pause, resume and stop the decoded sounds', async () => {
  const page = await open('audio');
  const state = (n) => page.evaluate((n) => document['vaudio' + n].state, n);
  const link = (text) => page.evaluateHandle((text) =>
    Array.from(document.links).find((a) => a.textContent === text), text);
  const waitState = (n, s) => page.waitForFunction((n, s) => document['vaudio' + n].state === s, {}, n, s);

  assert.strictEqual(await state(1), 'stopped', 'nothing loads before it is used');
  assert.ok(!page.responses.some(([p]) => p.endsWith('.gsm')));
  await (await link('Play1')).click();
  await waitState(1, 'playing');
  const decoded = await page.evaluate(() => {
    const b = document.vaudio1.buffer;
    return { rate: b.sampleRate, channels: b.numberOfChannels, samples: Array.from(b.getChannelData(0)) };
  });
  const gsmName = await page.$eval('.vesper-player[data-name="vaudio1"]', (b) => b.getAttribute('aria-label'));
  const published = path.join(sites.audio.folder, gsmName.replace('Sound ', ''));
  assert.strictEqual(decoded.rate, 8000);
  assert.strictEqual(decoded.channels, 1);
  assert.deepStrictEqual(decoded.samples, libgsmSamples(published));

  await (await link('Pause1')).click();
  await waitState(1, 'paused');
  await (await link('Resume1')).click();
  await waitState(1, 'playing');
  await (await link('Stop1')).click();
  await waitState(1, 'stopped');

  // The ticked entry has its own buttons in its row.
  const row = await page.$eval('table', (t) => t.rows[0].querySelector('.vesper-player') !== null);
  assert.ok(row, 'the visible player stays in its row');
  await page.click('.vesper-player[data-name="vaudio0"] button[data-icon="play"]');
  await waitState(0, 'playing');
  if (env.SHOTS) await page.screenshot({ path: path.join(env.SHOTS, 'audio.png') });
  await page.click('.vesper-player[data-name="vaudio0"] button[data-icon="stop"]');
  await waitState(0, 'stopped');

  // The list functions name one player past the last: harmless.
  await page.evaluate(() => { setList('a,b'); chooseAudio('b'); });
  assert.deepStrictEqual(page.errors, []);
  await page.close();
});
