// SPDX-License-Identifier: MIT
// node play.js REQUEST.json: opens the page in headless Chromium through
// puppeteer-core, plays each case of the request on it with the page's date
// faked, and prints what the page showed, one fact a line, for web_test.cpp
// to compare with the native program:
//
//   case NAME             a case begins
//   output HEX            every byte the program wrote to the screen
//   status N              the exit status of each run, in order
//   run-end N             for each run, in order, how many of the output's
//                         bytes had been written when it ended
//   bells N               the bells the screen rang
//   row HEX               each row of the screen, as drawn (UTF-8)
//   label HEX             the text input's label, read to a screen reader
//   typed HEX             the text input's value: the line as the editor shows it
//   live HEX              the answers' log's last entry after the last run
//   log HEX               each entry of the answers' log, in order
//   access ...            the log's role and politeness, the screen's aria-hidden,
//                         the level-one headings
//   narrow W T I          on a 360-pixel screen: the page's width, the text's
//                         and the input's font sizes in pixels
//   request URL           every request the page made, in every case
//   error TEXT            an error the page threw or logged
//   console TYPE TEXT     anything else the page or the browser logged
//   fact NAME VALUE       with "session" in the request: what one page
//                         session showed as it was driven through many runs,
//                         held keys, a long paste, Tab and the like (below);
//                         with "app": what the page served from its app's
//                         folder, and alone, showed (playApp)
//   widths RUNS           with "widths": the page's widths of every code
//                         point, as runs "LENGTH:WIDTH" from U+0000 on
//
// The request names the browser: "chromium" (its path) or, with
// "browser":"firefox", "firefox": Firefox ESR, driven over WebDriver BiDi,
// which plays the cases whose keys BiDi can send (no touch keyboard, no
// input method). Exits 77, after "skipped: WHY", when the browser or
// puppeteer-core is missing. With --screenshot (below) it takes the
// README's picture instead.
'use strict';
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');

