// SPDX-License-Identifier: MIT
// One boot of DOSBox-X (npm's emulators package, its JSPI build, run by the
// node 24 that tests/dos-x/package-lock.json pins), which runs a batch file
// and gives back the files it wrote:
//
//   node boot.js EMULATORS_DIST CPUTYPE DIR
//
// Every file of DIR is copied onto drive C:, RUN.BAT runs with the CPU type
// given, and once it has run to its end every file it made there is written
// back into DIR. Status 0 then; 3, with the reason on standard error, when
// the emulator ends or traps before the batch has ended: a boot that died,
// which the caller may try again; 4 when the emulated machine is stuck: a
// program that ran an instruction its CPU does not have loops on the
// unhandled exception, and the emulator logs an error each time round
// (none on a boot that goes well). It compares nothing and decides nothing.
//
// The end of the batch is a line it writes on the console, which reaches
// this side as a stream of text (bytes 00-0A and 80-FF lost on the way):
// good enough for a marker, never for the program's output, which the batch
// redirects into files.
"use strict";

const fs = require("fs");
const path = require("path");

const [dist, cputype, dir] = process.argv.slice(2);
const endMarker = "compleanno-batch-has-ended";
const died = 3;
const stuck = 4;
const errorsWhenStuck = 1000;

function die(reason) {
    process.stderr.write("DOSBox-X (" + cputype + ") died: " + reason + "\n");
    process.exit(died);
}
const dieOf = (e) => die(e && e.stack ? e.stack : String(e));
process.on("uncaughtException", dieOf);
// The emulator's own exit, asked for below, rejects with its ExitStatus.
let ending = false;
process.on("unhandledRejection", (e) => {
    if (!(ending && e && e.name === "ExitStatus")) dieOf(e);
});

const conf = [
    "[sdl]", "autolock=false",
    "[dosbox]", "machine=svga_s3", "memsize=4",
    "[cpu]", "core=normal", "cputype=" + cputype, "cycles=max",
    "[mixer]", "nosound=true",
    "[speaker]", "pcspeaker=false",
    "[autoexec]", "@echo off", "mount c .", "c:", "call RUN.BAT", "echo " + endMarker, "",
].join("\n");

const given = fs.readdirSync(dir).filter((name) => fs.statSync(path.join(dir, name)).isFile());
// A fresh ArrayBuffer each: the emulator sends a file's whole .buffer, and
// a small Buffer's is node's shared pool.
const files = given.map((name) => ({ path: name, contents: new Uint8Array(fs.readFileSync(path.join(dir, name))) }));

require(path.join(dist, "emulators.js"));
const emulators = global.emulators;
emulators.pathPrefix = dist + path.sep;

emulators.dosboxXJspiDirect([conf, ...files]).then((ci) => {
    let ended = false;
    let errors = 0;
    // Each one read here, so that the emulator does not keep them.
    ci.events().onMessage((type, ...text) => {
        if (ended || type !== "error" || ++errors < errorsWhenStuck) return;
        process.stderr.write("DOSBox-X (" + cputype + ") is stuck, " + errors + " errors logged, the last: " +
                             text.join(" ") + "\n");
        // What the batch wrote so far shows where it stopped.
        ended = true;
        collect(ci, stuck).catch(dieOf);
    });
    ci.events().onExit(() => {
        if (!ended) die("the emulator ended before the batch did");
    });
    ci.events().onStdout((text) => {
        if (ended || !text.includes(endMarker)) return;
        ended = true;
        collect(ci, 0).catch(dieOf);
    });
}, dieOf);

async function collect(ci, status) {
    const root = await ci.fsTree();
    for (const node of root.nodes || []) {
        if (node.nodes !== null || given.includes(node.name)) continue;
        fs.writeFileSync(path.join(dir, node.name), await ci.fsReadFile(node.name));
    }
    ending = true;
    await ci.exit();
    process.exit(status);
}
