// The system's Chromium, headless in a fresh profile, driven by puppeteer-core: nothing here
// downloads a browser; and a static web server on this machine. Shared by the end-to-end tests
// and the benchmark.
'use strict';

const {spawn} = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const puppeteer = require('puppeteer-core');

const chromium = process.env.VQ_CHROMIUM || '/usr/bin/chromium';

async function launch() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'vq-chromium-'));
  const args = [
    '--headless',
    '--disable-gpu',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    '--no-first-run',
    `--user-data-dir=${profile}`,
  ];
  // Chromium's sandbox refuses to run as root.
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    executablePath: chromium,
    headless: true,
    args,
    defaultViewport: {width: 1280, height: 960},
  });
  const close = async () => {
    await browser.close().catch(() => {});
    fs.rmSync(profile, {recursive: true, force: true});
  };
  return {browser, close};
}

// Opens the page from its file (or from its address, an http: URL) and records every script error
// and console error it reports;
// beforeScripts, if given, runs in the page before any of its own scripts, and device, if given,
// is the screen the page opens on (puppeteer's emulate: viewport and user agent).
async function open(browser, pagePath, beforeScripts, device) {
  // The tab the browser opened with, so that no other page keeps a renderer of its own.
  const page = (await browser.pages())[0] || await browser.newPage();
  if (device) await page.emulate(device);
  if (beforeScripts) await page.evaluateOnNewDocument(beforeScripts);
  const errors = [];
  page.on('pageerror', (e) => errors.push(`page error: ${e.message}`));
  page.on('console', (m) => {
    if (m.type() === 'error') errors.push(`console error: ${m.text()}`);
  });
  const address = /^http:/.test(pagePath) ? pagePath : 'file://' + path.resolve(pagePath);
  await page.goto(address, {waitUntil: 'load'});
  return {page, errors};
}

// Polls condition (an async function) until it is true or limit_ms passes.
async function waitFor(what, condition, limitMs = 20000) {
  const end = Date.now() + limitMs;
  for (;;) {
    if (await condition()) return;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

// Serves folder with Python's static web server on 127.0.0.1, at port (0: a free one that the
// system picks). Resolves to {url, port, stop}; stop ends the server and resolves once it is gone.
function serve(folder, port = 0) {
  return new Promise((resolve, reject) => {
    const server = spawn(
        'python3',
        ['-u', '-m', 'http.server', String(port), '--bind', '127.0.0.1', '--directory', folder],
        {stdio: ['ignore', 'pipe', 'pipe']});
    let said = '';
    const ended = new Promise((r) => server.once('exit', r));
    const stop = () => {
      if (server.exitCode === null && server.signalCode === null) server.kill();
      return ended;
    };
    server.once('exit', (code) => reject(new Error(`the web server ended (${code}): ${said}`)));
    const heard = (chunk) => {
      said += chunk;
      const found = /port (\d+)/.exec(said);
      if (found) resolve({url: `http://127.0.0.1:${found[1]}/`, port: Number(found[1]), stop});
    };
    server.stdout.on('data', heard);
    server.stderr.on('data', (chunk) => {
      said += chunk;
    });
  });
}

module.exports = {
  launch,
  open,
  waitFor,
  serve
};
