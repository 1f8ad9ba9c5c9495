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
  const answer = $('answer');
  const decoder = new TextDecoder();
  // The screen's own: it decodes the program's bytes as a stream.
  const screenDecoder = new TextDecoder();
  const encoder = new TextEncoder();

  // What a run has shown, for whoever looks at the page from outside (the
  // tests): every byte the program wrote, the bells, the exit statuses.
  const record = { output: [], bells: 0, statuses: [] };
  window.compleanno = record;

  // --- the columns of a character, as a UTF-8 terminal counts them ---------

  // East Asian wide and fullwidth characters and emoji: two cells.
  const wide = [0x1100, 0x115f, 0x231a, 0x231b, 0x2329, 0x232a, 0x23e9, 0x23ec, 0x2614, 0x2615,
    0x2648, 0x2653, 0x26aa, 0x26ab, 0x26bd, 0x26be, 0x26c4, 0x26c5, 0x2e80, 0x303e,
    0x3041, 0x33ff, 0x3400, 0x4dbf, 0x4e00, 0x9fff, 0xa000, 0xa4cf, 0xa960, 0xa97f,
    0xac00, 0xd7a3, 0xf900, 0xfaff, 0xfe10, 0xfe19, 0xfe30, 0xfe6f, 0xff00, 0xff60,
    0xffe0, 0xffe6, 0x16fe0, 0x18cff, 0x1b000, 0x1b2ff, 0x1f300, 0x1f64f, 0x1f680, 0x1f6ff,
    0x1f900, 0x1f9ff, 0x1fa70, 0x1faff, 0x20000, 0x3fffd];
  const zeroWidth = /^[\p{Mn}\p{Me}\p{Cf}\u1160-\u11ff]$/u;

  function widthOf(codePoint) {
    if (codePoint !== 0xad && zeroWidth.test(String.fromCodePoint(codePoint))) return 0;
    for (let i = 0; i < wide.length; i += 2) {
      if (codePoint >= wide[i] && codePoint <= wide[i + 1]) return 2;
    }
    return 1;
  }

  // --- the screen ----------------------------------------------------------

  // 25 rows of 80 cells; a cell holds its character, or '' as the right
  // half of a wide one. Past the last row the screen scrolls, as on DOS.
  const blankRow = () => new Array(columns).fill(' ');
  let cells = Array.from({ length: rows }, blankRow);
  let row = 0;
  let column = 0;
  let drawPending = false;
  let beeper = null;

  function lineFeed() {
    if (++row === rows) {
      cells.shift();
      cells.push(blankRow());
      row = rows - 1;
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

  function bell() {
    record.bells++;
    screen.classList.add('bell');
    setTimeout(() => screen.classList.remove('bell'), 120);
    try {
      beeper = beeper || new AudioContext();
      const tone = beeper.createOscillator();
      tone.type = 'square';
      tone.frequency.value = 880;
      const volume = beeper.createGain();
      volume.gain.value = 0.05;
      tone.connect(volume).connect(beeper.destination);
      tone.start();
      tone.stop(beeper.currentTime + 0.12);
    } catch (error) {
      // No sound here: the flash alone shows the bell.
    }
  }

  function show(bytes) {
    for (const byte of bytes) record.output.push(byte);
    for (const character of screenDecoder.decode(bytes, { stream: true })) {
      const code = character.codePointAt(0);
      if (character === '\r') column = 0;
      else if (character === '\n') lineFeed();
      else if (character === '\b') { if (column > 0) column--; }
      else if (character === '\x07') bell();
      else if (code >= 0x20 && code !== 0x7f) put(character, widthOf(code));
    }
    if (!drawPending) {
      drawPending = true;
      requestAnimationFrame(draw);
    }
  }

  function draw() {
    drawPending = false;
    const text = (from, to) => from.map((cellsOfRow) => cellsOfRow.join('').trimEnd()).join('\n') + to;
    const current = cells[row];
    const under = current[column] || ' ';
    screen.textContent = '';
    screen.append(text(cells.slice(0, row), row > 0 ? '\n' : '') + current.slice(0, column).join(''));
    const cursor = document.createElement('span');
    cursor.id = 'cursor';
    cursor.textContent = column < columns ? under : ' ';
    screen.append(cursor, (current.slice(column + 1).join('') + '\n' +
      text(cells.slice(row + 1), '')).trimEnd());
    // Where rows wrap or scroll, the cursor stays in view.
    cursor.scrollIntoView({ block: 'nearest', inline: 'nearest' });
  }

  // For the tests: the screen's rows as shown, trailing blanks dropped.
  record.rows = () => {
    const shown = cells.map((cellsOfRow) => cellsOfRow.join('').trimEnd());
    while (shown.length > 0 && shown[shown.length - 1] === '') shown.pop();
    return shown;
  };

  // --- the program ---------------------------------------------------------

  let exports = null;
  let running = false;
  let runStart = 0;
  // Thrown by the end of a run to leave the program's call, as a process
  // that ends never returns to its caller.
  const ended = {};

  const bytesAt = (pointer, size) => new Uint8Array(exports.memory.buffer, pointer, size).slice();
  const textOf = (bytes) => decoder.decode(bytes).replace(/[\x00-\x1f\x7f]+/g, ' ').trim();

  const imports = {
    page: {
      write: (pointer, size) => show(bytesAt(pointer, size)),
      today: () => {
        const now = new Date();
        return now.getFullYear() << 16 | (now.getMonth() + 1) << 8 | now.getDate();
      },
      exit: (status) => {
        running = false;
        record.statuses.push(status);
        statusLine.textContent = 'stato di uscita: ' + status;
        answer.textContent = textOf(Uint8Array.from(record.output.slice(runStart))) + '. ' +
          statusLine.textContent;
        again.hidden = false;
        throw ended;
      },
      width: (pointer, size) => widthOf(decoder.decode(bytesAt(pointer, size)).codePointAt(0)),
    },
  };

  function call(name, ...args) {
    try {
      exports[name](...args);
    } catch (error) {
      if (error !== ended) throw error;
    }
  }

  function mirrorLine() {
    const size = exports.compleanno_line();
    input.value = decoder.decode(bytesAt(exports.compleanno_line_bytes(), size));
  }

  function start() {
    running = true;
    statusLine.textContent = '';
    answer.textContent = '';
    again.hidden = true;
    input.value = '';
    const before = record.output.length;
    call('compleanno_start');
    promptLabel.textContent = textOf(Uint8Array.from(record.output.slice(before)));
    input.focus();
  }

  // Keys typed before the program is ready, kept for its first run.
  let early = [];

  // One key, as the bytes a terminal sends for it; a page's key comes whole.
  function type(bytes) {
    if (!exports) {
      early.push(bytes);
      return;
    }
    if (!running) return;
    runStart = record.output.length;
    for (const byte of bytes) {
      if (running) call('compleanno_key', byte);
    }
    if (running) call('compleanno_key_end');
    // The line stays in the input after its end, too.
    mirrorLine();
  }

  // Text typed, pasted or dropped goes in as its UTF-8 bytes at once, as a
  // terminal sends a paste: the editor keeps what it would keep of them
  // there, a line end ends the line, and nothing past it is taken.
  function typeText(text) {
    if (text !== '') type(encoder.encode(text.replace(/\r?\n/g, '\r')));
  }

  const keyBytes = {
    Enter: [13], Backspace: [127], ArrowLeft: [27, 91, 68],
  };

  input.addEventListener('keydown', (event) => {
    if (event.isComposing || event.keyCode === 229) return;
    if (exports && !running) {
      if (event.key === 'Enter') {
        event.preventDefault();
        start();
      }
      return;
    }
    const key = event.key;
    if (event.altKey || event.metaKey || key === 'Tab') return;
    if (event.ctrlKey) {
      if (key.length !== 1) return;
      const code = key.toUpperCase().charCodeAt(0);
      // Copy, cut and paste stay the browser's; Ctrl-S and Ctrl-Q, a
      // terminal's flow control, and Ctrl-Z and Ctrl-\, which stop or quit
      // a terminal's program, do nothing here.
      if ('CVX'.includes(key.toUpperCase())) return;
      event.preventDefault();
      if (code >= 64 && code < 96 && !'SQZ\\'.includes(key.toUpperCase())) type([code - 64]);
      return;
    }
    if (key === 'Escape') {
      event.preventDefault();
      type([27]);
    } else if (keyBytes[key]) {
      event.preventDefault();
      type(keyBytes[key]);
    } else if (key.length > 1 && key !== 'Unidentified' && key !== 'Process' && key !== 'Dead') {
      // Arrows, Home, F1 and the like: a terminal's program ignores them.
      event.preventDefault();
    }
  });

  // Characters come here, from a keyboard, a touch keyboard or a paste;
  // the editor, not the input, decides what the line holds.
  input.addEventListener('beforeinput', (event) => {
    // What an input method composes comes whole at its end (below).
    if (/Composition/.test(event.inputType)) return;
    event.preventDefault();
    if (event.inputType === 'deleteContentBackward') {
      type([127]);
    } else if (event.inputType === 'insertLineBreak' || event.inputType === 'insertParagraph') {
      type([13]);
    } else if (event.inputType.startsWith('insert')) {
      typeText(event.data ?? (event.dataTransfer ? event.dataTransfer.getData('text/plain') : ''));
    }
  });
  input.addEventListener('compositionend', (event) => {
    typeText(event.data || '');
    // What the input method left in the input goes: it holds the line.
    if (exports) mirrorLine();
  });

  again.addEventListener('click', start);
  // Keys typed while nothing has the focus go to the line.
  document.addEventListener('keydown', (event) => {
    if (event.target === document.body) input.focus();
  }, true);

  const bytes = Uint8Array.from(atob(program), (c) => c.charCodeAt(0));
  WebAssembly.instantiate(bytes, imports).then(({ instance }) => {
    exports = instance.exports;
    start();
    for (const bytes of early) type(bytes);
    early = [];
  });
})();
