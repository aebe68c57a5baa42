// The page around the game: checks what the game needs (WebGL 2, the browser's storage, this
// save not open in another tab), loads it, keeps its save in the browser's storage, starts its
// sound at the first tap, pauses it while the tab is hidden, and offers window.qor for automation:
// qor.ready (resolved once the first frame is drawn) and qor.drive(line), which answers a line of
// the drive protocol exactly as `qor drive` does.
"use strict";
(function () {
  const build = window.qorBuild || "";
  const messages = document.getElementById("messages");
  const loading = document.getElementById("loading");
  const saveLockName = "qor-save";
  const warningSeconds = 12;

  function say(kind, text) {
    const line = document.createElement("div");
    line.className = kind;
    line.dataset.kind = kind;
    line.textContent = text;
    messages.appendChild(line);
    if (kind === "fatal") {
      loading.hidden = true;
      console.error(text);
    } else {
      console.warn(text);
    }
    // A warning stands over the game for a while, as the window's notices do, then fades (a tap
    // fades it at once); a refused save stays until the save gets through.
    if (kind === "warning") {
      const fade = () => line.classList.add("faded");
      setTimeout(fade, warningSeconds * 1000);
      line.addEventListener("click", fade);
    }
    return line;
  }

  // The query: seed=N, switch=ADDRESS-FORMAT (checked by the game as --switch-url is), log, and
  // switch_timeout=SECONDS (how long the switch's answer may take).
  const query = new URLSearchParams(location.search);
  const options = {};
  if (query.has("seed")) options.seed = query.get("seed");
  if (query.has("switch")) options.switch = query.get("switch");
  if (query.has("switch_timeout")) options.switch_timeout = query.get("switch_timeout");
  if (query.has("log") && !["0", "false", "no"].includes(query.get("log"))) options.log = "1";

  let resolveReady, rejectReady;
  const ready = new Promise((resolve, reject) => { resolveReady = resolve; rejectReady = reject; });
  // Nobody need wait on it: a page that cannot start says so in the page.
  ready.catch(() => {});
  let started = false;
  let stopped = null;  // why no game runs, once known

  function refuse(text) {
    stopped = text;
    say("fatal", text);
    rejectReady(new Error(text));
  }

  // --- Automation -------------------------------------------------------------------------
  // Commands run one after another; each runs its frames in slices that give the browser its
  // turn between them (and 1/60 s of wall time per frame while the switch's request is out).
  const sliceMs = 12;
  const framesPerCall = 30;
  const wake = new MessageChannel();
  const woken = [];
  wake.port1.onmessage = () => woken.shift()();
  const soon = (fn) => { woken.push(fn); wake.port2.postMessage(0); };

  function runLine(line) {
    return new Promise((resolve) => {
      const bytes = Module.lengthBytesUTF8(line);
      const text = Module._malloc(bytes + 1);
      Module.stringToUTF8(line, text, bytes + 1);
      Module._qor_drive_begin(text, bytes);
      Module._free(text);
      const step = () => {
        const until = performance.now() + sliceMs;
        for (;;) {
          const status = Module._qor_drive_step(framesPerCall);
          if (status === 0) return resolve(Module.UTF8ToString(Module._qor_drive_answer()));
          if (status === 2) return setTimeout(step, 1000 / 60);
          if (performance.now() >= until) return soon(step);
        }
      };
      step();
    });
  }

  let queue = Promise.resolve();
  function drive(line) {
    Module.qorPage.automation = true;
    const run = queue.then(() => ready).then(() => runLine(String(line)));
    queue = run.catch(() => {});
    return run;
  }
  // Resolves once every commit so far is in the browser's storage (true) or was refused (false).
  function saved() {
    return new Promise((resolve) => {
      const check = () => (persistence.running || persistence.again ? setTimeout(check, 20) : resolve(!persistence.refused));
      check();
    });
  }
  window.qor = { ready, drive, saved, build };

  // --- The save in the browser's storage ---------------------------------------------------
  const persistence = { running: false, again: false, refused: false, notice: null };
  function setRefused(error) {
    const refused = error != null;
    if (refused && !persistence.refused) console.error("progress not saved: " + (error.message || error));
    persistence.refused = refused;
    if (refused && !persistence.notice) {
      persistence.notice = say("unsaved", "progress not saved: this browser refused to store it (" +
                               (error.message || error) + "); trying again");
    } else if (!refused && persistence.notice) {
      persistence.notice.remove();
      persistence.notice = null;
    }
  }
  function persist() {
    if (!Module.qorPage.storageReady) return;
    if (persistence.running) {
      persistence.again = true;
      return;
    }
    persistence.running = true;
    Module.FS.syncfs(false, (error) => {
      persistence.running = false;
      setRefused(error || null);
      if (persistence.again) {
        persistence.again = false;
        persist();
      }
    });
  }

  // --- Sound and visibility ----------------------------------------------------------------
  function startSound() {
    const context = Module.qorAudioContext;
    if (context) {
      if (context.state === "suspended" && !document.hidden) context.resume();
      return;
    }
    const AudioContextType = window.AudioContext || window.webkitAudioContext;
    if (!AudioContextType) return;
    Module.qorAudioContext = new AudioContextType();
    Module.qorAudioContext.resume();
  }
  for (const type of ["pointerdown", "touchstart", "keydown"]) window.addEventListener(type, startSound, true);
  function setHidden(hidden) {
    if (started) Module._qor_set_hidden(hidden ? 1 : 0);
    const context = Module.qorAudioContext;
    if (context) hidden ? context.suspend() : context.resume();
  }
  document.addEventListener("visibilitychange", () => setHidden(document.hidden));
  window.addEventListener("pagehide", () => setHidden(true));

  // --- What the game needs -----------------------------------------------------------------
  function hasWebGl2() {
    try {
      return !!document.createElement("canvas").getContext("webgl2");
    } catch (e) {
      return false;
    }
  }

  function storageUsable() {
    return new Promise((resolve) => {
      try {
        if (!window.indexedDB) return resolve(false);
        const probe = indexedDB.open("qor-storage-probe");
        probe.onsuccess = () => { probe.result.close(); resolve(true); };
        probe.onerror = () => resolve(false);
        probe.onblocked = () => resolve(false);
      } catch (e) {
        resolve(false);
      }
    });
  }

  // One tab per save: the save's lock is held for as long as the page lives. Where the browser
  // has no locks, the tabs ask each other over a channel instead.
  function takeSaveLock() {
    if (navigator.locks && navigator.locks.request) {
      return new Promise((resolve) => {
        navigator.locks.request(saveLockName, { ifAvailable: true }, (lock) => {
          resolve(lock !== null);
          return lock ? new Promise(() => {}) : undefined;
        }).catch(() => resolve(true));
      });
    }
    if (!window.BroadcastChannel) return Promise.resolve(true);
    return new Promise((resolve) => {
      const channel = new BroadcastChannel(saveLockName);
      let answered = false;
      channel.onmessage = (event) => {
        if (event.data === "mine?" && !answered) channel.postMessage("mine");
        if (event.data === "mine" && !answered) {
          answered = true;
          channel.close();
          resolve(false);
        }
      };
      channel.postMessage("mine?");
      setTimeout(() => {
        if (answered) return;
        answered = true;  // from now on this tab holds the save and answers others
        channel.onmessage = (event) => { if (event.data === "mine?") channel.postMessage("mine"); };
        resolve(true);
      }, 300);
    });
  }

  window.Module = {
    canvas: document.getElementById("canvas"),
    locateFile: (path) => path + "?v=" + build,
    print: (text) => console.log(text),
    printErr: (text) => console.error(text),
    onAbort: (what) => refuse("The game stopped: " + what),
    qorPage: {
      options,
      storageReady: false,
      say: (kind, text) => { say(kind, text); },
      firstFrame: () => {
        started = true;
        loading.hidden = true;
        window.qor.firstFrameMs = performance.now();
        if (document.hidden) setHidden(true);
        resolveReady();
      },
      persist,
      persistState: () => (!Module.qorPage.storageReady ? 2 : persistence.refused ? 1 : 0),
    },
    preRun: [() => {
      if (!Module.qorPage.storageReady) return;
      Module.FS.mkdir("/save");
      Module.FS.mount(IDBFS, {}, "/save");
      Module.addRunDependency("qor-save");
      Module.FS.syncfs(true, (error) => {
        if (error) {
          Module.qorPage.storageReady = false;
          say("warning", "This browser's storage could not be read (" + (error.message || error) +
              "): the game plays, but progress is not kept.");
        }
        Module.removeRunDependency("qor-save");
      });
    }],
  };

  async function start() {
    if (!hasWebGl2()) {
      return refuse("This browser cannot show the game: it has no WebGL 2 (turn on hardware acceleration, " +
                    "or try a current browser).");
    }
    if (!(await takeSaveLock())) {
      return refuse("Qor is already open in another tab of this browser, on the same save. " +
                    "Play there, or close that tab and reload this one.");
    }
    Module.qorPage.storageReady = await storageUsable();
    const script = document.createElement("script");
    script.src = "qor.js?v=" + build;
    script.onerror = () => refuse("The game's files could not be loaded; reload the page.");
    document.body.appendChild(script);
  }
  start();
})();
