// The game's page in headless chromium: it loads and draws, answers the drive protocol as the
// native `qor drive` does, draws what the native `qor shot` draws, keeps its progress across
// reloads in the browser's storage, and keeps the desktop's guarantees (a damaged save set aside,
// a refused write told, one tab per save, the remote switch's rules through fetch).
//
//   node tests/web/browser_test.mjs --page build/web --qor build/release/qor --modules DIR [--only NAME] [--out DIR]
//
// (DIR: a node_modules folder holding puppeteer-core; scripts/web_page.sh browser-test sets it up.)
//
// Prints one line per case and "N passed, M failed" at the end; exits non-zero on a failure.

import { execFileSync, spawn } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import { createRequire } from "node:module";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const source = path.resolve(here, "../..");
const args = Object.fromEntries(
  process.argv.slice(2).reduce((pairs, arg, i, all) => (arg.startsWith("--") ? [...pairs, [arg.slice(2), all[i + 1]]] : pairs), []));
const pageDir = path.resolve(args.page || path.join(source, "build/web"));
const qorExe = path.resolve(args.qor || path.join(source, "build/release/qor"));
const chromium = args.chromium || "/usr/bin/chromium";
const outDir = path.resolve(args.out || fs.mkdtempSync(path.join(os.tmpdir(), "qor-browser-")));
const only = args.only ? args.only.split(",") : null;
const modules = path.resolve(args.modules || path.join(source, "build/web-test/node_modules"));
const puppeteer = createRequire(path.join(modules, "index.js"))("puppeteer-core");
fs.mkdirSync(outDir, { recursive: true });

// A screenshot matches the native one when its mean difference per colour channel (0..255)
// stays below this: the two GL stacks round and filter differently, and nothing more.
const kMaxMeanDifference = 2;
// The level label's box on the 540x960 canvas (px): it must hold text, not one colour.
const kLevelLabel = { x: 10, y: 30, width: 220, height: 44 };
const kFrame = 1 / 60;

// --- Servers ---------------------------------------------------------------------------------
const mime = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm",
               ".data": "application/octet-stream", ".png": "image/png" };

function listen(handler) {
  return new Promise((resolve) => {
    const server = http.createServer(handler);
    server.listen(0, "127.0.0.1", () => resolve(server));
  });
}

// The page's files, and the native shots under /native/.
const pageServer = await listen((request, response) => {
  const url = new URL(request.url, "http://127.0.0.1");
  const file = url.pathname.startsWith("/native/")
    ? path.join(outDir, path.basename(url.pathname))
    : path.join(pageDir, path.normalize(url.pathname === "/" ? "/index.html" : url.pathname));
  fs.readFile(file, (error, data) => {
    if (error) {
      response.writeHead(404).end("not found");
      return;
    }
    response.writeHead(200, { "Content-Type": mime[path.extname(file)] || "application/octet-stream" }).end(data);
  });
});
const pageOrigin = `http://127.0.0.1:${pageServer.address().port}`;

// Remote switches of every kind, on another origin than the page's, as a real one would be.
const answerOn = JSON.stringify({ appName: "qor", version: "1.0", openAd: true });
const held = [];
const switchServer = await listen((request, response) => {
  const kind = request.url.split("/")[1];
  const cors = { "Access-Control-Allow-Origin": "*", "Content-Type": "application/json" };
  switch (kind) {
    case "big": response.writeHead(200, cors).end(" ".repeat(70 * 1024) + answerOn); break;
    case "duplicate": response.writeHead(200, cors).end('{"appName":"qor","version":"1.0","openAd":true,"openAd":false}'); break;
    case "error": response.writeHead(500, cors).end("broken"); break;
    case "silent": held.push(response); break;  // answers nothing, ever
    default: response.writeHead(404, cors).end("no such switch"); break;
  }
});
const switchOrigin = `http://127.0.0.1:${switchServer.address().port}`;

// A port nothing listens on: a connection there is refused.
const refusedPort = await new Promise((resolve) => {
  const probe = http.createServer().listen(0, "127.0.0.1", () => {
    const { port } = probe.address();
    probe.close(() => resolve(port));
  });
});

