// The tab as a person with other tabs open meets a run: the clock icon as the page's favicon, the
// title while counting, stopped and at time-up, and, once the person has taken up the page's
// offer to notify, a notification at a time-up while the page is hidden, withdrawn by the reset;
// none while the page is seen; the first title back when the program ends. The calendar clock
// the page reads (Date.now) is moved on so that a one-minute run ends in seconds, and the
// browser's notifications are stood in for by a recorder, as headless Chromium shows none.
// Usage: node tab_e2e.js <vestrel-quadrin.html> <work folder>
'use strict';

const fs = require('fs');
const {launch, open, waitFor} = require('./browser');
const {grab, readText} = require('./screen');
const {check, run} = require('./checks');

const [pagePath, work] = process.argv.slice(2);
const counting = /^00:0[01]:\d\d - Vestrel Quadrin$/;
const lastSeconds = 50000;  // moves a one-minute run on to its last ten seconds

function standIns() {
  const realNow = Date.now.bind(Date);
  let offset = 0;
  Date.now = () => realNow() + offset;
  window.moveClock = (ms) => {
    offset += ms;
  };
  window.notices = [];
  class Notice {
    constructor(title, options) {
      this.record = {title, body: options.body, icon: options.icon, closed: false};
      window.notices.push(this.record);
    }
    close() { this.record.closed = true; }
  }
  Notice.permission = 'default';
  Notice.requestPermission = () => {
    Notice.permission = 'granted';
    return Promise.resolve('granted');
  };
  window.Notification = Notice;
}

async function main() {
  fs.mkdirSync(work, {recursive: true});
  const {browser, close} = await launch();
  try {
    const {page, errors} = await open(browser, pagePath, standIns);
    const text = async () => readText(await grab(page));
    const titled = (pattern) => async () => pattern.test(await page.title());
    const notices = () => page.evaluate(() => window.notices);

    check('the tab is titled "Vestrel Quadrin"', (await page.title()) === 'Vestrel Quadrin');
    const icon = await page.evaluate(async () => {
      const link = document.querySelector('link[rel~="icon"]');
      const image = new Image();
      image.src = link.href;
      await image.decode();
      return {href: link.href.slice(0, 22), width: image.naturalWidth, height: image.naturalHeight};
    });
    check(
        'the favicon is the 32-pixel clock icon, in the page',
        icon.href === 'data:image/png;base64,' && icon.width === 32 && icon.height === 32,
        JSON.stringify(icon));

    check(
        'the page offers to notify',
        await page.evaluate(() => !document.getElementById('notify').hidden));
    check(
        'the page has not asked on its own',
        await page.evaluate(() => Notification.permission === 'default'));
    await page.click('#notify');
    await waitFor(
        'the offer taken up',
        () => page.evaluate(
            () =>
                Notification.permission === 'granted' && document.getElementById('notify').hidden));

    await page.keyboard.press('Space');
    await waitFor('the prompt', async () => (await text()).includes('MINUTES:'));
    await page.keyboard.type('1');
    await page.keyboard.press('Enter');
    await page.keyboard.type('n');
    await page.keyboard.type('n');
    await waitFor(
        'the prompt to begin', async () => (await text()).includes('PRESS A KEY TO BEGIN'));
    check('the prompt leaves the title', (await page.title()) === 'Vestrel Quadrin');
    await page.keyboard.press('Enter');
    await waitFor('the count in the title', titled(counting));
    const first = await page.title();
    await waitFor('the title counting on', async () => (await page.title()) !== first);
    check(
        'the title counts', counting.test(await page.title()),
        `${first}, then ${await page.title()}`);

    await page.keyboard.press('KeyS');
    await waitFor('the stop in the title', titled(/^Stopped at 00:0[01]:\d\d - Vestrel Quadrin$/));
    check('the title tells the stop', true, await page.title());
    await page.keyboard.press('KeyR');
    await waitFor('the count again', titled(counting));

    // Another tab in front when the time is up.
    const other = await browser.newPage();
    await other.bringToFront();
    await waitFor('the page hidden', () => page.evaluate(() => document.hidden));
    await page.evaluate((ms) => window.moveClock(ms), lastSeconds);
    await waitFor('the time-up in the title', titled(/^Time is up - Vestrel Quadrin$/));
    await waitFor('a notification', async () => (await notices()).length > 0);
    const [notice] = await notices();
    check(
        'the notification tells the time-up and the run',
        notice.title === 'Time is up' && notice.body === 'Run 002 has ended.',
        JSON.stringify(notice));
    check(
        'the notification carries the clock icon',
        (notice.icon || '').startsWith('data:image/png'));
    await other.close();
    await page.bringToFront();
    await waitFor('the page seen again', () => page.evaluate(() => !document.hidden));
    await page.keyboard.press('KeyR');
    await waitFor('the count after the reset', titled(counting));
    check('the reset withdraws the notification', (await notices())[0].closed);

    // A time-up while the page is seen: the title alone.
    await page.evaluate((ms) => window.moveClock(ms), lastSeconds);
    await waitFor('the second time-up in the title', titled(/^Time is up - Vestrel Quadrin$/));
    check('no notification while the page is seen', (await notices()).length === 1);

    await page.keyboard.press('Escape');
    await waitFor('the end', () => page.evaluate(() => !document.getElementById('ended').hidden));
    check(
        'the first title is back at the end', (await page.title()) === 'Vestrel Quadrin',
        await page.title());
    check('no script errors', errors.length === 0, errors.join('; '));
  } finally {
    await close();
  }
}

run(main, work);
