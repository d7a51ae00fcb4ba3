// Firefox for the browser tests, which Debian ships without a WebDriver server: the tests'
// Python drives it through this bridge, which speaks WebDriver BiDi to Debian's Firefox ESR
// with puppeteer-core. One request a line on standard input, one answer a line on standard
// output, both JSON: {"id", "op", ...} and {"id", "value"} or {"id", "error"}.
//
//   node firefox_bridge.mjs PROFILE_FOLDER
//
// The page's console errors and warnings and its uncaught errors are kept, per tab, until
// asked for. Firefox ends with the bridge's standard input.
import puppeteer from 'puppeteer-core';
import readline from 'node:readline';

const kFirefox = '/usr/bin/firefox-esr';
const [profile] = process.argv.slice(2);

let browser = null;
let current = null; // the tab the requests go to
const tabs = new Map(); // handle -> page
const logs = new Map(); // page -> [{level, message}]
let nextHandle = 1;

function adopt(page) {
  for (const [handle, known] of tabs) if (known === page) return handle;
  const handle = String(nextHandle++);
  tabs.set(handle, page);
  logs.set(page, []);
  page.on('console', (message) => {
    const level = message.type();
    if (level === 'error' || level === 'warn' || level === 'warning') {
      logs.get(page).push({ level, message: message.text() });
    }
  });
  page.on('pageerror', (error) => logs.get(page).push({ level: 'error', message: String(error) }));
  return handle;
}

async function handles() {
  for (const page of await browser.pages()) adopt(page);
  for (const [handle, page] of tabs) if (page.isClosed()) tabs.delete(handle);
  return [...tabs.keys()];
}

// The body of a function, as WebDriver's scripts are, with arguments.
function call(source, args, asynchronous) {
  return current.evaluate((body, values, wait) => {
    const f = new Function(body);
    if (!wait) return f.apply(null, values);
    return new Promise((resolve) => f.apply(null, [...values, resolve]));
  }, source, args, asynchronous);
}

const ops = {
  // Headless unless asked for a window (on the display in env, with env's other variables
  // and the given preferences), as a screen reader's user runs it.
  async launch({ width, height, scale, window = false, env = {}, prefs = {} }) {
    browser = await puppeteer.launch({
      browser: 'firefox',
      executablePath: kFirefox,
      headless: !window,
      userDataDir: profile,
      defaultViewport: { width, height, deviceScaleFactor: scale },
      env: { ...process.env, ...env },
      extraPrefsFirefox: prefs,
    });
    const [page] = await browser.pages();
    current = page || await browser.newPage();
    await current.setViewport({ width, height, deviceScaleFactor: scale });
    return adopt(current);
  },
  async viewport({ width, height, scale }) {
    await current.setViewport({ width, height, deviceScaleFactor: scale });
  },
  async get({ url }) { await current.goto(url, { waitUntil: 'load' }); },
  async script({ source, args }) { return call(source, args, false); },
  async asyncScript({ source, args }) { return call(source, args, true); },
  async click({ selector }) { await current.click(selector); },
  // A key pressed with the element focused, as a keyboard presses it.
  async press({ selector, key }) {
    await current.focus(selector);
    await current.keyboard.press(key);
  },
  async screenshot({ selector }) {
    const element = await current.$(selector);
    return Buffer.from(await element.screenshot()).toString('base64');
  },
  async url() { return current.url(); },
  async title() { return current.title(); },
  async handles() { return handles(); },
  async current() { return adopt(current); },
  async switchTo({ handle }) { await handles(); current = tabs.get(handle); },
  async close() { await current.close(); },
  async log() { const entries = logs.get(current); logs.set(current, []); return entries; },
  async quit() { if (browser) await browser.close(); browser = null; },
};

const lines = readline.createInterface({ input: process.stdin });
let queue = Promise.resolve();
lines.on('line', (line) => {
  queue = queue.then(async () => {
    const request = JSON.parse(line);
    let answer;
    try {
      answer = { id: request.id, value: (await ops[request.op](request)) ?? null };
    } catch (error) {
      answer = { id: request.id, error: String(error && error.stack || error) };
    }
    process.stdout.write(JSON.stringify(answer) + '\n');
  });
});
lines.on('close', () => { queue.then(() => ops.quit()).then(() => process.exit(0)); });