// `qor switch-serve`, which a page must be allowed to read.
function startSwitchServe(answerFile) {
  return new Promise((resolve, reject) => {
    const child = spawn(qorExe, ["switch-serve", "--port", "0", "--answer", answerFile], { stdio: ["ignore", "pipe", "inherit"] });
    let text = "";
    child.stdout.on("data", (chunk) => {
      text += chunk;
      const match = text.match(/--switch-url '([^']+)'/);
      if (match) resolve({ child, format: match[1] });
    });
    child.on("exit", (code) => reject(new Error(`qor switch-serve ended with ${code}`)));
  });
}

// --- The native game -----------------------------------------------------------------------
// Run without blocking: the switch servers above answer from this process's own event loop.
function nativeDrive(lines, extraArgs = []) {
  return new Promise((resolve, reject) => {
    // Its stderr (a refused address, say) is the page's to show; here only the answers count.
    const child = spawn(qorExe, ["drive", ...extraArgs], { stdio: ["pipe", "pipe", "ignore"] });
    let output = "";
    child.stdout.setEncoding("utf8");
    child.stdout.on("data", (chunk) => { output += chunk; });
    child.on("error", reject);
    child.on("close", (code) => (code === 0 ? resolve(output.trim().split("\n")) : reject(new Error(`qor drive ended with ${code}`))));
    child.stdin.end(lines.join("\n") + "\n");
  });
}

// The wall time native `qor drive` takes to answer the last of `lines`, the others answered first.
function nativeDriveLastTimed(lines, extraArgs = []) {
  return new Promise((resolve, reject) => {
    const child = spawn(qorExe, ["drive", ...extraArgs], { stdio: ["pipe", "pipe", "ignore"] });
    let answered = 0;
    let started = 0;
    let taken = null;
    child.stdout.setEncoding("utf8");
    child.stdout.on("data", (chunk) => {
      answered += chunk.split("\n").length - 1;
      if (started === 0 && answered === lines.length - 1) {
        started = performance.now();
        child.stdin.end(lines[lines.length - 1] + "\n");
      } else if (taken === null && answered === lines.length) {
        taken = performance.now() - started;
      }
    });
    child.on("error", reject);
    child.on("close", (code) => (code === 0 && taken !== null ? resolve(taken) : reject(new Error(`qor drive ended with ${code}`))));
    child.stdin.write(lines.slice(0, -1).join("\n") + "\n");
  });
}

// --- The browser ---------------------------------------------------------------------------
const launchArgs = ["--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--window-size=540,960",
                    "--autoplay-policy=no-user-gesture-required"];
if (process.getuid && process.getuid() === 0) launchArgs.push("--no-sandbox");
const browser = await puppeteer.launch({ executablePath: chromium, headless: true, args: launchArgs,
                                         protocolTimeout: 240000 });

// A page of its own (a fresh browser profile: no save, no lock) unless `context` is given.
async function openPage({ query = "", context = null, before = null } = {}) {
  const owner = context || (await browser.createBrowserContext());
  const page = await owner.newPage();
  await page.setViewport({ width: 540, height: 960 });
  const errors = [];
  const log = [];
  const requests = [];
  const sent = [];
  page.on("request", (request) => requests.push(request.url()));
  page.on("pageerror", (error) => errors.push(String(error)));
  page.on("console", (message) => log.push(message.text()));
  if (before) await page.evaluateOnNewDocument(before);
  const started = Date.now();
  await page.goto(`${pageOrigin}/index.html${query}`, { waitUntil: "load" });
  return { page, context: owner, errors, log, requests, sent, started };
}

async function ready(session, seconds = 90) {
  await session.page.waitForFunction(() => window.qor && window.qor.firstFrameMs, { timeout: seconds * 1000, polling: 50 });
}

async function drive(session, line) {
  const text = typeof line === "string" ? line : JSON.stringify(line);
  session.sent.push(text);
  return session.page.evaluate((sentText) => window.qor.drive(sentText), text);
}

