// SPDX-License-Identifier: MIT
// node web-start.js PAGE MINIMAL MODULES CHROMIUM PAIRS: the time from the
// start of a page's navigation to the first frame that shows its prompt,
// for the web page and for the minimal page beside it, loaded in turns in
// one headless Chromium (each pair in the other order than the last), as
// the medians in milliseconds and their ratio. Prints "n/a WHY" where it
// cannot measure.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');

const [pagePath, minimalPath, modules, chromium, pairsText] = process.argv.slice(2);
let puppeteer;
try {
  puppeteer = require(require.resolve('puppeteer-core', { paths: [modules] }));
} catch (error) {
  console.log('n/a (puppeteer-core is not installed; make test installs it)');
  process.exit(0);
}
if (!chromium || !fs.existsSync(chromium)) {
  console.log('n/a (chromium is not installed)');
  process.exit(0);
}

// In the page before its own script: the time of the first frame after the
// prompt's text is in the document.
function watchForPrompt() {
  const seen = () => document.body && document.body.textContent.includes('Dammi la tua data di nascita');
  const observer = new MutationObserver(() => {
    if (!seen()) return;
    observer.disconnect();
    requestAnimationFrame(() => { window.promptShownAt = performance.now(); });
  });
  observer.observe(document, { childList: true, subtree: true, characterData: true });
}

const median = (list) => {
  const sorted = [...list].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

(async () => {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'compleanno-bench-'));
  const args = ['--disable-gpu', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--mute-audio'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: chromium, headless: true, userDataDir: profile, args });
  try {
    const tab = await browser.newPage();
    await tab.evaluateOnNewDocument(watchForPrompt);
    const timeToPrompt = async (file) => {
      await tab.goto(require('url').pathToFileURL(file).href, { waitUntil: 'load' });
      await tab.waitForFunction(() => window.promptShownAt !== undefined);
      return tab.evaluate(() => window.promptShownAt);
    };
    // One load of each first, unmeasured: the disk cache and the compiled
    // code of the browser itself are then the same for both.
    await timeToPrompt(pagePath);
    await timeToPrompt(minimalPath);
    const page = [];
    const minimal = [];
    for (let pair = 0; pair < Number(pairsText); pair++) {
      if (pair % 2 === 0) {
        page.push(await timeToPrompt(pagePath));
        minimal.push(await timeToPrompt(minimalPath));
      } else {
        minimal.push(await timeToPrompt(minimalPath));
        page.push(await timeToPrompt(pagePath));
      }
    }
    const a = median(page);
    const b = median(minimal);
    console.log(a.toFixed(1) + ' ' + b.toFixed(1) + ' ' + (a / b).toFixed(3));
  } finally {
    await browser.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
})().catch((error) => {
  console.log('n/a (' + String(error).split('\n')[0] + ')');
});
