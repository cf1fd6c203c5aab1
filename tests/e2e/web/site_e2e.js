// The folder for a web host, served by Python's static server on 127.0.0.1 as a phone would meet
// it: Chromium finds it installable, with the manifest's name, display, orientation and icons; the
// offer to notify lies beside the picture at every window size; the screen is kept on while the
// countdown screen shows, asked again when the page is seen again, and let go at the end (the
// Wake Lock API stood in for by a recorder, which drops the lock when the page is hidden, as
// browsers do); the service worker controls the page, a new build served replaces the old one at
// the next opening, and with the server stopped the page reloads and runs the whole use, there
// with no Wake Lock API at all. The calendar clock the page reads (Date.now) is moved on to reach
// a time-up in seconds. Screenshots go to the work folder.
// Usage: node site_e2e.js <vestrel-quadrin.html, with site/ beside it> <work folder>
'use strict';

const fs = require('fs');
const path = require('path');
const {launch, open, waitFor, serve} = require('./browser');
const {grab, readText, answerThePrompt} = require('./screen');
const {check, run} = require('./checks');

const [pagePath, work] = process.argv.slice(2);
const lightCyan = 0x55ffff, white = 0xffffff;
const lastSeconds = 50000;  // moves a one-minute run on to its last ten seconds
const sizes = [
  [1280, 960], [1920, 1080], [1024, 768], [800, 600], [390, 844], [844, 390], [360, 640], [320, 240]
];

function standIns() {
  const realNow = Date.now.bind(Date);
  let offset = 0;
  Date.now = () => realNow() + offset;
  window.moveClock = (ms) => {
    offset += ms;
  };
  // Each lock asked for: {type, released: null, 'page' or 'browser'}.
  window.wakeLocks = [];
  const held = new Set();
  class Sentinel extends EventTarget {
    constructor(record) {
      super();
      this.record = record;
      this.type = record.type;
      this.released = false;
    }
    end(by) {
      if (this.released) return;
      this.released = true;
      this.record.released = by;
      held.delete(this);
      this.dispatchEvent(new Event('release'));
    }
    release() {
      this.end('page');
      return Promise.resolve();
    }
  }
  const request = (type) => {
    if (document.hidden)
      return Promise.reject(new DOMException('The page is hidden', 'NotAllowedError'));
    const sentinel = new Sentinel({type, released: null});
    window.wakeLocks.push(sentinel.record);
    held.add(sentinel);
    return Promise.resolve(sentinel);
  };
  document.addEventListener('visibilitychange', () => {
    if (document.hidden)
      for (const sentinel of [...held]) sentinel.end('browser');
  });
  Object.defineProperty(navigator, 'wakeLock', {value: {request}, configurable: true});
}

function noWakeLock() {
  delete navigator.wakeLock;
  delete Navigator.prototype.wakeLock;
}

// The whole use on the keyboard, in the tab's title and on the screen: the title screen, the
// prompt, a run, its stop and reset, and ESC. between(stage) runs at each stage of the run.
async function wholeUse(page, between = async () => {}) {
  const text = async () => readText(await grab(page));
  const titled = (pattern) => async () => pattern.test(await page.title());
  await waitFor('the title screen', async () => (await grab(page)).at(0, 0) === lightCyan);
  await page.keyboard.press('Space');
  await waitFor('the prompt', async () => (await text()).includes('MINUTES:'));
  await answerThePrompt(page);
  await between('prompt');
  await page.keyboard.press('Enter');
  await waitFor('the countdown screen', async () => (await grab(page)).at(0, 0) === white);
  await waitFor('the count in the title', titled(/^00:0[01]:\d\d - Vestrel Quadrin$/));
  await between('counting');
  await page.keyboard.press('Space');
  await waitFor('the stop', titled(/^Stopped at 00:0[01]:\d\d - Vestrel Quadrin$/));
  await between('stopped');
  await page.keyboard.press('Space');
  await waitFor('the reset', async () => (await grab(page)).words.includes('002'));
  await waitFor('the next run counting', titled(/^00:0[01]:\d\d - Vestrel Quadrin$/));
  await between('reset');
  await page.keyboard.press('Escape');
  await waitFor('the end', () => page.$eval('#ended', (e) => !e.hidden));
  return page.$eval('#ended-message', (e) => e.textContent);
}