async function driveAll(session, lines) {
  const answers = [];
  for (const line of lines) answers.push(await drive(session, line));
  return answers;
}

async function messages(session) {
  return session.page.$$eval("#messages div", (lines) => lines.map((line) => ({ kind: line.dataset.kind, text: line.textContent })));
}

// The canvas as the player sees it after the page drew its next two frames.
async function canvasPixels(session) {
  return session.page.evaluate(async () => {
    await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
    const canvas = document.getElementById("canvas");
    const copy = new OffscreenCanvas(canvas.width, canvas.height);
    const context = copy.getContext("2d");
    context.drawImage(canvas, 0, 0);
    const blob = await copy.convertToBlob({ type: "image/png" });
    const bytes = new Uint8Array(await blob.arrayBuffer());
    let text = "";
    for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    return { width: canvas.width, height: canvas.height, png: btoa(text) };
  });
}

// Mean channel difference of two PNGs of one size, and whether `box` of the first holds more
// than one colour; computed in a page, which decodes PNG.
async function comparePngs(session, pngA, pngB, box) {
  return session.page.evaluate(async (a, b, region) => {
    const decode = async (base64) => {
      const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
      const bitmap = await createImageBitmap(new Blob([bytes], { type: "image/png" }));
      const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
      const context = canvas.getContext("2d");
      context.drawImage(bitmap, 0, 0);
      return context.getImageData(0, 0, bitmap.width, bitmap.height);
    };
    const first = await decode(a), second = await decode(b);
    if (first.width !== second.width || first.height !== second.height)
      return { error: `sizes differ: ${first.width}x${first.height} and ${second.width}x${second.height}` };
    let sum = 0;
    for (let i = 0; i < first.data.length; i += 4)
      for (let c = 0; c < 3; c++) sum += Math.abs(first.data[i + c] - second.data[i + c]);
    const colours = new Set();
    for (let y = region.y; y < region.y + region.height; y++)
      for (let x = region.x; x < region.x + region.width; x++) {
        const i = (y * first.width + x) * 4;
        colours.add((first.data[i] << 16) | (first.data[i + 1] << 8) | first.data[i + 2]);
      }
    return { mean: sum / (first.width * first.height * 3), labelColours: colours.size };
  }, pngA, pngB, box);
}

async function close(session) {
  await session.page.close();
  if (session.context !== browser.defaultBrowserContext()) await session.context.close();
}

// Answers apart from wall time: an `until` may end a frame earlier or later where it waited on
// the network, so only what the game decided is compared there.
const withoutTime = (line) => {
  const answer = JSON.parse(line);
  delete answer.time;
  return answer;
};

// The paths at which two JSON values differ, with both sides.
function differences(a, b, at = "") {
  if (a && b && typeof a === "object" && typeof b === "object" && Array.isArray(a) === Array.isArray(b)) {
    const keys = [...new Set([...Object.keys(a), ...Object.keys(b)])];
    return keys.flatMap((key) => differences(a[key], b[key], `${at}.${key}`));
  }
  return JSON.stringify(a) === JSON.stringify(b) ? [] : [`${at || "."}: page ${JSON.stringify(a)}, native ${JSON.stringify(b)}`];
}
function expectEqual(actual, expected, what) {
  const found = differences(actual, expected);
  if (found.length) throw new Error(`${what}:\n  ${found.slice(0, 12).join("\n  ")}`);
}
function expect(condition, what) {
  if (!condition) throw new Error(what);
}

// --- The cases -----------------------------------------------------------------------------
const cases = [];
const test = (name, run) => cases.push({ name, run });
const figures = {};

function readLines(file) {
  // Blank lines are skipped, as `qor drive` skips them (spaces, tabs and CRs only).
  return fs.readFileSync(file, "utf8").split("\n").filter((line) => !/^[ \t\r]*$/.test(line));
}

