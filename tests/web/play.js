// SPDX-License-Identifier: MIT
// node play.js REQUEST.json: opens the page in headless Chromium through
// puppeteer-core, plays each case of the request on it with the page's date
// faked, and prints what the page showed, one fact a line, for web_test.cpp
// to compare with the native program:
//
//   case NAME             a case begins
//   output HEX            every byte the program wrote to the screen
//   status N              the exit status of each run, in order
//   bells N               the bells the screen rang
//   row HEX               each row of the screen, as drawn (UTF-8)
//   label HEX             the text input's label, read to a screen reader
//   typed HEX             the text input's value: the line as the editor shows it
//   live HEX              the live region's text after the last run
//   access ...            the live region's politeness, the screen's aria-hidden
//   narrow W T I          on a 360-pixel screen: the page's width, the text's
//                         and the input's font sizes in pixels
//   request URL           every request the page made, in every case
//   error TEXT            an error the page threw or logged
//
// Exits 77, after "skipped: WHY", when Chromium or puppeteer-core is missing.
// With --screenshot (below) it takes the README's picture instead.
'use strict';
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const { pathToFileURL } = require('url');

// node play.js --screenshot OUT.png PAGE MODULES CHROMIUM: the README's
// picture of the page, in the middle of its second run.
const screenshot = process.argv[2] === '--screenshot';
const request = screenshot ? {
  page: path.resolve(process.argv[4]),
  modules: path.resolve(process.argv[5]),
  chromium: process.argv[6],
  origin: 'file',
  profile: fs.mkdtempSync(path.join(require('os').tmpdir(), 'compleanno-screenshot-')),
  cases: [{
    name: 'screenshot', date: '2024-03-01', restart: 'enter', unfinished: true,
    runs: [[{ text: '15/06/1990' }, { key: 'Enter' }], [{ text: '29/02/200' }]],
  }],
  screenshot: path.resolve(process.argv[3]),
} : JSON.parse(fs.readFileSync(process.argv[2], 'utf8'));
const hex = (text) => Buffer.from(text, 'utf8').toString('hex');
const say = (line) => process.stdout.write(line + '\n');

function skip(why) {
  say('skipped: ' + why);
  process.exit(77);
}

let puppeteer;
try {
  puppeteer = require(require.resolve('puppeteer-core', { paths: [request.modules] }));
} catch (error) {
  skip('puppeteer-core is not installed in ' + request.modules + ' (make test installs it)');
}
if (!request.chromium || !fs.existsSync(request.chromium)) skip('chromium is not installed');