// node play.js --screenshot OUT.png PAGE MODULES CHROMIUM: the README's
// picture of the page after an answer: its status and the button.
const screenshot = process.argv[2] === '--screenshot';
const request = screenshot ? {
  page: path.resolve(process.argv[4]),
  modules: path.resolve(process.argv[5]),
  chromium: process.argv[6],
  origin: 'file',
  profile: fs.mkdtempSync(path.join(require('os').tmpdir(), 'compleanno-screenshot-')),
  cases: [{
    name: 'screenshot', date: '2024-03-01', restart: 'enter', pictured: true,
    runs: [[{ text: '15/06/1990' }, { key: 'Enter' }]],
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
const firefox = request.browser === 'firefox';
const executable = firefox ? request.firefox : request.chromium;
if (!executable || !fs.existsSync(executable)) skip((firefox ? 'firefox-esr' : 'chromium') + ' is not installed');

// The page's own directory, over HTTP on the loopback, for the http case.
// Under /held/ the page comes in two parts: all before its script, then,
// once held.release() is called, the rest, as over a slow network.
const held = {};

const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.png': 'image/png',
  '.webmanifest': 'application/manifest+json',
};

function serve(directory, port = 0) {
  const sockets = new Set();
  const server = http.createServer((incoming, response) => {
    const holding = incoming.url.startsWith('/held/');
    const url = holding ? incoming.url.slice('/held'.length) : incoming.url;
    const name = url === '/' ? 'index.html' : decodeURIComponent(url.slice(1));
    const file = path.join(directory, path.basename(name));
    if (!fs.existsSync(file)) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
    const body = fs.readFileSync(file);
    if (!holding) {
      response.end(body);
      return;
    }
    const cut = body.indexOf('<script>');
    response.write(body.subarray(0, cut));
    held.release = () => response.end(body.subarray(cut));
  });
  // Stopped, it answers no more, on the connections open too.
  server.on('connection', (socket) => {
    sockets.add(socket);
    socket.on('close', () => sockets.delete(socket));
  });
  server.stop = () => {
    server.close();
    for (const socket of sockets) socket.destroy();
  };
  return new Promise((resolve) => server.listen(port, '127.0.0.1', () => resolve(server)));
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
  await page.keyboard.press('KeyC', firefox ? {} : { commands: ['Copy'] });
  await page.keyboard.up('Control');
  await page.evaluate(() => {
    document.getElementById('scratch').remove();
    document.getElementById('line').focus();
  });
  await page.keyboard.down('Control');
  await page.keyboard.press('KeyV', firefox ? {} : { commands: ['Paste'] });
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

// A character as a key press of its own (an emoji on a keyboard that has
// one): Chromium's keyboard would insert it with no key event.
async function keyCharacter(page, character) {
  if (firefox) {
    await page.keyboard.press(character);
    return;
  }
  devtools = devtools || await page.createCDPSession();
  const key = { key: character, code: '', text: character, unmodifiedText: character };
  await devtools.send('Input.dispatchKeyEvent', { type: 'keyDown', ...key });
  await devtools.send('Input.dispatchKeyEvent', { type: 'keyUp', key: character, code: '' });
}

async function press(page, typed) {
  if (typed.touch !== undefined || typed.touchErase !== undefined || typed.compose !== undefined) {
    await touch(page, typed);
  } else if (typed.keyCharacter !== undefined) {
    await keyCharacter(page, typed.keyCharacter);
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
  } else if (typed.firstHalf !== undefined) {
    // The first half of a character beyond U+FFFF, alone, as Firefox may
    // type it: its second half never comes.
    await page.evaluate(() => document.getElementById('line').dispatchEvent(new InputEvent('beforeinput',
      { inputType: 'insertText', data: '\ud83d', cancelable: true, bubbles: true })));
  }
}

// Each case loads the page afresh, with its own date.
async function playCase(page, url, entry) {
  const faked = await page.evaluateOnNewDocument(fakeDate, entry.date);
  await page.goto(url, { waitUntil: 'load' });
  await page.removeScriptToEvaluateOnNewDocument(faked.identifier);
  const shown = () => page.evaluate(() => window.compleanno.written);
  // Waits for the first prompt: the page asks at once, with no click.
  await page.waitForFunction(() => window.compleanno && window.compleanno.written > 0 &&
    document.activeElement === document.getElementById('line'));
  const ends = [];
  for (let run = 0; run < entry.runs.length; run++) {
    if (run > 0) {
      const before = await shown();
      await press(page, entry.restart === 'button' ? { click: '#again' } : { key: 'Enter' });
      await page.waitForFunction((n) => window.compleanno.written > n, {}, before);
    }
    for (const typed of entry.runs[run]) await press(page, typed);
    await page.waitForFunction((n) => window.compleanno.runs === n, {}, run + 1);
    ends.push(await shown());
  }
  if (entry.pictured) {
    // The flash of a bell, if any, is over, and the frame after the answer
    // drawn.
    await page.waitForFunction(() => !document.getElementById('screen').classList.contains('bell'));
    await page.evaluate(() => new Promise((drawn) => requestAnimationFrame(() => requestAnimationFrame(drawn))));
    await page.screenshot({ path: request.screenshot });
    return;
  }
  const seen = await page.evaluate(() => ({
    output: window.compleanno.output,
    written: window.compleanno.written,
    statuses: window.compleanno.statuses,
    bells: window.compleanno.bells,
    rows: window.compleanno.rows(),
    label: document.getElementById('line').labels[0].textContent,
    typed: document.getElementById('line').value,
    log: [...document.getElementById('answers').children].map((entry) => entry.textContent),
    logRole: document.getElementById('answers').getAttribute('role'),
    liveRegion: document.getElementById('answers').getAttribute('aria-live'),
    screenHidden: document.getElementById('screen').getAttribute('aria-hidden'),
    headings: [...document.querySelectorAll('h1')].map((h) => h.textContent).join('|'),
  }));
  say('case ' + entry.name);
  say('output ' + Buffer.from(seen.output).toString('hex'));
  for (const status of seen.statuses) say('status ' + status);
  // Counted from the first byte the output still holds.
  for (const end of ends) say('run-end ' + (end - (seen.written - seen.output.length)));
  say('bells ' + seen.bells);
  for (const row of seen.rows) say('row ' + hex(row));
  say('label ' + hex(seen.label));
  say('typed ' + hex(seen.typed));
  say('live ' + hex(seen.log.length > 0 ? seen.log[seen.log.length - 1] : ''));
  for (const entry of seen.log) say('log ' + hex(entry));
  say('access log=' + seen.logRole + ' live-region=' + seen.liveRegion + ' screen-hidden=' + seen.screenHidden +
    ' heading=' + seen.headings);
}

// --- one page session, driven as a person uses the page for long ----------
//
// Each fact is printed as "fact NAME HEX", HEX the UTF-8 of its value;
// web_test.cpp knows what each must be. Every step waits for what it
// expects the page to show (a run's status, a written byte), never for a
// time.

const fact = (name, value) =>
  say('fact ' + name + ' ' + (Buffer.isBuffer(value) ? value.toString('hex') : hex(String(value))));

// What the page shows and keeps, at one moment.
const glance = (page) => page.evaluate(() => {
  const record = window.compleanno;
  const active = document.activeElement;
  return {
    written: record.written, runs: record.runs, rings: record.rings, bells: record.bells,
    status: record.statuses[record.statuses.length - 1],
    lastFlash: record.flashes[record.flashes.length - 1],
    typed: document.getElementById('line').value,
    statusLine: document.getElementById('status').textContent,
    live: document.getElementById('answers').lastElementChild?.textContent ?? '',
    answers: document.getElementById('answers').children.length,
    note: document.getElementById('note').textContent.replace(/\u00a0$/, ''),
    screenClass: document.getElementById('screen').className,
    active: active && active !== document.body ? active.id : 'BODY',
  };
});

const untilRuns = (page, n) => page.waitForFunction((runs) => window.compleanno.runs === runs, {}, n);
const untilWritten = (page, n) => page.waitForFunction((w) => window.compleanno.written > w, {}, n);
const bytesSince = (page, from) => page.evaluate((w) => {
  const record = window.compleanno;
  return record.output.slice(record.output.length - (record.written - w));
}, from);

// A new run on Enter, once the last has ended.
async function restart(page) {
  const before = await glance(page);
  await page.keyboard.press('Enter');
  await untilWritten(page, before.written);
}

async function blur(page) {
  await page.evaluate(() => document.activeElement && document.activeElement.blur());
}

// Tab or Shift+Tab from where the focus is; gives where it went.
async function tab(page, backwards) {
  if (backwards) await page.keyboard.down('Shift');
  await page.keyboard.press('Tab');
  if (backwards) await page.keyboard.up('Shift');
  return (await glance(page)).active;
}

// A key held down until the page has flashed flashes times more: its
// first press, its repeats (auto-repeat key events), its release. Gives
// the number of key events.
async function holdUntilFlashes(page, key, flashes) {
  const last = () => page.evaluate(() => window.compleanno.flashes.slice(-1)[0]);
  let events = 0;
  for (let flashed = 0; flashed < flashes; flashed++) {
    const before = await last();
    do {
      await page.keyboard.down(key);
      events++;
    } while (await last() === before);
  }
  await page.keyboard.up(key);
  return events;
}

// Keys typed into the field while the page's script has not yet come.
async function typedBeforeReady(page, url, line) {
  const loaded = page.goto(url.replace(/\/([^/]*)$/, '/held/$1'), { waitUntil: 'load' });
  await page.waitForSelector('#line');
  await page.focus('#line');
  await page.keyboard.type(line.slice(0, 5));
  held.release();
  await loaded;
  await page.waitForFunction(() => window.compleanno && window.compleanno.written > 0);
  await page.keyboard.type(line.slice(5));
  await page.keyboard.press('Enter');
  await untilRuns(page, 1);
  const seen = await page.evaluate(() => window.compleanno.output);
  fact('early-output', Buffer.from(seen));
}

async function playSession(page, url, session) {
  const line = session.line;
  const faked = await page.evaluateOnNewDocument(fakeDate, session.date);
  if (request.origin === 'http' && !firefox) await typedBeforeReady(page, url, line);
  // What the screen shows once the page's script has run, before any frame.
  const early = await page.evaluateOnNewDocument(() => {
    document.addEventListener('DOMContentLoaded', () => {
      window.drawnAtLoad = document.getElementById('screen').textContent;
    });
  });
  await page.goto(url, { waitUntil: 'load' });
  await page.removeScriptToEvaluateOnNewDocument(faked.identifier);
  await page.removeScriptToEvaluateOnNewDocument(early.identifier);
  await page.waitForFunction(() => window.compleanno && window.compleanno.written > 0);
  fact('drawn-at-load', (await page.evaluate(() => window.drawnAtLoad)).trim());

  // Typed while nothing has the focus: the keys go to the line.
  await blur(page);
  await page.keyboard.type(line);
  let seen = await glance(page);
  fact('typed-unfocused', seen.active + ' ' + seen.typed);
  fact('status-during-a-run', seen.statusLine);
  const cursorOutline = () => page.evaluate(() => getComputedStyle(document.getElementById('cursor')).outlineStyle);
  fact('cursor-focused', await cursorOutline());
  await blur(page);
  fact('cursor-unfocused', await cursorOutline());
  await page.focus('#line');

  // Ctrl-Z and Tab in the field change nothing of the line.
  let before = await glance(page);
  await page.keyboard.down('Control');
  await page.keyboard.press('KeyZ');
  await page.keyboard.up('Control');
  seen = await glance(page);
  fact('ctrl-z', (seen.written - before.written) + ' ' + seen.typed);
  // Refused, each is told of: said again, the word is news again.
  const rawNote = () => page.evaluate(() => document.getElementById('note').textContent);
  const saidBefore = await rawNote();
  await page.keyboard.press('F1');
  fact('note-on-keys-with-no-meaning', seen.note + ' ' + ((await rawNote()) !== saidBefore) + ' ' +
    (await glance(page)).note);
  // From the field, from the body and, backwards, from the body again.
  const during = [await tab(page, false)];
  await blur(page);
  during.push(await tab(page, false));
  await blur(page);
  during.push(await tab(page, true));
  seen = await glance(page);
  fact('tab-during-a-run', during.join(' ') + ' ' + (seen.written - before.written) + ' ' + seen.typed);

  // The answer, its status and what a screen reader is told.
  await page.focus('#line');
  await page.keyboard.press('Enter');
  await untilRuns(page, 1);
  seen = await glance(page);
  fact('status-after-a-run', seen.statusLine);
  fact('live-after-a-typed-line', seen.live);
  // Keys typed at the answer: a character and a named key, each told how
  // to start again, neither written nor starting a run.
  const answered = seen;
  await page.keyboard.press('Digit5');
  const atAnswer = [(await glance(page)).note];
  await page.keyboard.press('Backspace');
  seen = await glance(page);
  atAnswer.push(seen.note);
  // A key the browser keeps (Ctrl and a named key) is not the page's to
  // speak of: nothing is said.
  const saidAtAnswer = await rawNote();
  await page.keyboard.down('Control');
  await page.keyboard.press('Home');
  await page.keyboard.up('Control');
  atAnswer.push(String((await rawNote()) === saidAtAnswer));
  fact('note-at-an-answer', atAnswer.join('|') + ' ' + (seen.written - answered.written) + ' ' + seen.runs +
    ' ' + seen.typed);
  // From the field, back from the button, from the body, back from the
  // body.
  const after = [await tab(page, false), await tab(page, true)];
  await blur(page);
  after.push(await tab(page, false));
  await blur(page);
  after.push(await tab(page, true));
  fact('tab-after-a-run', after.join(' '));

  // A held Enter that ends a line: one answer, no new run.
  await page.focus('#line');
  await restart(page);
  fact('field-of-a-new-run', (await glance(page)).typed);
  await page.keyboard.type(line);
  await page.keyboard.down('Enter');
  await untilRuns(page, 2);
  before = await glance(page);
  for (let i = 0; i < 20; i++) await page.keyboard.down('Enter');
  await page.keyboard.up('Enter');
  seen = await glance(page);
  fact('held-enter-at-a-line-end', (seen.runs - 1) + ' ' + (seen.written - before.written) + ' ' + seen.status);
  // A held Enter once a run has ended: one new run, no answer.
  await page.keyboard.down('Enter');
  await untilWritten(page, seen.written);
  before = await glance(page);
  for (let i = 0; i < 20; i++) await page.keyboard.down('Enter');
  await page.keyboard.up('Enter');
  seen = await glance(page);
  fact('held-enter-after-a-run', (seen.runs - 2) + ' ' + (seen.written - before.written) + ' ' + seen.typed);
  // A held Ctrl-D ends the line once, as Enter does.
  await page.keyboard.type(line);
  await page.keyboard.down('Control');
  await page.keyboard.down('KeyD');
  await untilRuns(page, 3);
  before = await glance(page);
  for (let i = 0; i < 20; i++) await page.keyboard.down('KeyD');
  await page.keyboard.up('KeyD');
  await page.keyboard.up('Control');
  seen = await glance(page);
  fact('held-ctrl-d', (seen.runs - 2) + ' ' + (seen.written - before.written) + ' ' + seen.status);

  // Runs one after the other in the same page, each answered as the
  // first: the line inserted whole, Enter, Enter again for the next.
  let first = null;
  let alike = 0;
  let runs = 3;
  await restart(page);
  const answer = async () => {
    // Inserted whole where the browser can (BiDi sends one character a key).
    if (firefox) await page.keyboard.type(line);
    else await page.keyboard.sendCharacter(line);
    await page.keyboard.press('Enter');
    await untilRuns(page, ++runs);
  };
  await answer();
  for (let run = 0; run < session.runs; run++) {
    const start = (await glance(page)).written;
    await restart(page);
    await answer();
    const bytes = await bytesSince(page, start);
    const status = (await glance(page)).status;
    const shown = Buffer.concat([Buffer.from(bytes), Buffer.from(' ' + status)]);
    if (first === null) first = shown;
    if (shown.equals(first)) alike++;
  }
  fact('runs-alike', session.runs + ' ' + alike);
  fact('run-shown', first);
  seen = await page.evaluate(() => [window.compleanno.output.length, window.compleanno.statuses.length,
    window.compleanno.written].join(' '));
  fact('kept-of-written', seen);
  // The earlier answers stay in the log as long as the screen shows them.
  seen = await page.evaluate(() => [document.getElementById('answers').children.length,
    window.compleanno.rows().filter((shown) => shown.startsWith('Il tuo prossimo')).length].join(' '));
  fact('answers-kept', seen);

  // A long paste into a new run: one bell, the first 15 characters. The
  // session's first bell: in Chromium it comes with reduced motion asked
  // for, so that no flash was due to be held back by the last one.
  await restart(page);
  if (!firefox) await page.emulateMediaFeatures([{ name: 'prefers-reduced-motion', value: 'reduce' }]);
  before = await glance(page);
  await paste(page, line + '-'.repeat(session.pasted - line.length));
  seen = await glance(page);
  fact('long-paste', (seen.rings - before.rings) + ' ' + (seen.bells - before.bells) + ' ' + seen.typed);
  if (!firefox) {
    fact('bell-with-reduced-motion', (seen.lastFlash === before.lastFlash) + ' ' + seen.screenClass);
    await page.emulateMediaFeatures([{ name: 'prefers-reduced-motion', value: 'no-preference' }]);
  }
  // Each key on the full line rings once; a held one, once a key event,
  // with the screen flashing no more than three times a second.
  before = seen;
  for (const k of ['Digit1', 'Digit2', 'Digit3']) await page.keyboard.press(k);
  seen = await glance(page);
  fact('keys-on-a-full-line', (seen.rings - before.rings) + ' ' + (seen.bells - before.bells) + ' ' + seen.typed);
  fact('note-on-a-full-line', seen.note);
  before = seen;
  const events = await holdUntilFlashes(page, 'Digit7', 4);
  seen = await glance(page);
  fact('held-key-on-a-full-line', (seen.rings - before.rings - events) + ' ' +
    (seen.bells - before.bells - events) + ' ' + seen.typed);
  fact('flashes', (await page.evaluate(() => window.compleanno.flashes)).map(Math.round).join(' '));
  fact('loudest', await page.evaluate(() => window.compleanno.loudest));
  await page.waitForFunction(() => document.getElementById('screen').className === '');
  // Erasing rings nothing.
  before = await glance(page);
  await page.keyboard.press('Backspace');
  seen = await glance(page);
  fact('erase-on-a-full-line', (seen.rings - before.rings) + ' ' + seen.typed);
  await page.keyboard.press('Enter');
  await untilRuns(page, ++runs);
  fact('long-paste-status', (await glance(page)).status);

  // A pasted line with text after its line end: answered, nothing more.
  await restart(page);
  before = await glance(page);
  await paste(page, line + '\n31/12');
  await untilRuns(page, ++runs);
  seen = await glance(page);
  fact('live-after-a-pasted-line', seen.live);
  fact('after-the-line-end', seen.typed + ' ' + seen.active);

  // An input method's word shows on the screen while it is composed, and
  // goes to the program only at its end.
  if (!firefox) {
    await restart(page);
    devtools = devtools || await page.createCDPSession();
    before = await glance(page);
    await devtools.send('Input.imeSetComposition', { text: '15/0', selectionStart: 4, selectionEnd: 4 });
    await page.waitForSelector('#composing');
    seen = await glance(page);
    const word = await page.evaluate(() => document.getElementById('composing').textContent);
    fact('composing', word + ' ' + (seen.written - before.written) + ' ' + seen.typed);
    await devtools.send('Input.insertText', { text: '15/0' });
    seen = await glance(page);
    fact('composed', (await page.$('#composing') === null) + ' ' + seen.typed);
    await page.keyboard.type(line.slice(4));
    await page.keyboard.press('Enter');
    await untilRuns(page, ++runs);
  }

  // Zoomed to 200% on 1366x768 and 1280x800, and on 800x600, a run from
  // its prompt to its answer: the status, the button and the cursor stay
  // in view, though the screen is full of the runs before.
  for (const [width, height] of [[683, 384], [640, 400], [800, 600]]) {
    await page.setViewport({ width, height });
    await restart(page);
    await page.keyboard.type(line);
    await page.keyboard.press('Enter');
    await untilRuns(page, ++runs);
    const box = await page.evaluate(() => {
      const rectOf = (id) => document.getElementById(id).getBoundingClientRect();
      const parts = [rectOf('status'), rectOf('again'), rectOf('cursor')];
      return [Math.floor(Math.min(...parts.map((r) => r.top))), Math.ceil(Math.max(...parts.map((r) => r.bottom))),
        Math.ceil(Math.max(...parts.map((r) => r.right))), innerWidth, innerHeight].join(' ');
    });
    fact('in-view-' + width + 'x' + height, box);
  }
}

// --- the page as an app --------------------------------------------------
//
// Served from a copy of the app's folder: its worker, its manifest, its
// icons, what is in its head and what it prints; a reload with the
// network gone, then a new build on the server taken in place of the old.
// Then the page served alone, with nothing beside it. Facts as above.

// What a page asks for and what it logs, from now on.
function watch(page) {
  const seen = { requests: [], errors: [] };
  page.on('request', (r) => seen.requests.push(r.url()));
  page.on('requestfailed', (r) => seen.errors.push('request failed: ' + r.url()));
  page.on('pageerror', (error) => seen.errors.push(String(error).split('\n')[0]));
  page.on('console', (message) => seen.errors.push(message.type() + ': ' + message.text()));
  return seen;
}

async function answerOnce(page, line) {
  const before = await glance(page);
  await page.keyboard.type(line);
  await page.keyboard.press('Enter');
  await untilRuns(page, before.runs + 1);
  const output = await bytesSince(page, 0);
  return Buffer.concat([Buffer.from(output), Buffer.from(' ' + (await glance(page)).status)]);
}

async function untilPrompt(page) {
  await page.waitForFunction(() => window.compleanno && window.compleanno.written > 0 &&
    document.activeElement === document.getElementById('line'));
}

async function playApp(browser, app) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'compleanno-app-'));
  const alone = fs.mkdtempSync(path.join(os.tmpdir(), 'compleanno-alone-'));
  let server = null;
  try {
    for (const name of fs.readdirSync(app.folder)) {
      fs.copyFileSync(path.join(app.folder, name), path.join(folder, name));
    }
    fs.copyFileSync(path.join(app.folder, 'index.html'), path.join(alone, 'index.html'));
    server = await serve(folder);
    const port = server.address().port;
    const base = 'http://127.0.0.1:' + port + '/';
    const page = await browser.newPage();
    page.setDefaultTimeout(120000);
    const seen = watch(page);
    await page.evaluateOnNewDocument(fakeDate, app.date);
    await page.goto(base, { waitUntil: 'load' });
    await untilPrompt(page);
    // The worker takes the page over once it has kept the files.
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null &&
      document.querySelector('link[rel=manifest]') !== null);
    fact('app-worker', await page.evaluate(() => window.compleanno.worker));
    fact('app-files', (await page.evaluate(async () => {
      const names = await caches.keys();
      const kept = await caches.open(names[0]);
      return names.length + ' ' + (await kept.keys()).map((r) => new URL(r.url).pathname).sort().join(' ');
    })));
    if (!firefox) {
      const devtools = await page.createCDPSession();
      const { installabilityErrors } = await devtools.send('Page.getInstallabilityErrors');
      fact('installability', JSON.stringify(installabilityErrors));
    }
    fact('manifest', await page.evaluate(async () => {
      const link = document.querySelector('link[rel=manifest]');
      const m = await (await fetch(link.href)).json();
      // Each icon's size, its colours, the one in its corner, whether the
      // drawing lies within the circle a phone's mask leaves (four fifths
      // of the icon across), and whether it stands in the middle across,
      // as icon.txt has it.
      const icons = [];
      for (const icon of m.icons) {
        const picture = await createImageBitmap(await (await fetch(new URL(icon.src, link.href))).blob());
        const { width, height } = picture;
        const canvas = new OffscreenCanvas(width, height);
        const drawn = canvas.getContext('2d');
        drawn.drawImage(picture, 0, 0);
        const pixels = drawn.getImageData(0, 0, width, height).data;
        const colourAt = (i) => '#' + [0, 1, 2].map((k) => pixels[i + k].toString(16).padStart(2, '0')).join('');
        const corner = colourAt(0);
        const colours = new Set();
        let inside = true;
        let left = width;
        let right = -1;
        for (let y = 0; y < height; y++) {
          for (let x = 0; x < width; x++) {
            const colour = colourAt(4 * (y * width + x));
            colours.add(colour);
            if (colour === corner) continue;
            if (Math.hypot(x + 0.5 - width / 2, y + 0.5 - height / 2) > 0.4 * width) inside = false;
            left = Math.min(left, x);
            right = Math.max(right, x);
          }
        }
        icons.push(icon.sizes + ' ' + icon.purpose + ' ' + icon.type + ' ' + width + 'x' + height + ' ' +
          corner + ' ' + [...colours].sort().join(',') + ' ' + inside + ' ' + (left === width - 1 - right));
      }
      return [m.name, m.short_name, m.lang, new URL(m.start_url, link.href).href === location.href + 'index.html',
        m.display, m.background_color, m.theme_color, ...icons].join('|');
    }));
    fact('head', await page.evaluate(async () => {
      const meta = (name) => document.querySelector('meta[name="' + name + '"]')?.content;
      const icon = document.querySelector('link[rel=icon]').href;
      const picture = await createImageBitmap(await (await fetch(icon)).blob());
      return [meta('description').length > 40, meta('theme-color'), meta('color-scheme'),
        icon.slice(0, 22), picture.width + 'x' + picture.height].join('|');
    }));
    // On paper: the screen's text black on white, no cursor, no button,
    // no scroll bar's limit.
    try {
      await page.emulateMediaType('print');
      fact('print', await page.evaluate(() => {
        const style = (id) => getComputedStyle(document.getElementById(id));
        const cursor = style('cursor');
        return [style('screen').color, style('screen').backgroundColor, getComputedStyle(document.documentElement).backgroundColor,
          cursor.textDecorationLine, cursor.outlineStyle, cursor.animationName, style('again').display,
          style('screen').maxHeight].join('|');
      }));
      await page.emulateMediaType('screen');
    } catch (error) {
      // Not to be asked of this browser over BiDi.
    }
    fact('scrollbar', await page.evaluate(() => getComputedStyle(document.getElementById('screen')).scrollbarColor));

    // The network gone: the server stopped and, in Chromium, the page
    // offline as well.
    server.stop();
    let devtools = null;
    if (!firefox) {
      devtools = await page.createCDPSession();
      await devtools.send('Network.enable');
      await devtools.send('Network.emulateNetworkConditions',
        { offline: true, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
    }
    await page.reload({ waitUntil: 'load' });
    await untilPrompt(page);
    fact('offline-run', await answerOnce(page, app.line));
    if (devtools) {
      await devtools.send('Network.emulateNetworkConditions',
        { offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
    }

    // A new build on the same server: taken on the next visit, its cache
    // in place of the old one, and shown on the visit after.
    const changed = (name, from, to) => {
      const file = path.join(folder, name);
      const text = fs.readFileSync(file, 'utf8');
      if (!text.includes(from)) throw new Error(name + ' holds no ' + from);
      fs.writeFileSync(file, text.replace(from, to));
    };
    changed('index.html', '<title>compleanno</title>', '<title>compleanno, di nuovo</title>');
    const version = fs.readFileSync(path.join(folder, 'sw.js'), 'utf8').match(/'([0-9a-f]{16})'/)[1];
    changed('sw.js', version, 'f'.repeat(16));
    server = await serve(folder, port);
    // Another app's cache on the same origin is not the worker's to drop.
    await page.evaluate(() => caches.open('another app'));
    const oldTitle = await page.evaluate(() => document.title);
    await page.reload({ waitUntil: 'load' });
    await page.waitForFunction(async () => {
      const names = (await caches.keys()).filter((name) => name.startsWith('compleanno '));
      return names.length === 1 && names[0].endsWith(' ffffffffffffffff');
    }, { polling: 100 });
    fact('caches-after-a-new-version', (await page.evaluate(() => caches.keys()))
      .map((name) => name.replace(/^compleanno .* /, 'compleanno ')).sort().join('|'));
    await page.reload({ waitUntil: 'load' });
    await untilPrompt(page);
    fact('new-version', oldTitle + '|' + (await page.evaluate(() => document.title)));
    fact('app-errors', seen.errors.join('|'));
    await page.close();
    server.stop();

    // The page alone, served with nothing beside it.
    server = await serve(alone);
    const lone = await browser.newPage();
    const loneSeen = watch(lone);
    await lone.evaluateOnNewDocument(fakeDate, app.date);
    await lone.goto('http://127.0.0.1:' + server.address().port + '/index.html', { waitUntil: 'load' });
    await untilPrompt(lone);
    fact('alone-run', await answerOnce(lone, app.line));
    // Whether the page found a worker, once it has its answer.
    await lone.waitForFunction(() => window.compleanno.worker !== undefined);
    fact('alone-worker', await lone.evaluate(() => window.compleanno.worker));
    // (Firefox asks for the favicon the page carries, too.)
    fact('alone-requests', loneSeen.requests.filter((url) => !url.startsWith('data:'))
      .map((url) => url.replace(/^http:\/\/127\.0\.0\.1:\d+/, '')).join(' '));
    fact('alone-errors', loneSeen.errors.join('|'));
    await lone.close();
  } finally {
    if (server) server.stop();
    fs.rmSync(folder, { recursive: true, force: true });
    fs.rmSync(alone, { recursive: true, force: true });
  }
}

// The page's widths of every code point, as runs of equal widths.
async function reportWidths(page, url) {
  await page.goto(url, { waitUntil: 'load' });
  await page.waitForFunction(() => window.compleanno && window.compleanno.written > 0);
  say('widths ' + await page.evaluate(() => {
    const runs = [];
    let width = window.compleanno.width(0);
    let length = 0;
    for (let codePoint = 0; codePoint <= 0x10ffff; codePoint++) {
      const next = window.compleanno.width(codePoint);
      if (next !== width) {
        runs.push(length + ':' + width);
        width = next;
        length = 0;
      }
      length++;
    }
    runs.push(length + ':' + width);
    return runs.join(' ');
  }));
}

// On a phone's width: how wide the page is, and how large its text.
async function measureNarrow(page, url) {
  await page.setViewport(firefox ? { width: 360, height: 640 } : { width: 360, height: 640, isMobile: true, hasTouch: true });
  await page.goto(url, { waitUntil: 'load' });
  await page.waitForFunction(() => window.compleanno && window.compleanno.written > 0);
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
    executablePath: executable,
    headless: true,
    userDataDir: request.profile,
    // A busy machine may take its time; only a failing run waits this long.
    timeout: 120000,
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--mute-audio'],
  };
  if (firefox) {
    options.browser = 'firefox';
    options.args = [];
    // Sound off, as --mute-audio does for Chromium.
    options.extraPrefsFirefox = { 'media.volume_scale': '0.0' };
  } else if (process.getuid && process.getuid() === 0) {
    // Chromium refuses to run as root inside its sandbox.
    options.args.push('--no-sandbox');
  }
  // Chromium makes its one socket in a folder of its own in the temporary
  // directory, and a socket's path holds 107 bytes at most: below a build
  // tree too deep for that, it is given a short temporary directory under
  // /tmp instead, removed at the end.
  //
  // The browser reads its profile's path in the locale's encoding: in the
  // C locale Chromium cannot open the service worker's storage below a
  // folder whose name holds a letter beyond ASCII, so it is given UTF-8.
  options.env = Object.assign({}, process.env, { LC_ALL: 'C.UTF-8' });
  let shortTemp;
  const socket = path.join(os.tmpdir(), 'org.chromium.Chromium.XXXXXX', 'SingletonSocket');
  if (!firefox && Buffer.byteLength(socket) > 107) {
    shortTemp = fs.mkdtempSync('/tmp/compleanno-chromium-');
    options.env.TMPDIR = shortTemp;
  }
  let browser;
  let server;
  try {
    browser = await puppeteer.launch(options);
    // Written as the browser writes it: a blank in the path is %20.
    let url = require('url').pathToFileURL(request.page).href;
    if (request.origin === 'http') {
      server = await serve(path.dirname(request.page));
      url = 'http://127.0.0.1:' + server.address().port + '/' + path.basename(request.page);
    }
    say('page ' + url);
    const page = await browser.newPage();
    page.setDefaultTimeout(120000);
    // With "withoutFromBase64", the page is seen as by a browser from before
    // Uint8Array.fromBase64 (Chromium 140, Firefox 133): it decodes its
    // module by itself.
    if (request.withoutFromBase64) await page.evaluateOnNewDocument(() => { delete Uint8Array.fromBase64; });
    if (screenshot) {
      await page.setViewport({ width: 860, height: 600 });
      await page.emulateMediaFeatures([{ name: 'prefers-reduced-motion', value: 'reduce' }]);
    }
    page.on('request', (r) => say('request ' + r.url()));
    page.on('requestfailed', (r) => say('error request failed: ' + r.url()));
    page.on('pageerror', (error) => say('error ' + String(error).split('\n')[0]));
    page.on('console', (message) => {
      if (message.type() === 'error') say('error console: ' + message.text());
      else say('console ' + message.type() + ' ' + message.text().split('\n')[0]);
    });
    for (const entry of request.cases) await playCase(page, url, entry);
    if (request.session) await playSession(page, url, request.session);
    if (request.widths) await reportWidths(page, url);
    if (!screenshot) await measureNarrow(page, url);
    if (request.app) await playApp(browser, request.app);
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