test("drive_scripts", async () => {
  // Every fixture script answers in the page as in `qor drive`, line by line (refusals too).
  const folder = path.join(source, "tests/fixtures/drive");
  for (const name of fs.readdirSync(folder).filter((file) => file.endsWith(".jsonl")).sort()) {
    const lines = readLines(path.join(folder, name));
    const session = await openPage();
    // A new process on the page's fresh save: the same start as the native run's.
    await drive(session, '{"cmd":"restart"}');
    const page = await driveAll(session, lines);
    const native = await nativeDrive(lines);
    expect(page.length === native.length, `${name}: ${page.length} answers, native ${native.length}`);
    page.forEach((line, i) => expectEqual(JSON.parse(line), JSON.parse(native[i]), `${name} line ${i + 1} (${lines[i]})`));
    expect(session.errors.length === 0, `${name}: page errors: ${session.errors.join("; ")}`);
    await close(session);
  }
});

// The scripted run of `qor shot`, command by command: coins from the development key at 0.3 s,
// a purchase a frame from 0.5 s, the battle started at 1 s; frames of 1/60 s in between.
async function playShotScript(session, until) {
  let time = JSON.parse(await drive(session, '{"cmd":"restart"}')).time;
  const frameTo = async (at) => {
    while (time < at) time = JSON.parse(await drive(session, { cmd: "advance", seconds: kFrame })).time;
  };
  const act = async (command) => {
    const answer = JSON.parse(await drive(session, command));
    expect(answer.ok, `${JSON.stringify(command)} refused: ${answer.error}`);
    time = answer.time;
  };
  await frameTo(0.3);
  await act({ cmd: "key", key: "E" });
  await frameTo(0.5);
  for (const button of ["BuyWarrior", "BuyWarrior", "BuyWarrior", "BuyWarrior", "BuyWarrior", "BuyWarrior",
                        "BuyArcher", "BuyArcher", "BuyArcher", "BuyArcher"]) await act({ cmd: "press", button });
  await frameTo(1.0);
  await act({ cmd: "press", button: "StartBattleButton" });
  while (time + kFrame / 2 < until) time = JSON.parse(await drive(session, { cmd: "advance", seconds: kFrame })).time;
  return time;
}

