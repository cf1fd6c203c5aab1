// The page on a phone, opened from its file in Chromium emulating a 390 x 844 touch screen at a
// device pixel ratio of 3, with no key pressed but the phone's own keyboard's Backspace and
// Enter: the picture fills the width, and the height once turned; taps go through the title
// screen and the begin key, start, stop and reset a run; the minutes and the answers are typed as
// text into the focused text area, a word at once, deleted from and corrected as a phone's
// keyboard does; a screen reader finds the picture's label, the prompt's questions and the time
// left. Screenshots of each stage go to the work folder.
// Usage: node phone_e2e.js <vestrel-quadrin.html> <work folder>
'use strict';

const fs = require('fs');
const path = require('path');
const {launch, open, waitFor} = require('./browser');
const {grab, readText, differingPixels} = require('./screen');
const {watchThePage} = require('./page_watch');
const {check, run} = require('./checks');

const [pagePath, work] = process.argv.slice(2);
const lightCyan = 0x55ffff, white = 0xffffff;
const portrait = {
  width: 390,
  height: 844,
  deviceScaleFactor: 3,
  isMobile: true,
  hasTouch: true
};
const landscape = {
  ...portrait,
  width: 844,
  height: 390
};
const phone = {
  viewport: portrait,
  userAgent: 'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) ' +
      'Chrome/120.0.0.0 Mobile Safari/537.36',
};
// The rows of the countdown screen that hold the readout and nothing else.
const readoutTop = 290, readoutBottom = 420;

function sameRows(a, b, top, bottom) {
  for (let i = top * 640 * 4; i < (bottom + 1) * 640 * 4; ++i)
    if (a.data[i] !== b.data[i]) return false;
  return true;
}