async function main() {
  fs.mkdirSync(work, {recursive: true});
  // A copy is served, so that a new build can be put in its place.
  const site = path.join(work, 'site');
  fs.rmSync(site, {recursive: true, force: true});
  fs.cpSync(path.join(path.dirname(pagePath), 'site'), site, {recursive: true});
  let server = await serve(site);
  const {browser, close} = await launch();
  try {
    const {page, errors} = await open(browser, server.url, standIns);
    const cdp = await page.createCDPSession();
    const shot = (name) => page.screenshot({path: path.join(work, `${name}.png`)});
    const locks = () => page.evaluate(() => window.wakeLocks);

    await waitFor(
        'the service worker in control',
        () => page.evaluate(() => navigator.serviceWorker.controller !== null));
    check('the service worker controls the page', true);
    const {installabilityErrors} = await cdp.send('Page.getInstallabilityErrors');
    check(
        'Chromium finds the page installable', installabilityErrors.length === 0,
        JSON.stringify(installabilityErrors));
    const {data, errors: manifestErrors} = await cdp.send('Page.getAppManifest');
    const manifest = JSON.parse(data || '{}');
    check(
        'the manifest reads without errors', manifestErrors.length === 0,
        JSON.stringify(manifestErrors));
    check('the app is named "Vestrel Quadrin"', manifest.name === 'Vestrel Quadrin', manifest.name);
    check(
        'it opens full screen, standalone where full screen is refused, in either orientation',
        manifest.display === 'fullscreen' &&
            manifest.display_override.join() === 'fullscreen,standalone' &&
            manifest.orientation === 'any',
        JSON.stringify([manifest.display, manifest.display_override, manifest.orientation]));
    const icons = await page.evaluate(
        async (list) => Promise.all(list.map(async (icon) => {
          const image = new Image();
          image.src = new URL(icon.src, document.baseURI).href;
          await image.decode();
          const canvas = document.createElement('canvas');
          canvas.width = image.naturalWidth;
          canvas.height = image.naturalHeight;
          const context = canvas.getContext('2d');
          context.drawImage(image, 0, 0);
          // A maskable icon's mask keeps the circle of 4/5 of its side; outside it lies only the
          // corner's colour.
          const side = image.naturalWidth, pixels = context.getImageData(0, 0, side, side).data;
          const corner = pixels[3];
          let outside = 0;
          for (let y = 0; y < side; ++y) {
            for (let x = 0; x < side; ++x) {
              const i = (y * side + x) * 4, r = Math.hypot(x + 0.5 - side / 2, y + 0.5 - side / 2);
              if (r > 0.4 * side && [0, 1, 2, 3].some((c) => pixels[i + c] !== pixels[c]))
                ++outside;
            }
          }
          return {sizes: icon.sizes, purpose: icon.purpose, width: side, corner, outside};
        })),
        manifest.icons);
    const icon = (side, purpose) => icons.find(
        (i) => i.sizes === `${side}x${side}` && i.purpose === purpose && i.width === side);
    check(
        'the icons of 192 and 512 pixels are there', Boolean(icon(192, 'any') && icon(512, 'any')),
        JSON.stringify(icons));
    const maskable = icon(512, 'maskable');
    check(
        'a maskable icon is there, opaque to its corners, the clock inside the circle a mask keeps',
        maskable && maskable.corner === 255 && maskable.outside === 0, JSON.stringify(icons));

    // The offer beside the picture, never over it, nor the picture out of the page.
    const boxes = () => page.evaluate(() => {
      const r = (id) => {
        const b = document.getElementById(id).getBoundingClientRect();
        return {left: b.left, top: b.top, right: b.right, bottom: b.bottom};
      };
      return {
        picture: r('screen'),
        offer: r('notify'),
        shown: !document.getElementById('notify').hidden
      };
    });
    const apart = (a, b) =>
        a.right <= b.left || b.right <= a.left || a.bottom <= b.top || b.bottom <= a.top;
    const laidOut = [];
    for (const [width, height] of sizes) {
      await page.setViewport({width, height});
      let b, fills;
      const good = () => b.shown && apart(b.picture, b.offer) && fills >= 0.8 &&
          b.picture.left >= 0 && b.picture.top >= 0 && b.picture.right <= width + 0.5 &&
          b.picture.bottom <= height + 0.5;
      await waitFor(`the picture placed in ${width} x ${height}`, async () => {
        b = await boxes();
        fills = Math.max(
            (b.picture.right - b.picture.left) / width,
            (b.picture.bottom - b.picture.top) / height);
        return good();
      }, 5000).catch(() => {});
      if (!good()) laidOut.push(`${width}x${height} ${JSON.stringify(b)}`);
      if (width === 1280 || width === 390) await shot(`offer-${width}x${height}`);
    }
    check(
        'the offer to notify lies beside the picture, which fills most of the page, at every size',
        laidOut.length === 0, laidOut.join('; '));
    await page.setViewport({width: 1280, height: 960});

    const ended = await wholeUse(page, async (stage) => {
      const l = await locks();
      if (stage === 'prompt') {
        check('no wake lock is asked for before the countdown', l.length === 0, JSON.stringify(l));
        return;
      }
      check(
          `the screen is kept on while ${stage}`,
          l.length === 1 && l[0].type === 'screen' && l[0].released === null, JSON.stringify(l));
      if (stage !== 'reset') return;
      await shot('counting');
      await page.evaluate((ms) => window.moveClock(ms), lastSeconds);
      await waitFor(
          'the time-up', async () => (await page.title()) === 'Time is up - Vestrel Quadrin');
      const up = await locks();
      check(
          'the screen is kept on at the time-up', up.length === 1 && up[0].released === null,
          JSON.stringify(up));
      const other = await browser.newPage();
      await other.bringToFront();
      await waitFor('the page hidden', () => page.evaluate(() => document.hidden));
      await waitFor(
          'the lock dropped by the browser', async () => (await locks())[0].released === 'browser');
      await new Promise((r) => setTimeout(r, 300));
      const hidden = await locks();
      check(
          'no lock is asked for while the page is hidden', hidden.length === 1,
          JSON.stringify(hidden));
      await other.close();
      await page.bringToFront();
      await waitFor('the lock asked for again', async () => (await locks()).length === 2);
      const again = await locks();
      check(
          'seen again, the page holds the lock again', again[1].released === null,
          JSON.stringify(again));
      await page.keyboard.press('KeyR');
      await waitFor(
          'the run after the time-up', async () => /^00:0[01]:\d\d - /.test(await page.title()));
    });
    check(
        'the whole use runs from the web host', ended === 'The program ended with exit code 2.',
        ended);
    const after = await locks();
    check(
        'the program\'s end lets the lock go', after.length === 2 && after[1].released === 'page',
        JSON.stringify(after));

    // A new build on the host: the next opening shows it, and its worker replaces the old cache.
    const oldCaches = await page.evaluate(() => caches.keys());
    const marker = '<!-- the next build -->';
    const index = path.join(site, 'index.html'), worker = path.join(site, 'service-worker.js');
    fs.writeFileSync(
        index, fs.readFileSync(index, 'utf8').replace('</body>', `${marker}\n</body>`));
    fs.writeFileSync(
        worker,
        fs.readFileSync(worker, 'utf8').replace(/(const cacheName = cachePrefix \+ ')/, '$1next-'));
    const newPage = () =>
        page.evaluate((m) => document.documentElement.outerHTML.includes(m.slice(4, -3)), marker);
    await page.reload({waitUntil: 'load'});
    check('opened online again, the page is the new build', await newPage());
    await waitFor('the new build\'s cache in place of the old', async () => {
      const names = await page.evaluate(() => caches.keys());
      return names.length === 1 && names[0] !== oldCaches[0] && names[0].includes('next-');
    });
    check(
        'the new build\'s worker keeps it in a cache of its own, the old one deleted',
        oldCaches.length === 1, JSON.stringify(oldCaches));

    // Offline: the server stopped, the page reloaded, with no Wake Lock API.
    await server.stop();
    server = null;
    await page.evaluateOnNewDocument(noWakeLock);
    const response = await page.reload({waitUntil: 'load'});
    check(
        'offline, the page comes from the service worker',
        response && response.fromServiceWorker());
    check('offline, it is the new build', await newPage());
    check(
        'the page has no Wake Lock API now', await page.evaluate(() => !('wakeLock' in navigator)));
    const offline = await wholeUse(page, async (stage) => {
      if (stage === 'counting') await shot('offline-counting');
    });
    check(
        'offline, without the Wake Lock API, the whole use runs',
        offline === 'The program ended with exit code 2.', offline);
    await shot('offline-ended');
    check('no script errors', errors.length === 0, errors.join('; '));
  } finally {
    await close();
    if (server) await server.stop();
  }
}

run(main, work);