test("first_battle_and_reload", async () => {
  const session = await openPage({ query: "?seed=1" });
  await ready(session);
  figures.firstFrameMs = await session.page.evaluate(() => Math.round(window.qor.firstFrameMs));
  // The loading indicator is gone once the game shows, and every file of the build was asked for
  // under the build's name, so no cached file of another build is taken.
  expect(await session.page.evaluate(() => getComputedStyle(document.getElementById("loading")).display) === "none",
         "the loading indicator still covers the game");
  const build = await session.page.evaluate(() => window.qor.build);
  for (const file of ["page.js", "qor.js", "qor.wasm", "qor.data"]) {
    expect(/^[0-9a-f]{16}$/.test(build) && session.requests.some((url) => url.endsWith(`/${file}?v=${build}`)),
           `${file} was not asked for as ${file}?v=${build}: ${session.requests.join(", ")}`);
  }
  const at = 4;
  await playShotScript(session, at);
  const shot = await canvasPixels(session);
  fs.writeFileSync(path.join(outDir, "page.png"), Buffer.from(shot.png, "base64"));
  execFileSync(qorExe, ["shot", "--seed", "1", "--at", String(at), "--out", outDir], { env: { ...process.env, SDL_VIDEODRIVER: "offscreen" } });
  const nativeFile = fs.readdirSync(outDir).find((file) => file.startsWith("shot-") && file.endsWith(".png"));
  const native = fs.readFileSync(path.join(outDir, nativeFile)).toString("base64");
  const compared = await comparePngs(session, shot.png, native, kLevelLabel);
  expect(!compared.error, compared.error);
  figures.meanDifference = Number(compared.mean.toFixed(2));
  expect(compared.mean < kMaxMeanDifference, `mean colour difference ${compared.mean.toFixed(2)} (bound ${kMaxMeanDifference})`);
  expect(compared.labelColours > 1, "the level label's region is one colour: no text drawn");

  // A battle frame's cost in the page beside the native game's: the next 2 s of this battle (120
  // frames) under qor.drive, timed in the page (its drawing between slices included), and the
  // same lines played by native `qor drive`, the last one timed.
  const advance = JSON.stringify({ cmd: "advance", seconds: 2 });
  const played = [...session.sent, advance];
  const pageMs = await session.page.evaluate(async (line) => {
    const begun = performance.now();
    await window.qor.drive(line);
    return performance.now() - begun;
  }, advance);
  session.sent.push(advance);
  const nativeMs = await nativeDriveLastTimed(played, ["--seed", "1"]);
  figures.battleFrameMs = { page: Number((pageMs / 120).toFixed(3)), native: Number((nativeMs / 120).toFixed(3)) };

  // The level played to its end, stage after stage, as the player's would be.
  let battle = "running";
  for (let stage = 0; stage < 20 && battle !== "won" && battle !== "lost"; stage++) {
    const over = JSON.parse(await drive(session, { cmd: "until", what: "battle_over", max_seconds: 120 }));
    expect(over.reached, "a battle did not end");
    battle = JSON.parse(await drive(session, { cmd: "state" })).battle;
    if (battle !== "cleared") continue;
    expect(JSON.parse(await drive(session, { cmd: "until", what: "menu", max_seconds: 60 })).reached, "no menu after a stage");
    expect(JSON.parse(await drive(session, { cmd: "press", button: "StartBattleButton" })).ok, "the next stage did not start");
  }
  expect(battle === "won", `the first level ended ${battle}`);
  expect(JSON.parse(await drive(session, { cmd: "until", what: "victory", max_seconds: 10 })).reached, "no victory panel");
  expect(JSON.parse(await drive(session, { cmd: "press", button: "WinButton" })).ok, "the reward could not be claimed");
  await drive(session, { cmd: "advance", seconds: 0.5 });
  const before = JSON.parse(await drive(session, { cmd: "state" }));
  expect(before.store.CompletedLevels >= 1, `no level completed: ${JSON.stringify(before.store)}`);
  expect(await session.page.evaluate(() => window.qor.saved()), "the save was not stored");
  await session.page.reload({ waitUntil: "load" });
  await ready(session);
  const after = JSON.parse(await drive(session, { cmd: "state" }));
  expectEqual(after.store, before.store, "the stored values after a reload");
  expect(session.errors.length === 0, `page errors: ${session.errors.join("; ")}`);

  // A second tab on the same save is refused, and says why.
  const second = await openPage({ context: session.context });
  await second.page.waitForSelector("#messages .fatal", { timeout: 30000 });
  const told = await messages(second);
  expect(told.some((m) => /another tab/.test(m.text)), `second tab: ${JSON.stringify(told)}`);
  expect(!(await second.page.evaluate(() => !!window.qor.firstFrameMs)), "the second tab started a game");
  await second.page.close();

  // A save that is not one is set aside, the player told, and a new game starts.
  await session.page.evaluate(() => new Promise((resolve, reject) => {
    const open = indexedDB.open("/save");
    open.onsuccess = () => {
      const store = open.result.transaction("FILE_DATA", "readwrite").objectStore("FILE_DATA");
      store.put({ timestamp: new Date(), mode: 0o100644, contents: new TextEncoder().encode("this is no save ".repeat(64)) }, "/save/save.db");
      store.delete("/save/save.db-wal");
      store.transaction.oncomplete = () => { open.result.close(); resolve(); };
      store.transaction.onerror = () => reject(store.transaction.error);
    };
    open.onerror = () => reject(open.error);
  }));
  await session.page.reload({ waitUntil: "load" });
  await ready(session);
  const fresh = JSON.parse(await drive(session, { cmd: "state" }));
  expect(!("CompletedLevels" in fresh.store), `the damaged save was read: ${JSON.stringify(fresh.store)}`);
  const notices = await messages(session);
  expect(notices.some((m) => m.kind === "warning" && /not a readable save/.test(m.text)), `set aside: ${JSON.stringify(notices)}`);
  await close(session);
});

