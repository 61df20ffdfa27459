// The page's side of the browser front end: sleeping, painting the canvas,
// fitting it to the window, and keeping the record file in the browser's
// storage. Runs in the same scope as the compiled program's own JavaScript.

// ------------------------------------------------------------------ sleeping
// A timer set from inside another timer's callback is held back to at least
// 4 ms once they nest deeply, and the program sleeps from one wake-up to the
// next for ever. So every wake-up is handed on through a message, which starts
// afresh, and short timers keep their length.
var zkWakeUp = null;
var zkTimer = 0;
var zkSleepEnds = 0;
var zkChannel = new MessageChannel();
zkChannel.port1.onmessage = function () {
  var wakeUp = zkWakeUp;
  zkWakeUp = null;
  if (wakeUp) wakeUp();
};
function zkHop() {
  zkTimer = 0;
  zkChannel.port2.postMessage(0);
}
function zkSleep(ms) {
  return new Promise(function (resolve) {
    zkWakeUp = resolve;
    zkSleepEnds = performance.now() + ms;
    if (ms > 0) {
      zkTimer = setTimeout(zkHop, ms);
    } else {
      zkHop();
    }
  });
}
// A key has arrived: the sleep ends now.
function zkWake() {
  if (zkTimer) {
    clearTimeout(zkTimer);
    zkHop();
  }
}

// ------------------------------------------------------------------ the canvas
var zkCanvas = null;
var zkContext = null;
var zkFrameRequested = false;
var zkRunning = false;

function zkFit() {
  if (!zkCanvas) return;
  // The screen is always shown 4:3, as a monitor showed both modes; at a
  // whole multiple of 640 x 480 device pixels where one fits, so every
  // pixel stays square and sharp.
  var ratio = window.devicePixelRatio || 1;
  var width = window.innerWidth * ratio;
  var height = window.innerHeight * ratio;
  var scale = Math.min(width / 640, height / 480);
  if (scale >= 1) scale = Math.floor(scale);
  zkCanvas.style.width = (640 * scale) / ratio + 'px';
  zkCanvas.style.height = (480 * scale) / ratio + 'px';
}

function zkShow(rgba, width, height) {
  if (!zkContext) return;
  if (zkCanvas.width !== width || zkCanvas.height !== height) {
    zkCanvas.width = width;
    zkCanvas.height = height;
  }
  var pixels = new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4);
  zkContext.putImageData(new ImageData(pixels, width, height), 0, 0);
}

function zkFrame() {
  zkFrameRequested = false;
  if (!zkRunning) return;
  _ZkWebFrame(zkWakeUp ? zkSleepEnds - performance.now() : 0);
  zkFrameRequested = true;
  requestAnimationFrame(zkFrame);
}

function zkStatus(text) {
  var status = document.getElementById('status');
  if (status) status.textContent = text;
}

function zkStarted() {
  zkCanvas = document.getElementById('screen');
  zkContext = zkCanvas ? zkCanvas.getContext('2d', {alpha: false}) : null;
  zkFit();
  window.addEventListener('resize', zkFit);
  zkRunning = true;
  zkStatus('');
  if (!zkFrameRequested) {
    zkFrameRequested = true;
    requestAnimationFrame(zkFrame);
  }
}

function zkEnded(exitCode) {
  zkRunning = false;
  Module['zkExitCode'] = exitCode;
  zkStatus('The program has ended (exit code ' + exitCode + '). Reload the page to start it again.');
}

// Timing trace for measuring the game in the page: when each changed screen
// was ready, with the DAC writes so far (fades) and the video mode.
function zkTrace(generation, dacWrites, videoMode) {
  var trace = Module['zkTrace'];
  if (trace) trace.push([performance.now(), generation, dacWrites, videoMode]);
}

// ---------------------------------------------------------------- the clock
// The time of day the machine starts at, packed as hours, minutes, seconds
// and hundredths: the page's ?start=H:MM:SS.hh where given, else the local time.
function zkStartTimeOfDay() {
  var given = /^(\d{1,2}):(\d{2})(?::(\d{2})(?:\.(\d{2}))?)?$/.exec(Module['zkStart'] || '');
  var parts;
  if (given && +given[1] < 24 && +given[2] < 60 && +(given[3] || 0) < 60) {
    parts = [+given[1], +given[2], +(given[3] || 0), +(given[4] || 0)];
  } else {
    var d = new Date();
    parts = [d.getHours(), d.getMinutes(), d.getSeconds(), Math.floor(d.getMilliseconds() / 10)];
  }
  return ((parts[0] << 24) | (parts[1] << 16) | (parts[2] << 8) | parts[3]) >>> 0;
}

// ------------------------------------------------------------ the record file
// The program's working directory lives in the browser's IndexedDB: loaded
// before the program starts, stored again after every save (web_files.cpp).
var zkDirectory = '/zirkovan';
var zkSyncing = false;
var zkSyncAgain = false;

function zkStore() {
  if (zkSyncing) {
    zkSyncAgain = true;
    return;
  }
  zkSyncing = true;
  FS.syncfs(false, function (error) {
    zkSyncing = false;
    if (error) console.warn('The record could not be stored in the browser: ' + error);
    if (zkSyncAgain) {
      zkSyncAgain = false;
      zkStore();
    }
  });
}

Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  FS.mkdir(zkDirectory);
  FS.mount(IDBFS, {}, zkDirectory);
  FS.chdir(zkDirectory);
  addRunDependency('zk-records');
  try {
    FS.syncfs(true, function (error) {
      if (error) console.warn('No record could be loaded from the browser: ' + error);
      removeRunDependency('zk-records');
    });
  } catch (error) {
    // No IndexedDB at all (some private windows): the record lasts for this visit.
    console.warn('The browser keeps no storage for the record: ' + error);
    removeRunDependency('zk-records');
  }
});
