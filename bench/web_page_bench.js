// One measurement of bench/web_page_bench.sh: node web_page_bench.js <page> <seconds> <flash y|n>
'use strict';

const fs = require('fs');
const path = require('path');
const {launch, open, waitFor} = require('../tests/web/browser');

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
      all.push({pid: Number(entry), parent: Number(fields[1]), type: typeArg ? typeArg.slice(7) : 'browser',
                ticks: Number(fields[11]) + Number(fields[12])});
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

function ticksByType(browserPid) {
  const sums = {};
  for (const p of processes(browserPid)) sums[p.type] = (sums[p.type] || 0) + p.ticks;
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
    await waitFor('the title screen', async () => (await corner()) === 0x55ffff);
    await page.keyboard.press('Space');
    await waitFor('the prompt', async () => (await corner()) === 0);
    await page.keyboard.type('60');
    await page.keyboard.press('Enter');
    await page.keyboard.type(flash);
    await page.keyboard.type('n');
    await page.keyboard.press('Enter');
    await waitFor('the countdown screen', async () => (await corner()) === 0xffffff);
    await new Promise((r) => setTimeout(r, settleMs));

    const pid = browser.process().pid;
    const before = ticksByType(pid);
    const start = process.hrtime.bigint();
    await new Promise((r) => setTimeout(r, seconds * 1000));
    const after = ticksByType(pid);
    const elapsed = Number(process.hrtime.bigint() - start) / 1e9;

    const share = (type) => (100 * ((after[type] || 0) - (before[type] || 0)) / ticksPerSecond / elapsed).toFixed(2);
    const others = Object.keys(after).filter((t) => t !== 'renderer').sort()
        .map((t) => `${t} ${share(t)} %`).join(', ');
    console.log(`web page, flashing ${flash === 'y' ? 'on ' : 'off'}, ${seconds} s: renderer ${share('renderer')} % of a core` +
                ` (target <= 1 %); ${others}`);
    if (errors.length) console.log(`script errors: ${errors.join('; ')}`);
  } finally {
    await close();
  }
}

main().catch((e) => {
  console.log(`web_page_bench: ${e.message}`);
  process.exit(1);
});