test("mouse_and_touch", async () => {
  // A player's click and a player's tap on the FIGHT button (canvas 270,860) of a canvas that the
  // page scaled into a wider tab, with bars beside it, start the battle.
  for (const how of ["mouse", "touch"]) {
    const session = await openPage();
    await session.page.setViewport({ width: 1000, height: 800, hasTouch: how === "touch" });
    await ready(session);
    const at = await session.page.evaluate(() => {
      const box = document.getElementById("canvas").getBoundingClientRect();
      return { x: box.left + (270 / 540) * box.width, y: box.top + (860 / 960) * box.height, width: box.width, height: box.height };
    });
    expect(Math.abs(at.width / at.height - 540 / 960) < 0.01, `the canvas is ${at.width}x${at.height}, not 9:16`);
    if (how === "mouse") {
      // The keyboard too: the development key's coins.
      await session.page.keyboard.press("KeyE");
      await session.page.mouse.click(at.x, at.y);
    } else {
      await session.page.touchscreen.tap(at.x, at.y);
    }
    await session.page.waitForFunction(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => resolve(true)))));
    // The first tap started the sound: blocks of the mix are being played.
    await session.page.waitForFunction(() => window.Module.qorAudioContext && window.Module.qorAudioQueue, { timeout: 5000 });
    expect(await session.page.evaluate(() => window.Module.qorAudioContext.state) === "running", `${how}: no sound after the tap`);
    // A hidden tab holds its sound, and has it back once shown again.
    const soundWhen = async (hidden) => session.page.evaluate(async (isHidden) => {
      Object.defineProperty(document, "hidden", { configurable: true, get: () => isHidden });
      document.dispatchEvent(new Event("visibilitychange"));
      await new Promise((resolve) => setTimeout(resolve, 200));
      return window.Module.qorAudioContext.state;
    }, hidden);
    expect(await soundWhen(true) === "suspended", `${how}: the sound goes on in a hidden tab`);
    expect(await soundWhen(false) === "running", `${how}: the sound did not come back`);
    const state = JSON.parse(await drive(session, '{"cmd":"state"}'));
    expect(state.battle === "running", `${how}: the battle is ${state.battle} after the FIGHT button was pressed`);
    if (how === "mouse") expect(state.balance > 1000, `the E key gave no coins (balance ${state.balance})`);
    await close(session);
  }
});

test("refused_storage_write", async () => {
  // The browser's storage refuses writes while the flag is up, as a full quota would.
  const session = await openPage({
    before: () => {
      const put = IDBObjectStore.prototype.put;
      IDBObjectStore.prototype.put = function (...rest) {
        if (window.qorRefuseStorage) throw new DOMException("the quota is used up", "QuotaExceededError");
        return put.apply(this, rest);
      };
    },
  });
  await ready(session);
  await drive(session, '{"cmd":"restart"}');
  await session.page.evaluate(() => { window.qorRefuseStorage = true; });
  await drive(session, '{"cmd":"key","key":"E"}');
  expect(!(await session.page.evaluate(() => window.qor.saved())), "a refused write was reported as stored");
  await session.page.waitForSelector("#messages .unsaved", { timeout: 10000 });
  const told = await messages(session);
  expect(told.some((m) => m.kind === "unsaved" && /^progress not saved/.test(m.text)), JSON.stringify(told));
  // The game went on, its values kept; once the storage takes writes again the notice goes.
  const state = JSON.parse(await drive(session, '{"cmd":"state"}'));
  expect(state.store.Coins > 0, `coins lost: ${JSON.stringify(state.store)}`);
  await session.page.evaluate(() => { window.qorRefuseStorage = false; });
  await session.page.waitForFunction(() => !document.querySelector("#messages .unsaved"), { timeout: 10000 });
  expect(session.errors.length === 0, `page errors: ${session.errors.join("; ")}`);
  await close(session);
});

