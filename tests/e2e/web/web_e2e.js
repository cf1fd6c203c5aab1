// The page in a real browser, opened from its file: the title screen, the prompt read back as
// text, its cursor blinking only while the page is seen, full screen by its own key with ESC kept
// for the program, a counting run whose readout changes, the click of a key that stops it heard
// through Web Audio, ESC, the exit code shown, and a second run started from the page in a
// smaller window; no script errors on the way. Screenshots of each stage go to the work folder.
// Usage: node web_e2e.js <vestrel-quadrin.html> <work folder>
'use strict';

const fs = require('fs');
const path = require('path');
const {launch, open, waitFor} = require('./browser');
const {grab, readText, differingPixels, answerThePrompt} = require('./screen');
const {watchThePage} = require('./page_watch');
const {check, run} = require('./checks');

const [pagePath, work] = process.argv.slice(2);
const lightCyan = 0x55ffff, white = 0xffffff, black = 0x000000;

async function main() {
  fs.mkdirSync(work, {recursive: true});
  const {browser, close} = await launch();
  try {
    const {page, errors} = await open(browser, pagePath, watchThePage);
    const tones = () => page.evaluate(() => window.heardTones);
    const shot = (name) => page.screenshot({path: path.join(work, `${name}.png`)});
    const corner = async () => (await grab(page)).at(0, 0);
    const text = async () => readText(await grab(page));

    check('the page is titled "Vestrel Quadrin"', (await page.title()) === 'Vestrel Quadrin');
    await waitFor('the title screen', async () => (await corner()) === lightCyan);
    await shot('title');
    const title = await grab(page);
    let drawn = 0;
    for (let y = 0; y < 480; y += 2)
      for (let x = 0; x < 640; x += 2) drawn += title.at(x, y) !== lightCyan;
    check('the title screen draws on its light cyan background', drawn > 1000, `${drawn} pixels`);

    const scale = await page.evaluate(
        () => document.getElementById('screen').getBoundingClientRect().width / 640);
    check(
        'the picture takes the largest whole scale of the page (2 in 1280 x 960)', scale === 2,
        `${scale}`);

    await page.keyboard.press('Space');
    await waitFor('the prompt', async () => (await text()).includes('MINUTES:'));
    await page.keyboard.down('Alt');
    await page.keyboard.press('Enter');
    await page.keyboard.up('Alt');
    await waitFor('full screen', () => page.evaluate(() => document.fullscreenElement !== null));
    await waitFor(
        'ESC kept for the program in full screen',
        () => page.evaluate(
            () => window.keysLocked.some((keys) => keys.length === 1 && keys[0] === 'Escape')));

    // The entry's cursor blinks while the page is seen, and nothing runs while it is hidden.
    const timersIn = async (ms) => {
      const before = await page.evaluate(() => window.timersSet);
      await new Promise((r) => setTimeout(r, ms));
      return (await page.evaluate(() => window.timersSet)) - before;
    };
    const blinking = await timersIn(1000);
    check(
        'the cursor blinks (a timer at each blink edge)', blinking >= 2,
        `${blinking} timers in 1 s`);
    const other = await browser.newPage();
    await other.bringToFront();
    await waitFor('the page hidden', () => page.evaluate(() => document.hidden));
    const hidden = await timersIn(2000);
    check(
        'a hidden page sets no timer while it waits for a key', hidden === 0,
        `${hidden} timers in 2 s`);
    await other.close();
    await page.bringToFront();
    await waitFor('the page seen again', () => page.evaluate(() => !document.hidden));

    await answerThePrompt(page);
    await shot('prompt');
    const prompt = await text();
    check('the text screen has black bars above and below', (await corner()) === black);
    check('the prompt shows the minutes typed', /MINUTES: 1$/m.test(prompt), prompt);
    check(
        'the prompt echoes both answers',
        /ticks\? n$/m.test(prompt) && /warning\? n$/m.test(prompt), prompt);

    await page.keyboard.press('Enter');
    await waitFor('the countdown screen', async () => (await corner()) === white);
    await new Promise((r) => setTimeout(r, 300));
    const first = await grab(page);
    await new Promise((r) => setTimeout(r, 2200));
    const later = await grab(page);
    await shot('counting');
    const changed = differingPixels(first, later);
    check('the readout changes while the run counts', changed > 0, `${changed} pixels changed`);

    check(
        'no sound before the run is stopped', (await tones()).length === 0,
        JSON.stringify(await tones()));
    await page.keyboard.press('Space');
    await waitFor(
        'the click of the stopped run', async () => (await tones()).some((t) => t.end !== null));
    const click = (await tones())[0];
    check(
        'a key that stops the run clicks at 900 Hz for about 100 ms',
        click.hz === 900 && click.end - click.start >= 90 && click.end - click.start < 1000,
        JSON.stringify(click));

    await page.keyboard.press('Escape');
    await waitFor('the end of the program', () => page.$eval('#ended', (e) => !e.hidden));
    await shot('ended');
    const said = await page.$eval('#ended-message', (e) => e.textContent);
    check(
        'the page says how the program ended', said === 'The program ended with exit code 2.',
        said);
    const canvasHidden = await page.$eval('#screen', (e) => e.hidden);
    check('the picture is put away at the end', canvasHidden);

    await page.setViewport({width: 700, height: 525});
    await page.click('#run-again');
    await waitFor('the title screen of the second run', async () => (await corner()) === lightCyan);
    await page.keyboard.press('Space');
    await waitFor('the prompt of the second run', async () => (await text()).includes('MINUTES:'));
    check('the second run starts on a fresh text screen', (await corner()) === black);
    const smaller =
        await page.evaluate(() => document.getElementById('screen').getBoundingClientRect().width);
    check(
        'in a 700 x 525 page the picture is at scale 1, which fills 91 % of it', smaller === 640,
        `${smaller}`);
    await shot('second-run');

    check('no script errors', errors.length === 0, errors.join('; '));
  } finally {
    await close();
  }
}

run(main, work);
