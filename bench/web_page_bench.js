// One measurement of bench/web_page_bench: node web_page_bench.js <page> <seconds> <flash y|n>
'use strict';

const fs = require('fs');
const path = require('path');
const {launch, open, waitFor} = require('../tests/e2e/web/browser');

const [pagePath, secondsText, flash] = process.argv.slice(2);
const seconds = Number(secondsText);
const ticksPerSecond = 100;  // USER_HZ, what /proc counts CPU time in on Linux
const settleMs = 3000;

// The browser's process and all under it (zygotes start the renderers), by their --type.
function processes(browserPid) {
  const all = [];
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      // Chromium retitles its children, which joins their arguments with spaces.
      const cmdline = fs.readFileSync(`/proc/${entry}/cmdline`, 'utf8').split(/[\0 ]/);
      const typeArg = cmdline.find((a) => a.startsWith('--type='));
      all.push({
        pid: Number(entry),
        parent: Number(fields[1]),
        type: typeArg ? typeArg.slice(7) : 'browser',
        ticks: Number(fields[11]) + Number(fields[12])
      });
    } catch (e) {
      // gone meanwhile
    }
  }
  const ours = new Set([browserPid]);
  for (let grown = true; grown;) {
    grown = false;
    for (const p of all) {
      if (!ours.has(p.pid) && ours.has(p.parent)) {
        ours.add(p.pid);
        grown = true;
      }
    }
  }
  return all.filter((p) => ours.has(p.pid));
}

// CPU ticks by process type; each renderer counts apart, by its pid.
function ticksByProcess(browserPid) {
  const sums = {};
  for (const p of processes(browserPid)) {
    const key = p.type === 'renderer' ? `renderer ${p.pid}` : p.type;
    sums[key] = (sums[key] || 0) + p.ticks;
  }
  return sums;
}

async function main() {
  const {browser, close} = await launch();
  try {
    const {page, errors} = await open(browser, pagePath);
    const corner = () => page.evaluate(() => {
      const c = document.getElementById('screen');
      const d = c.getContext('2d').getImageData(0, 0, 1, 1).data;
      return (d[0] << 16) | (d[1] << 8) | d[2];
    });
    const pid = browser.process().pid;
    const measure = async () => {
      await new Promise((r) => setTimeout(r, settleMs));
      const before = ticksByProcess(pid);
      const start = process.hrtime.bigint();
      await new Promise((r) => setTimeout(r, seconds * 1000));
      const after = ticksByProcess(pid);
      const elapsed = Number(process.hrtime.bigint() - start) / 1e9;
      const share = (key) =>
          100 * ((after[key] || 0) - (before[key] || 0)) / ticksPerSecond / elapsed;
      // The page's renderer is the busiest one; a spare one the browser keeps ready stays idle.
      const shares = {renderer: 0, 'other renderers': 0};
      for (const key of Object.keys(after)) {
        if (!key.startsWith('renderer ')) {
          shares[key] = share(key);
        } else if (share(key) > shares.renderer) {
          shares['other renderers'] += shares.renderer;
          shares.renderer = share(key);
        } else {
          shares['other renderers'] += share(key);
        }
      }
      return shares;
    };

    // The title screen waits for a key with no timer at all: what the browser costs by itself.
    await waitFor('the title screen', async () => (await corner()) === 0x55ffff);
    const idle = await measure();
    await page.keyboard.press('Space');
    await waitFor('the prompt', async () => (await corner()) === 0);
    await page.keyboard.type('60');
    await page.keyboard.press('Enter');
    await page.keyboard.type(flash);
    await page.keyboard.type('n');
    await page.keyboard.press('Enter');
    await waitFor('the countdown screen', async () => (await corner()) === 0xffffff);
    const counting = await measure();

    const others = Object.keys(counting)
                       .filter((t) => t !== 'renderer' && t !== 'zygote')
                       .sort()
                       .map((t) => `${t} ${counting[t].toFixed(2)} %`)
                       .join(', ');
    console.log(
        `web page, flashing ${flash === 'y' ? 'on ' : 'off'}, ${seconds} s: renderer ${
            counting.renderer.toFixed(2)} %` +
        ` of a core while counting (target <= 1 %), ${
            idle.renderer.toFixed(2)} % idle on the title` +
        ` screen; while counting ${others}`);
    if (errors.length) console.log(`script errors: ${errors.join('; ')}`);
  } finally {
    await close();
  }
}

main().catch((e) => {
  console.log(`web_page_bench: ${e.message}`);
  process.exit(1);
});
