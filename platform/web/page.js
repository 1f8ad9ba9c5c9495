// SPDX-License-Identifier: MIT
// The page's side of the program: a DOS-style text screen for the bytes the
// program writes, the keys turned into the bytes a terminal sends, the
// browser's clock, and the end of each run. The program itself, the
// WebAssembly module, is carried below in base64: opened from disk, a page
// may not fetch a file beside it.
'use strict';
(() => {
  const program = '@COMPLEANNO_WASM@';
  const columns = 80;
  const rows = 25;
  const $ = (id) => document.getElementById(id);
  const screen = $('screen');
  const input = $('line');
  const promptLabel = $('prompt');
  const statusLine = $('status');
  const again = $('again');
  const answers = $('answers');
  const note = $('note');
  // A U+FEFF is a character as any other here, not a mark to drop.
  const decoder = new TextDecoder('utf-8', { ignoreBOM: true });
  // The screen's own: it decodes the program's bytes as a stream, which
  // starts with a line end.
  const screenDecoder = new TextDecoder();
  const encoder = new TextEncoder();

  // What the runs have shown, for whoever looks at the page from outside
  // (the tests): the bytes the program wrote (the last 32 KiB at least, and
  // how many in all), the bells it wrote and those rung, the times of the
  // last flashes, the most tones that ever sounded at once, the exit
  // statuses (the last 250 at least, and how many runs have ended).
  // Bounded, as a page may stay open for any number of runs.
  const kept = 32768;
  const keptRuns = 250;
  const record = {
    output: [], written: 0, bells: 0, rings: 0, flashes: [], loudest: 0, statuses: [], runs: 0,
  };
  window.compleanno = record;
  const keep = (list, items, room) => {
    for (const item of items) list.push(item);
    if (list.length > 2 * room) list.splice(0, list.length - room);
  };

  // --- the columns of a character, as a UTF-8 terminal counts them ---------

  // The columns of every code point as the C library gives them in
  // C.UTF-8, the terminal program's widths, written at build time by
  // make-widths.c: the runs of equal widths from U+0000 on, each its
  // length in base 36 and '.', ',' or ':' for no column, one or two. Read
  // at the first character that needs it.
  const widthRuns = '@COMPLEANNO_WIDTHS@';
  let runEnds = null;
  let runWidths = null;

  function widthOf(codePoint) {
    if (runEnds === null) {
      const runs = widthRuns.match(/[0-9a-z]+[.,:]/g);
      runEnds = new Uint32Array(runs.length);
      runWidths = new Uint8Array(runs.length);
      let end = 0;
      runs.forEach((run, i) => {
        end += parseInt(run.slice(0, -1), 36);
        runEnds[i] = end;
        runWidths[i] = '.,:'.indexOf(run.slice(-1));
      });
    }
    // The first run that ends past the code point holds it.
    let low = 0;
    let high = runEnds.length - 1;
    while (low < high) {
      const middle = (low + high) >> 1;
      if (runEnds[middle] > codePoint) high = middle;
      else low = middle + 1;
    }
    return runWidths[low];
  }
  record.width = widthOf;

  // --- the screen ----------------------------------------------------------

  // 25 rows of 80 cells; a cell holds its character, or '' as the right
  // half of a wide one. Past the last row the screen scrolls, as on DOS.
  const blankRow = () => new Array(columns).fill(' ');
  let cells = Array.from({ length: rows }, blankRow);
  let row = 0;
  let column = 0;
  // The rows gone off the top since the page opened: a row's place on the
  // screen plus these is its number from the first.
  let scrolled = 0;
  let beeper = null;
  let toneEnd = 0;
  // When the tones still sounding end, on the audio clock.
  let sounding = [];
  let lastFlash = -Infinity;
  // A bell written during a key or a paste, rung once at its end.
  let bellDue = false;
  // What an input method is composing, shown at the cursor until it ends.
  let composing = '';
  const reducedMotion = matchMedia('(prefers-reduced-motion: reduce)');

  function lineFeed() {
    if (++row === rows) {
      cells.shift();
      cells.push(blankRow());
      row = rows - 1;
      scrolled++;
    }
  }

  function put(character, width) {
    if (width === 0) {
      const at = column > 0 ? (cells[row][column - 1] === '' ? column - 2 : column - 1) : 0;
      cells[row][at] += character;
      return;
    }
    if (column + width > columns) {
      column = 0;
      lineFeed();
    }
    const line = cells[row];
    // Writing over either half of a wide character blanks the other.
    if (line[column] === '' && column > 0) line[column - 1] = ' ';
    if (line[column + width] === '') line[column + width] = ' ';
    line[column] = character;
    if (width === 2) line[column + 1] = '';
    column += width;
  }

  // One bell for a key or a paste, however many it wrote. The screen
  // flashes at most three times a second, and never for someone who asked
  // for reduced motion; a tone never starts over one still sounding, so
  // that the sound is one bell's, never louder.
  function ring() {
    bellDue = false;
    record.rings++;
    const now = performance.now();
    if (!reducedMotion.matches && now - lastFlash >= 350) {
      lastFlash = now;
      keep(record.flashes, [now], 10);
      screen.classList.add('bell');
      setTimeout(() => screen.classList.remove('bell'), 120);
    }
    try {
      beeper = beeper || new AudioContext();
      const at = beeper.currentTime;
      if (at < toneEnd) return;
      toneEnd = at + 0.12;
      sounding = sounding.filter((end) => end > at).concat(toneEnd);
      record.loudest = Math.max(record.loudest, sounding.length);
      const tone = beeper.createOscillator();
      tone.type = 'square';
      tone.frequency.value = 880;
      const volume = beeper.createGain();
      volume.gain.value = 0.05;
      tone.connect(volume).connect(beeper.destination);
      tone.start();
      tone.stop(toneEnd);
    } catch (error) {
      // No sound here: the flash alone shows the bell.
    }
  }

  // The bytes of the last write: the prompt, or the answer (the program
  // writes its echo before it).
  let lastWrite = new Uint8Array(0);

  function show(bytes) {
    keep(record.output, bytes, kept);
    record.written += bytes.length;
    lastWrite = bytes;
    for (const character of screenDecoder.decode(bytes, { stream: true })) {
      const code = character.codePointAt(0);
      if (character === '\r') column = 0;
      else if (character === '\n') lineFeed();
      else if (character === '\b') { if (column > 0) column--; }
      else if (character === '\x07') { record.bells++; bellDue = true; }
      else if (code >= 0x20 && code !== 0x7f) put(character, widthOf(code));
    }
    forget();
  }

  // --- what a screen reader is told ------------------------------------------

  // Every answer of the session, for a screen reader to read again, each
  // with the number of the row its text ends on: an answer stays while
  // that row is on the screen, as long as a look at the screen finds it.
  const answerRows = [];

  function logAnswer(text) {
    const entry = document.createElement('p');
    entry.textContent = text;
    answers.append(entry);
    answerRows.push(scrolled + row - (column === 0 ? 1 : 0));
  }

  function forget() {
    while (answerRows[0] < scrolled) {
      answerRows.shift();
      answers.firstElementChild.remove();
    }
  }

  // A short word, said at once: a key refused, or how to start again. The
  // same word again is news too: a no-break space after it comes and goes.
  const words = {
    full: 'Riga piena',
    ignored: 'Tasto ignorato',
    again: 'Per ricominciare premi Invio o il pulsante Ricomincia',
  };

  function tell(word) {
    note.textContent = note.textContent === word ? word + '\u00a0' : word;
  }

  // A row's blank cells at its end, and those alone: an ideographic space
  // or a U+FEFF written there is a character of the row.
  const blanksDropped = (text) => text.replace(/ +$/, '');

  // Drawn once after each key, paste or new run, at once. The first screen
  // has its cursor in view already: not asking the browser to scroll to it
  // spares a layout in the middle of loading the page.
  function draw(follow = true) {
    const text = (from, to) => from.map((cellsOfRow) => blanksDropped(cellsOfRow.join(''))).join('\n') + to;
    const current = cells[row];
    const under = current[column] || ' ';
    screen.textContent = '';
    screen.append(text(cells.slice(0, row), row > 0 ? '\n' : '') + current.slice(0, column).join(''));
    if (composing !== '') {
      const word = document.createElement('span');
      word.id = 'composing';
      word.textContent = composing;
      screen.append(word);
    }
    const cursor = document.createElement('span');
    cursor.id = 'cursor';
    cursor.textContent = column < columns ? under : ' ';
    screen.append(cursor, (current.slice(column + 1).join('') + '\n' +
      text(cells.slice(row + 1), '')).replace(/[ \n]+$/, ''));
    // Where rows wrap or scroll, the cursor stays in view.
    if (follow) cursor.scrollIntoView({ block: 'nearest', inline: 'nearest' });
  }

  // For the tests: the screen's rows as shown, trailing blanks dropped.
  record.rows = () => {
    const shown = cells.map((cellsOfRow) => blanksDropped(cellsOfRow.join('')));
    while (shown.length > 0 && shown[shown.length - 1] === '') shown.pop();
    return shown;
  };

  // --- the program ---------------------------------------------------------

  let exports = null;
  let running = false;

  const bytesAt = (pointer, size) => new Uint8Array(exports.memory.buffer, pointer, size).slice();
  const textOf = (bytes) => decoder.decode(bytes).replace(/[\x00-\x1f\x7f]+/g, ' ').trim();
  // An answer that ends a sentence of its own is followed by the status
  // as it is; a rejection ending in the list of separators, by a full stop.
  const spoken = (said, status) => said + (/[.!?]$/.test(said) ? ' ' : '. ') + status;

  const imports = {
    page: {
      write: (pointer, size) => show(bytesAt(pointer, size)),
      today: () => {
        const now = new Date();
        return now.getFullYear() << 16 | (now.getMonth() + 1) << 8 | now.getDate();
      },
      exit: (status) => {
        running = false;
        keep(record.statuses, [status], keptRuns);
        record.runs++;
        statusLine.textContent = 'stato di uscita: ' + status;
        logAnswer(spoken(textOf(lastWrite), statusLine.textContent));
        again.hidden = false;
      },
      width: (pointer, size) => widthOf(decoder.decode(bytesAt(pointer, size)).codePointAt(0)),
    },
  };

  function mirrorLine() {
    const size = exports.compleanno_line();
    input.value = decoder.decode(bytesAt(exports.compleanno_line_bytes(), size));
  }

  function start(first = false) {
    running = true;
    statusLine.textContent = '';
    again.hidden = true;
    input.value = '';
    firstHalf = '';
    exports.compleanno_start();
    promptLabel.textContent = textOf(lastWrite);
    draw(!first);
    // At load the field takes the focus with the first frame, which lays
    // the page out once; a key before it comes to the field all the same
    // (below).
    if (first) requestAnimationFrame(() => input.focus({ preventScroll: true }));
    else input.focus();
  }

  // One key or one paste, as the bytes a terminal sends for it; a page's
  // key comes whole.
  function type(bytes) {
    if (!running) return;
    for (let i = 0; i < bytes.length && running; i++) exports.compleanno_key(bytes[i]);
    if (running) exports.compleanno_key_end();
    if (bellDue) {
      ring();
      tell(words.full);
    }
    // The line stays in the input after its end, too.
    mirrorLine();
    draw();
  }

  // A character beyond U+FFFF may come in two halves (Firefox types a key's
  // character so): a first half waits for the second.
  let firstHalf = '';

  // Text typed, pasted or dropped goes in as its UTF-8 bytes at once, as a
  // terminal sends a paste: the editor keeps what it would keep of them
  // there, a line end ends the line, and nothing past it is taken.
  function typeText(text) {
    text = firstHalf + text;
    firstHalf = /[\ud800-\udbff]$/.test(text) ? text.slice(-1) : '';
    if (firstHalf !== '') text = text.slice(0, -1);
    if (text !== '') type(encoder.encode(text.replace(/\r?\n/g, '\r')));
  }

  const keyBytes = {
    Enter: [13], Backspace: [127], ArrowLeft: [27, 91, 68],
  };

  // A key is named when its name is more than one character; an emoji's
  // name is one character of two UTF-16 units.
  const named = (key) => key.length > 1 && [...key].length > 1;

  input.addEventListener('keydown', (event) => {
    if (event.isComposing || event.keyCode === 229) return;
    // A held key's repeats neither end a run nor start the next.
    if (event.repeat && (event.key === 'Enter' || (event.ctrlKey && event.key.toUpperCase() === 'D'))) {
      event.preventDefault();
      return;
    }
    const key = event.key;
    if (!running) {
      if (key === 'Enter') {
        event.preventDefault();
        start();
      } else if (named(key) && !modifiers.includes(key) && key !== 'Tab' &&
                 !event.ctrlKey && !event.altKey && !event.metaKey) {
        // A character typed here is told of as it comes in (below).
        event.preventDefault();
        tell(words.again);
      }
      return;
    }
    if (event.altKey || event.metaKey || key === 'Tab') return;
    if (event.ctrlKey) {
      if (named(key)) return;
      const code = key.toUpperCase().charCodeAt(0);
      // Copy, cut and paste stay the browser's; Ctrl-S and Ctrl-Q, a
      // terminal's flow control, and Ctrl-Z and Ctrl-\, which stop or quit
      // a terminal's program, do nothing here.
      if ('CVX'.includes(key.toUpperCase())) return;
      event.preventDefault();
      if (code >= 64 && code < 96 && !'SQZ\\'.includes(key.toUpperCase())) type([code - 64]);
      else tell(words.ignored);
      return;
    }
    if (key === 'Escape') {
      event.preventDefault();
      type([27]);
    } else if (keyBytes[key]) {
      event.preventDefault();
      type(keyBytes[key]);
    } else if (named(key) && key !== 'Unidentified' && key !== 'Process' && key !== 'Dead') {
      // Arrows, Home, F1 and the like: a terminal's program ignores them.
      event.preventDefault();
      tell(words.ignored);
    }
  });

  // Characters come here, from a keyboard, a touch keyboard or a paste;
  // the editor, not the input, decides what the line holds.
  input.addEventListener('beforeinput', (event) => {
    // What an input method composes comes whole at its end (below).
    if (/Composition/.test(event.inputType)) return;
    event.preventDefault();
    if (!running) {
      tell(words.again);
      return;
    }
    if (event.inputType === 'deleteContentBackward') {
      type([127]);
    } else if (event.inputType === 'insertLineBreak' || event.inputType === 'insertParagraph') {
      type([13]);
    } else if (event.inputType.startsWith('insert')) {
      typeText(event.data ?? (event.dataTransfer ? event.dataTransfer.getData('text/plain') : ''));
    }
  });
  // The word being composed shows at the cursor; it goes to the editor
  // whole, at its end.
  input.addEventListener('compositionupdate', (event) => {
    composing = event.data || '';
    draw();
  });
  input.addEventListener('compositionend', (event) => {
    composing = '';
    typeText(event.data || '');
    // What the input method left in the input goes: it holds the line.
    mirrorLine();
    draw();
  });

  again.addEventListener('click', () => start());
  // Keys typed while nothing has the focus go to the line. From there Tab
  // comes to the line, Shift+Tab to the last of the two (whatever the
  // browser takes for the place the focus was); the modifiers wait for
  // their key.
  const modifiers = ['Shift', 'Control', 'Alt', 'AltGraph', 'Meta', 'CapsLock'];
  document.addEventListener('keydown', (event) => {
    if (event.target !== document.body || modifiers.includes(event.key)) return;
    if (event.key === 'Tab') {
      event.preventDefault();
      (event.shiftKey && !again.hidden ? again : input).focus();
    } else {
      input.focus();
    }
  }, true);

  // Compiled at once: the module is small, and the first screen is drawn
  // with the page.
  let bytes;
  if (Uint8Array.fromBase64) {
    bytes = Uint8Array.fromBase64(program);
  } else {
    const decoded = atob(program);
    bytes = new Uint8Array(decoded.length);
    for (let i = 0; i < bytes.length; i++) bytes[i] = decoded.charCodeAt(i);
  }
  exports = new WebAssembly.Instance(new WebAssembly.Module(bytes), imports).exports;
  // Served from the app's folder, the page is an app: its worker keeps it
  // for offline use, and the manifest makes it one to install. The
  // manifest is linked once the worker has come, as both come with the
  // folder: the page alone asks, once loaded, for the worker only, and
  // takes its absence quietly; opened from disk, for nothing. Whether the
  // worker came is kept for the tests.
  if (/^https?:$/.test(location.protocol) && navigator.serviceWorker) {
    addEventListener('load', () => {
      record.worker = navigator.serviceWorker.register('sw.js').then(() => {
        const link = document.createElement('link');
        link.rel = 'manifest';
        link.href = 'manifest.webmanifest';
        document.head.append(link);
        return true;
      }, () => false);
    });
  }
  // What was typed into the field before the page's script ran is the
  // first run's.
  const early = input.value;
  start(true);
  typeText(early);
})();