// The page's own directory, over HTTP on the loopback, for the http case.
function serve(directory) {
  const server = http.createServer((incoming, response) => {
    const name = incoming.url === '/' ? 'index.html' : decodeURIComponent(incoming.url.slice(1));
    const file = path.join(directory, path.basename(name));
    if (!fs.existsSync(file)) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
    response.end(fs.readFileSync(file));
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// The page's clock at noon of date, local time; every other use of Date
// is left as it is.
function fakeDate(date) {
  const [year, month, day] = date.split('-').map(Number);
  const fixed = new Date(year, month - 1, day, 12).getTime();
  const Real = Date;
  class Faked extends Real {
    constructor(...args) {
      if (args.length === 0) super(fixed);
      else super(...args);
    }
    static now() { return fixed; }
  }
  globalThis.Date = Faked;
}

// Text the user copies from elsewhere and pastes with Ctrl-V: copied from
// a scratch field of its own through the browser's real clipboard.
async function paste(page, text) {
  await page.evaluate((copied) => {
    const scratch = document.createElement('textarea');
    scratch.id = 'scratch';
    scratch.value = copied;
    document.body.append(scratch);
    scratch.select();
  }, text);
  await page.keyboard.down('Control');
  await page.keyboard.press('KeyC', { commands: ['Copy'] });
  await page.keyboard.up('Control');
  await page.evaluate(() => {
    document.getElementById('scratch').remove();
    document.getElementById('line').focus();
  });
  await page.keyboard.down('Control');
  await page.keyboard.press('KeyV', { commands: ['Paste'] });
  await page.keyboard.up('Control');
}

// A phone's touch keyboard: characters come as text with no key events,
// its Backspace as a key the page cannot name, and an input method's word
// as a composition committed at its end.
let devtools = null;

async function touch(page, typed) {
  devtools = devtools || await page.createCDPSession();
  if (typed.touch !== undefined) {
    for (const character of typed.touch) await devtools.send('Input.insertText', { text: character });
  } else if (typed.touchErase !== undefined) {
    const unnamed = { windowsVirtualKeyCode: 229, key: 'Unidentified', code: '' };
    await devtools.send('Input.dispatchKeyEvent', { type: 'rawKeyDown', ...unnamed, commands: ['deleteBackward'] });
    await devtools.send('Input.dispatchKeyEvent', { type: 'keyUp', ...unnamed });
  } else {
    const word = typed.compose;
    for (let end = 1; end <= word.length; end++) {
      await devtools.send('Input.imeSetComposition',
        { text: word.slice(0, end), selectionStart: end, selectionEnd: end });
    }
    await devtools.send('Input.insertText', { text: word });
  }
}

async function press(page, typed) {
  if (typed.touch !== undefined || typed.touchErase !== undefined || typed.compose !== undefined) {
    await touch(page, typed);
  } else if (typed.text !== undefined) {
    await page.keyboard.type(typed.text);
  } else if (typed.key !== undefined) {
    await page.keyboard.press(typed.key);
  } else if (typed.ctrl !== undefined) {
    await page.keyboard.down('Control');
    await page.keyboard.press(typed.ctrl);
    await page.keyboard.up('Control');
  } else if (typed.paste !== undefined) {
    await paste(page, typed.paste);
  } else if (typed.click !== undefined) {
    await page.click(typed.click);
  }
}

// Each case loads the page afresh, with its own date.
async function playCase(page, url, entry) {
  const faked = await page.evaluateOnNewDocument(fakeDate, entry.date);
  await page.goto(url, { waitUntil: 'load' });
  await page.removeScriptToEvaluateOnNewDocument(faked.identifier);
  const shown = () => page.evaluate(() => window.compleanno ? window.compleanno.output.length : 0);
  // Waits for the first prompt: the page asks at once, with no click.
  await page.waitForFunction(() => window.compleanno && window.compleanno.output.length > 0 &&
    document.activeElement === document.getElementById('line'));
  for (let run = 0; run < entry.runs.length; run++) {
    if (run > 0) {
      const before = await shown();
      await press(page, entry.restart === 'button' ? { click: '#again' } : { key: 'Enter' });
      await page.waitForFunction((n) => window.compleanno.output.length > n, {}, before);
    }
    for (const typed of entry.runs[run]) await press(page, typed);
    if (entry.unfinished && run + 1 === entry.runs.length) {
      // Drawn once the frame after the last key is.
      await page.evaluate(() => new Promise((drawn) => requestAnimationFrame(() => requestAnimationFrame(drawn))));
      await page.screenshot({ path: request.screenshot });
      return;
    }
    await page.waitForFunction((n) => window.compleanno.statuses.length === n, {}, run + 1);
  }
  const seen = await page.evaluate(() => ({
    output: window.compleanno.output,
    statuses: window.compleanno.statuses,
    bells: window.compleanno.bells,
    rows: window.compleanno.rows(),
    label: document.getElementById('line').labels[0].textContent,
    typed: document.getElementById('line').value,
    live: document.getElementById('answer').textContent,
    liveRegion: document.getElementById('answer').getAttribute('aria-live'),
    screenHidden: document.getElementById('screen').getAttribute('aria-hidden'),
  }));
  say('case ' + entry.name);
  say('output ' + Buffer.from(seen.output).toString('hex'));
  for (const status of seen.statuses) say('status ' + status);
  say('bells ' + seen.bells);
  for (const row of seen.rows) say('row ' + hex(row));
  say('label ' + hex(seen.label));
  say('typed ' + hex(seen.typed));
  say('live ' + hex(seen.live));
  say('access live-region=' + seen.liveRegion + ' screen-hidden=' + seen.screenHidden);
}

// On a phone's width: how wide the page is, and how large its text.
async function measureNarrow(page, url) {
  await page.setViewport({ width: 360, height: 640, isMobile: true, hasTouch: true });
  await page.goto(url, { waitUntil: 'load' });
  await page.waitForFunction(() => window.compleanno && window.compleanno.output.length > 0);
  await page.keyboard.type('15/06/1990');
  const seen = await page.evaluate(() => ({
    width: document.documentElement.scrollWidth,
    text: parseFloat(getComputedStyle(document.getElementById('screen')).fontSize),
    input: parseFloat(getComputedStyle(document.getElementById('line')).fontSize),
  }));
  say('narrow ' + seen.width + ' ' + seen.text + ' ' + seen.input);
}

(async () => {
  const options = {
    executablePath: request.chromium,
    headless: true,
    userDataDir: request.profile,
    // A busy machine may take its time; only a failing run waits this long.
    timeout: 120000,
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--mute-audio'],
  };
  // Chromium refuses to run as root inside its sandbox.
  if (process.getuid && process.getuid() === 0) options.args.push('--no-sandbox');
  // Chromium makes its one socket in a folder of its own in the temporary
  // directory, and a socket's path holds 107 bytes at most: below a build
  // tree too deep for that, it is given a short temporary directory under
  // /tmp instead, removed at the end.
  let shortTemp;
  const socket = path.join(os.tmpdir(), 'org.chromium.Chromium.XXXXXX', 'SingletonSocket');
  if (Buffer.byteLength(socket) > 107) {
    shortTemp = fs.mkdtempSync('/tmp/compleanno-chromium-');
    options.env = Object.assign({}, process.env, { TMPDIR: shortTemp });
  }
  let browser;
  let server;
  try {
    browser = await puppeteer.launch(options);
    // Written as a URL: a space, '#' or '%' in the folder's name is escaped.
    let url = pathToFileURL(request.page).href;
    if (request.origin === 'http') {
      server = await serve(path.dirname(request.page));
      url = 'http://127.0.0.1:' + server.address().port + '/' + path.basename(request.page);
    }
    say('page ' + url);
    const page = await browser.newPage();
    page.setDefaultTimeout(120000);
    if (screenshot) {
      await page.setViewport({ width: 860, height: 600 });
      await page.emulateMediaFeatures([{ name: 'prefers-reduced-motion', value: 'reduce' }]);
    }
    page.on('request', (r) => say('request ' + r.url()));
    page.on('requestfailed', (r) => say('error request failed: ' + r.url()));
    page.on('pageerror', (error) => say('error ' + String(error).split('\n')[0]));
    page.on('console', (message) => {
      if (message.type() === 'error') say('error console: ' + message.text());
    });
    for (const entry of request.cases) await playCase(page, url, entry);
    if (!screenshot) await measureNarrow(page, url);
  } catch (error) {
    say('error ' + String(error).split('\n')[0]);
    process.exitCode = 1;
  } finally {
    if (browser) await browser.close();
    if (server) server.close();
    if (shortTemp) fs.rmSync(shortTemp, { recursive: true, force: true });
    if (screenshot) fs.rmSync(request.profile, { recursive: true, force: true });
  }
})();