test("without_webgl2_or_storage", async () => {
  const noGl = await openPage({
    before: () => {
      const getContext = HTMLCanvasElement.prototype.getContext;
      HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
        return kind === "webgl2" ? null : getContext.call(this, kind, ...rest);
      };
    },
  });
  await noGl.page.waitForSelector("#messages .fatal", { timeout: 30000 });
  const told = await messages(noGl);
  expect(told.some((m) => /WebGL 2/.test(m.text)), JSON.stringify(told));
  await close(noGl);

  const noStorage = await openPage({
    before: () => { Object.defineProperty(window, "indexedDB", { value: undefined }); },
  });
  await ready(noStorage);
  const warned = await messages(noStorage);
  expect(warned.some((m) => m.kind === "warning" && /storage is unavailable/.test(m.text)), JSON.stringify(warned));
  const state = JSON.parse(await drive(noStorage, '{"cmd":"state"}'));
  expect(state.ok, "the game does not play without storage");
  expect(noStorage.errors.length === 0, `page errors: ${noStorage.errors.join("; ")}`);
  await close(noStorage);
});

test("remote_switch_through_fetch", async () => {
  const answerFile = path.join(outDir, "switch-on.json");
  fs.writeFileSync(answerFile, answerOn);
  const served = await startSwitchServe(answerFile);
  const untilDone = ['{"cmd":"until","what":"switch_done","max_seconds":30}', '{"cmd":"state"}'];
  const kinds = [
    ["qor switch-serve", served.format],
    ["over the body cap", `${switchOrigin}/big/{}`],
    ["duplicate member", `${switchOrigin}/duplicate/{}`],
    ["server error, retried", `${switchOrigin}/error/{}`],
    ["refused, retried", `http://127.0.0.1:${refusedPort}/{}`],
    ["address without {}", `${switchOrigin}/big/`],
    ["address not http", "ftp://127.0.0.1/{}"],
  ];
  try {
    for (const [what, format] of kinds) {
      const session = await openPage({ query: `?switch=${encodeURIComponent(format)}` });
      const page = (await driveAll(session, untilDone)).map(withoutTime);
      const native = (await nativeDrive(untilDone, ["--switch-url", format])).map(withoutTime);
      expectEqual(page[0], native[0], `${what}: until`);
      expectEqual([page[1].switch, page[1].store, page[1].ads.enabled], [native[1].switch, native[1].store, native[1].ads.enabled],
                  `${what}: switch, store and ads`);
      expect(session.errors.length === 0, `${what}: page errors: ${session.errors.join("; ")}`);
      if (what.startsWith("address")) {
        const told = await messages(session);
        expect(told.some((m) => m.kind === "warning" && /cannot be used/.test(m.text)), `${what}: ${JSON.stringify(told)}`);
      }
      await close(session);
    }
    // A server that never answers: the page's own time-out ends each request, and the game
    // treats it as no answer, as for a refused connection.
    const session = await openPage({ query: `?switch=${encodeURIComponent(`${switchOrigin}/silent/{}`)}&switch_timeout=0.5&log` });
    const page = (await driveAll(session, untilDone)).map(withoutTime);
    const native = (await nativeDrive(untilDone, ["--switch-url", `http://127.0.0.1:${refusedPort}/{}`])).map(withoutTime);
    expectEqual([page[1].switch, page[1].store], [native[1].switch, native[1].store], "silent server: switch and store");
    expect(session.log.some((line) => /time-out/.test(line)), "no request ended by its time-out");
    await close(session);
  } finally {
    served.child.kill("SIGTERM");
  }
});

// --- Run -----------------------------------------------------------------------------------
let passed = 0, failed = 0;
for (const { name, run } of cases) {
  if (only && !only.includes(name)) continue;
  const started = Date.now();
  try {
    await run();
    passed++;
    console.log(`ok     ${name} (${((Date.now() - started) / 1000).toFixed(1)} s)`);
  } catch (error) {
    failed++;
    console.log(`FAILED ${name} (${((Date.now() - started) / 1000).toFixed(1)} s): ${error.stack || error}`);
  }
}
for (const response of held) response.destroy();
await browser.close();
pageServer.close();
switchServer.close();
if (Object.keys(figures).length) console.log("figures: " + JSON.stringify(figures));
console.log(`browser: ${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