async function main() {
  fs.mkdirSync(work, {recursive: true});
  const {browser, close} = await launch();
  try {
    const {page, errors} = await open(browser, pagePath, watchThePage, phone);
    const cdp = await page.createCDPSession();
    const shot = (name) => page.screenshot({path: path.join(work, `${name}.png`)});
    const corner = async () => (await grab(page)).at(0, 0);
    const text = async () => readText(await grab(page));
    const tones = () => page.evaluate(() => window.heardTones.length);
    const box = () => page.evaluate(() => {
      const r = document.getElementById('screen').getBoundingClientRect();
      return {left: r.left, top: r.top, width: r.width, height: r.height};
    });
    const typingFocused = () =>
        page.evaluate(() => document.activeElement === document.getElementById('typing'));
    // What a screen reader finds on the page as one text: all of it, or what the live region
    // says.
    const heard = async (role) => {
      const names = [];
      const walk = (node, inside) => {
        inside = inside || !role || node.role === role;
        if (inside && node.name) names.push(node.name);
        for (const child of node.children || []) walk(child, inside);
      };
      walk(await page.accessibility.snapshot({interestingOnly: false}), false);
      return names.join('\n');
    };
    const said = () => heard('status');
    // A key of the phone's keyboard, which has no place on a keyboard (no KeyboardEvent.code).
    const screenKey = async (key, keyCode, text) => {
      for (const type of ['keyDown', 'keyUp']) {
        await cdp.send('Input.dispatchKeyEvent', {
          type,
          key,
          code: '',
          windowsVirtualKeyCode: keyCode,
          ...(type === 'keyDown' && text ? {text} : {})
        });
      }
    };
    const screenEnter = () => screenKey('Enter', 13, '\r');

    await waitFor('the title screen', async () => (await corner()) === lightCyan);
    await shot('title');
    let b = await box();
    check(
        'the picture fills the width of the phone held upright',
        b.width >= 0.9 * portrait.width && b.width <= portrait.width && b.left >= 0 && b.top >= 0 &&
            b.top + b.height <= portrait.height,
        JSON.stringify(b));
    const label = await page.$eval('#screen', (e) => e.getAttribute('aria-label'));
    check('the picture has a label', (await heard()).includes(label), label);
    await waitFor('the title screen read out', async () => (await heard()).includes('PRESS A KEY'));
    check('a screen reader hears the title', (await heard()).includes('Vestrel Quadrin'));

    await page.setViewport(landscape);
    await waitFor('the picture turned', async () => (await box()).height >= 0.9 * landscape.height);
    b = await box();
    check(
        'turned on its side, the picture fills the height',
        b.height <= landscape.height && b.width <= landscape.width && b.left >= 0,
        JSON.stringify(b));
    await page.setViewport(portrait);
    await waitFor(
        'the picture turned back', async () => (await box()).width >= 0.9 * portrait.width);

    await page.tap('#screen');
    await waitFor('the prompt', async () => (await text()).includes('MINUTES:'));
    await waitFor('the text area focused for the phone\'s keyboard', typingFocused);
    await waitFor('the question read out', async () => (await heard()).includes('MINUTES:'));
    await shot('prompt');

    // A keyboard that sends a word at once, its Backspace, and a word it corrects.
    await page.keyboard.sendCharacter('12');
    await waitFor('the minutes echoed', async () => /MINUTES: 12$/m.test(await text()));
    await screenKey('Backspace', 8);
    await waitFor('the Backspace echoed', async () => /MINUTES: 1$/m.test(await text()));
    await page.keyboard.sendCharacter('05');
    await waitFor('more minutes echoed', async () => /MINUTES: 105$/m.test(await text()));
    await page.$eval('#typing', (e) => e.setSelectionRange(0, e.value.length));
    await page.keyboard.sendCharacter('1');
    await waitFor('the correction echoed', async () => /MINUTES: 1$/m.test(await text()));
    // A phone's keyboard put away: a tap on the picture brings it back.
    await page.$eval('#typing', (e) => e.blur());
    await page.tap('#screen');
    await waitFor('the text area focused again by a tap', typingFocused);
    // A key would have moved the cursor (read as '?', no glyph's shape) on past the 1.
    let line;
    await waitFor('the cursor seen', async () => {
      line = (await text()).split('\n').find((l) => l.includes('MINUTES:'));
      return line.endsWith('?');
    });
    check('a tap while the minutes are typed is no key', /MINUTES: 1\?$/.test(line), line);
    await screenEnter();
    await waitFor(
        'the first question', async () => (await text()).includes('Enable flashing clock ticks?'));
    await waitFor(
        'the first question read out',
        async () => (await heard()).includes('Enable flashing clock ticks?'));
    await page.keyboard.sendCharacter('n');
    await waitFor(
        'the second question', async () => (await text()).includes('Enable time warning?'));
    await waitFor('the answer and the second question read out', async () => {
      const h = await heard();
      return h.includes('Enable flashing clock ticks? n') && h.includes('Enable time warning?');
    });
    await page.keyboard.sendCharacter('n');
    await waitFor(
        'the prompt to begin', async () => (await text()).includes('PRESS A KEY TO BEGIN'));
    await waitFor('the phone\'s keyboard put away', async () => !(await typingFocused()));
    const prompt = await text();
    check(
        'the prompt echoes the minutes and both answers',
        /MINUTES: 1$/m.test(prompt) && /ticks\? n$/m.test(prompt) && /warning\? n$/m.test(prompt),
        prompt);

    await page.tap('#screen');
    await waitFor('the countdown screen', async () => (await corner()) === white);
    await waitFor(
        'the run and the time left said', async () => /00:01:00[^]*001/.test(await said()));
    const start = await grab(page);
    let first;
    await waitFor('the readout counting', async () => {
      first = await grab(page);
      return differingPixels(start, first) > 0 && /00:00:5\d/.test(first.words);
    });
    await shot('counting');
    await waitFor('the time left there to read', async () => /00:00:5\d/.test(await heard()));
    check('no sound before the run is stopped', (await tones()) === 0);

    await page.tap('#screen');
    await waitFor('the click of the stopped run', async () => (await tones()) >= 1);
    await waitFor(
        'the stop said with the time left',
        async () => /Press a key to reset timer\n00:00:5\d/.test(await said()));
    await shot('stopped');
    await page.tap('#screen');
    await waitFor(
        'the reset and the next run said', async () => /00:01:00\n002/.test(await said()));
    await shot('reset');
    // The next run counts from the full time again: it shows the readout the first run showed.
    let again;
    await waitFor('the next run at the first run\'s time', async () => {
      again = await grab(page);
      return again.words.includes('002') &&
          again.words.split('\n')[3] === first.words.split('\n')[3];
    });
    check(
        'a tap resets the run: the next one counts the same time again',
        sameRows(first, again, readoutTop, readoutBottom), first.words.split('\n')[3]);
    check(
        'the reset clicks and the next run starts with a click', (await tones()) === 3,
        `${await tones()} tones`);

    const presses = await page.evaluate(() => window.keyPresses);
    check(
        'no key was pressed but the phone\'s Backspace and Enter',
        presses.length === 2 && presses.every((p) => p.code === ''), JSON.stringify(presses));
    check('no script errors', errors.length === 0, errors.join('; '));
  } finally {
    await close();
  }
}

run(main, work);
