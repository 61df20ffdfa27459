// The page's side of the browser front end: sleeping, holding still while the
// tab is hidden, painting the canvas, fitting it to the window, full screen,
// and keeping the record file in the browser's storage. The page sleeps
// while the program does: a display frame is asked for only when there is a
// new picture to show. Runs in the same
// scope as the compiled program's own JavaScript.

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
// An infinite sleep sets no timer: only zkWake ends it.
function zkSleep(ms) {
  return new Promise(function (resolve) {
    zkWakeUp = resolve;
    zkSleepEnds = performance.now() + ms;
    if (ms === Infinity) {
      zkTimer = -1;
    } else if (ms > 0) {
      zkTimer = setTimeout(zkHop, ms);
    } else {
      zkHop();
    }
  });
}
// A key has arrived, or the tab is shown again: the sleep ends now.
function zkWake() {
  if (zkTimer) {
    if (zkTimer > 0) clearTimeout(zkTimer);
    zkHop();
  }
}

// The PC holds still while the tab is hidden, and shown again until a key
// or a click; then it goes on where it was.
function zkHoldWhileHidden() {
  if (zkRunning) _ZkWebHold(document.hidden ? 1 : 0);
}

function zkClick() {
  if (zkRunning) _ZkWebClick();
}

// The line under the picture while the PC holds: "zastaveno - stisknete
// klavesu / paused - press a key" (in English alone in the English game).
function zkShowHeld(held) {
  var line = document.getElementById('held');
  if (!line || line.hidden === !held) return;
  line.hidden = !held;
  zkFit();
}

// The page's settings, as the game's options name them (kZkOptionWords,
// written from the options table when the page is built): ?key-repeat=,
// ?scaling= and ?language= (or the page's language button). The number of
// a setting's value is its word's place in the list; a word the list does
// not have is the first, the default.
function zkOptionValue(name, word) {
  var value = kZkOptionWords[name].indexOf(word);
  return value < 0 ? 0 : value;
}

function zkKeyRepeat() {
  return zkOptionValue('key-repeat', Module.zkKeyRepeat);
}

// 0 Czech, 1 English.
function zkLanguageCode() {
  return zkOptionValue('language', Module.zkLanguage);
}

// A line of the page's own: in English alone on the English page, both
// languages on the Czech one.
function zkSay(czech, english) {
  return zkLanguageCode() === 1 ? english : czech + ' · ' + english;
}

// ------------------------------------------------------------------ the canvas
// #screen holds the emulated screen at its own size (640 x 480 in graphics,
// 640 x 400 in text mode); #view shows it on the page.
var zkCanvas = null;
var zkContext = null;
var zkView = null;
var zkViewContext = null;
var zkFrameRequested = false;
var zkRunning = false;

// Where the picture goes, in device pixels: the 4:3 shape of a monitor in
// both modes, as large as fits, a whole multiple of 640 x 480 when the room
// is at most a few per cent larger than one. When the size is not a whole
// multiple of the picture, it is first enlarged without filtering to whole
// multiples of itself (the stage) and then scaled down smoothly: even pixels
// without blur, as the desktop window does.
// ?scaling=integer shows the largest whole multiple of the picture, square
// pixels on black, the stage the size shown; smooth fills the 4:3 size
// with linear filtering, the stage the size shown too.
var kSnapToWholeScale = 0.05;
function zkLayout(roomWidth, roomHeight, pictureWidth, pictureHeight) {
  var layout = {width: 0, height: 0, stageWidth: 0, stageHeight: 0};
  if (roomWidth <= 0 || roomHeight <= 0) return layout;
  var scaling = kZkOptionWords.scaling[zkOptionValue('scaling', Module.zkScaling)];
  var n = Math.floor(Math.min(roomWidth / pictureWidth, roomHeight / pictureHeight));
  if (scaling === 'integer' && n >= 1) {
    layout.width = layout.stageWidth = pictureWidth * n;
    layout.height = layout.stageHeight = pictureHeight * n;
    return layout;
  }
  var fill = Math.min(roomWidth / 640, roomHeight / 480);
  var whole = Math.floor(Math.min(roomWidth / 640, roomHeight / 480));
  if (whole >= 1 && fill - whole < kSnapToWholeScale) {
    layout.width = 640 * whole;
    layout.height = 480 * whole;
  } else if (roomWidth * 480 >= roomHeight * 640) {
    layout.height = roomHeight;
    layout.width = Math.max(1, Math.floor((roomHeight * 640) / 480));
  } else {
    layout.width = roomWidth;
    layout.height = Math.max(1, Math.floor((roomWidth * 480) / 640));
  }
  if (scaling === 'smooth') {
    layout.stageWidth = layout.width;
    layout.stageHeight = layout.height;
    return layout;
  }
  layout.stageWidth = pictureWidth * Math.ceil(layout.width / pictureWidth);
  layout.stageHeight = pictureHeight * Math.ceil(layout.height / pictureHeight);
  return layout;
}

// Sizes the view to the room the page leaves beside the line of help (and,
// on a touch screen, the controls), and places them all, the picture and
// its help in the middle of their room, on whole device pixels. The
// controls go below the picture on a page held upright, beside it (the pad
// left, the keys right, both at the bottom) on one held across, never over
// it; held across, the help goes above the pad and the rest of the bar above
// the keys, and the picture has the whole height.
function zkFit() {
  if (!zkView || !zkCanvas) return;
  var page = document.documentElement;
  var bar = document.getElementById('bar');
  var help = document.getElementById('help');
  var ratio = window.devicePixelRatio || 1;
  var width = Math.floor(page.clientWidth * ratio);
  var height = Math.floor(page.clientHeight * ratio);
  var roomLeft = 0;
  var roomWidth = width;
  var roomHeight = height;
  var controls = zkTouch && !zkEndedAlready;
  var pad = controls ? document.getElementById('pad') : null;
  var keys = controls ? document.getElementById('keys') : null;
  var across = !!(pad && keys && bar && help) && height < width;
  page.classList.toggle('across', across);
  if (!across && help) help.style.cssText = '';
  if (pad && keys) {
    var margin = Math.round(12 * ratio);
    var padWidth = Math.ceil(pad.offsetWidth * ratio);
    var padHeight = Math.ceil(pad.offsetHeight * ratio);
    var keysWidth = Math.ceil(keys.offsetWidth * ratio);
    var keysHeight = Math.ceil(keys.offsetHeight * ratio);
    var padAt;
    var keysAt;
    if (height >= width) {
      var band = Math.max(padHeight, keysHeight) + 2 * margin;
      roomHeight = height - band;
      padAt = [margin, roomHeight + Math.floor((band - padHeight) / 2)];
      keysAt = [width - margin - keysWidth, roomHeight + Math.floor((band - keysHeight) / 2)];
    } else {
      roomLeft = padWidth + 2 * margin;
      roomWidth = Math.max(0, width - roomLeft - keysWidth - 2 * margin);
      padAt = [margin, height - margin - padHeight];
      keysAt = [width - margin - keysWidth, height - margin - keysHeight];
    }
    pad.style.left = padAt[0] / ratio + 'px';
    pad.style.top = padAt[1] / ratio + 'px';
    keys.style.left = keysAt[0] / ratio + 'px';
    keys.style.top = keysAt[1] / ratio + 'px';
  }
  if (across) {
    var right = roomLeft + roomWidth;
    help.style.left = margin / ratio + 'px';
    help.style.top = margin / ratio + 'px';
    help.style.width = (roomLeft - 2 * margin) / ratio + 'px';
    bar.style.left = (right + margin) / ratio + 'px';
    bar.style.width = (width - right - 2 * margin) / ratio + 'px';
    bar.style.top = margin / ratio + 'px';
    bar.style.bottom = 'auto';
    if (Math.ceil(bar.offsetHeight * ratio) > keysAt[1] - 2 * margin) {
      // More than the room above the keys holds: under the picture after all.
      across = false;
      page.classList.remove('across');
      help.style.cssText = '';
    }
  }
  if (!across && bar) {
    bar.style.left = roomLeft / ratio + 'px';
    bar.style.width = roomWidth / ratio + 'px';
  }
  var barHeight = bar && !across ? Math.ceil(bar.offsetHeight * ratio) : 0;
  var layout = zkLayout(roomWidth, roomHeight - barHeight, zkCanvas.width, zkCanvas.height);
  var left = roomLeft + Math.floor((roomWidth - layout.width) / 2);
  var top = Math.max(0, Math.floor((roomHeight - layout.height - barHeight) / 2));
  zkView.style.left = left / ratio + 'px';
  zkView.style.top = top / ratio + 'px';
  zkView.style.width = layout.width / ratio + 'px';
  zkView.style.height = layout.height / ratio + 'px';
  if (bar && !across) {
    bar.style.top = (top + layout.height) / ratio + 'px';
    bar.style.bottom = 'auto';
  }
  if (zkView.width !== layout.stageWidth || zkView.height !== layout.stageHeight) {
    zkView.width = layout.stageWidth;
    zkView.height = layout.stageHeight;
  }
  // The page size this layout is for, in CSS pixels: after a resize, the
  // layout of the size before can still be in place until the event comes.
  zkView.dataset.fittedTo = page.clientWidth + 'x' + page.clientHeight;
  zkPaintView();
}

// The view drawn from the screen canvas: whole, or only the rectangles
// given (x, y, width, height each, in picture pixels) where the stage is a
// whole multiple of the picture and unfiltered, so that each one's pixels
// come out as a whole drawing would give them.
function zkPaintView(areas) {
  if (!zkViewContext || zkView.width === 0) return;
  var smooth = Module.zkScaling === 'smooth';
  zkViewContext.imageSmoothingEnabled = smooth;
  var kx = zkView.width / zkCanvas.width;
  var ky = zkView.height / zkCanvas.height;
  if (!areas || smooth || kx % 1 !== 0 || ky % 1 !== 0) {
    zkViewContext.drawImage(zkCanvas, 0, 0, zkView.width, zkView.height);
    return;
  }
  for (var i = 0; i < areas.length; i += 4) {
    var x = areas[i], y = areas[i + 1], w = areas[i + 2], h = areas[i + 3];
    zkViewContext.drawImage(zkCanvas, x, y, w, h, x * kx, y * ky, w * kx, h * ky);
  }
}

// The picture's bytes in the program's memory, seen as an image without a
// copy; made again when the picture moves or changes size.
var zkImage = null;
var zkImageAt = 0;

// Puts the changed rectangles of the picture (count of them at areas, four
// 32-bit numbers each) on the screen canvas and the view.
function zkShow(rgba, width, height, areas, count) {
  if (!zkContext) return;
  var resized = zkCanvas.width !== width || zkCanvas.height !== height;
  if (resized) {
    zkCanvas.width = width;
    zkCanvas.height = height;
  }
  if (!zkImage || zkImageAt !== rgba || zkImage.width !== width || zkImage.height !== height ||
      zkImage.data.buffer !== HEAPU8.buffer) {
    zkImage = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4), width, height);
    zkImageAt = rgba;
  }
  var rects = HEAP32.slice(areas >> 2, (areas >> 2) + count * 4);
  for (var i = 0; i < rects.length; i += 4) {
    zkContext.putImageData(zkImage, 0, 0, rects[i], rects[i + 1], rects[i + 2], rects[i + 3]);
  }
  if (Module['zkShownKeys']) Module['zkShownKeys'].push(zkPictureKey(zkImage.data));
  if (resized) {
    zkFit();
  } else {
    zkPaintView(rects);
  }
}

// A picture's key, as the game's PictureKey makes it: the CRC-32 of its
// pixels' red, green and blue bytes, row by row.
var zkCrcTable = null;
function zkPictureKey(rgba) {
  if (!zkCrcTable) {
    zkCrcTable = new Int32Array(256);
    for (var n = 0; n < 256; n++) {
      var c = n;
      for (var k = 0; k < 8; k++) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
      zkCrcTable[n] = c;
    }
  }
  var crc = -1;
  for (var i = 0; i < rgba.length; i += 4) {
    crc = zkCrcTable[(crc ^ rgba[i]) & 255] ^ (crc >>> 8);
    crc = zkCrcTable[(crc ^ rgba[i + 1]) & 255] ^ (crc >>> 8);
    crc = zkCrcTable[(crc ^ rgba[i + 2]) & 255] ^ (crc >>> 8);
  }
  return (crc ^ -1) >>> 0;
}

function zkToggleFullscreen() {
  if (document.fullscreenElement) {
    document.exitFullscreen();
    return;
  }
  var page = document.documentElement;
  if (!page.requestFullscreen) return;
  page.requestFullscreen().then(function () {
    // Where the browser allows it, Esc stays the game's key (held, it
    // leaves full screen); elsewhere it leaves full screen at once.
    if (navigator.keyboard && navigator.keyboard.lock) navigator.keyboard.lock(['Escape']).catch(function () {});
  }, function () {});
}

function zkFrame() {
  zkFrameRequested = false;
  if (zkRunning) _ZkWebFrame(zkWakeUp ? zkSleepEnds - performance.now() : 0);
}

function zkRequestFrame() {
  if (zkFrameRequested || !zkRunning) return;
  zkFrameRequested = true;
  requestAnimationFrame(zkFrame);
}

// The line at the top of the bar: loading, the program's end.
function zkStatus(text) {
  var status = document.getElementById('status');
  if (!status || status.textContent === text) return;
  status.textContent = text;
  zkFit();
}

function zkStarted() {
  zkCanvas = document.getElementById('screen');
  zkContext = zkCanvas ? zkCanvas.getContext('2d', {alpha: false}) : null;
  zkView = document.getElementById('view');
  zkViewContext = zkView ? zkView.getContext('2d', {alpha: false}) : null;
  zkFit();
  window.addEventListener('resize', zkFit);
  var button = document.getElementById('fullscreen');
  if (button) {
    if (document.fullscreenEnabled) {
      button.addEventListener('click', function () {
        zkToggleFullscreen();
        button.blur();  // the keys are the game's, not the button's
      });
    } else {
      button.hidden = true;
    }
  }
  document.addEventListener('visibilitychange', zkHoldWhileHidden);
  document.addEventListener('pointerdown', zkClick);
  zkRunning = true;
  zkSetUpTouch();
  zkSetUpGamepads();
  zkHoldWhileHidden();
  zkStatus('');
}

// The program has ended: the page says so under the picture, with a button
// that starts it anew (an installed app has no reload), the touch controls
// gone. zkRestartAddress is the page to start: the same, unless a replay
// could not be played.
var zkEndedAlready = false;
var zkRestartAddress = null;
var zkRestartLabel = null;
var zkEndedText = null;  // what the page says instead of the exit code

function zkEnded(exitCode) {
  zkRunning = false;
  zkEndedAlready = true;
  document.removeEventListener('visibilitychange', zkHoldWhileHidden);
  document.removeEventListener('pointerdown', zkClick);
  Module['zkExitCode'] = exitCode;
  document.documentElement.classList.add('ended');
  zkStatus(zkEndedText ||
           zkSay('Program skončil (kód ' + exitCode + ').', 'The program has ended (exit code ' + exitCode + ').'));
  zkShowRestart();
}

// A fault of the page's own (out of memory, say): said, and the way out offered.
Module['onAbort'] = function (what) {
  zkEndedText = zkSay('Program selhal: ' + what + '.', 'The program failed: ' + what + '.');
  zkEnded(-1);
};

function zkShowRestart() {
  var bar = document.getElementById('bar');
  if (!bar || document.getElementById('restart')) return;
  var button = document.createElement('button');
  button.type = 'button';
  button.id = 'restart';
  button.textContent = zkRestartLabel || zkSay('Spustit znovu', 'Start again');
  button.addEventListener('click', function () {
    if (zkRestartAddress) {
      location.replace(zkRestartAddress);
    } else {
      location.reload();
    }
  });
  var status = document.getElementById('status');
  bar.insertBefore(button, status ? status.nextSibling : bar.firstChild);
  zkFit();
}

// Timing trace for measuring the game in the page: when each changed screen
// was ready, with the DAC writes so far (fades), the video mode and the
// machine's clock (in clocks of the interval timer, the hold left out).
function zkTrace(generation, dacWrites, videoMode, clocks) {
  var trace = Module['zkTrace'];
  if (trace) trace.push([performance.now(), generation, dacWrites, videoMode, clocks]);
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
// The program's working directory is in the page's memory; each of its files
// lives in the browser's IndexedDB, where every copy of the page (another
// tab, the installed app) sees it: read from there afresh before every read
// of the program's, and written there alone, at once, by every save, as the
// desktop does with its file (web_files.cpp). The layout is the one the page
// has always kept: database "/zirkovan", store "FILE_DATA", each file under
// its path as {timestamp, mode, contents}.
var zkDirectory = '/zirkovan';
var kStoreVersion = 21;
var kStoreName = 'FILE_DATA';
var kSmallFileBytes = 512;  // the most a file of the program's holds (platform.hpp)
var kRegularFile = 0x8000;  // S_IFREG
var kFileTypeBits = 0xf000;
var zkStoreOpened = null;   // a promise of the database, or of null without one
var zkPersistAsked = false;

function zkStoreRequest(request) {
  return new Promise(function (resolve, reject) {
    request.onsuccess = function () { resolve(request.result); };
    request.onerror = function () { reject(request.error); };
  });
}

function zkOpenStore() {
  if (zkStoreOpened) return zkStoreOpened;
  zkStoreOpened = new Promise(function (resolve) {
    var open;
    try {
      open = indexedDB.open(zkDirectory, kStoreVersion);
    } catch (error) {
      // No IndexedDB at all (some private windows): the record lasts for this visit.
      console.warn('The browser keeps no storage for the record: ' + error);
      resolve(null);
      return;
    }
    open.onupgradeneeded = function () {
      var db = open.result;
      var store = db.objectStoreNames.contains(kStoreName) ? open.transaction.objectStore(kStoreName)
                                                           : db.createObjectStore(kStoreName);
      if (!store.indexNames.contains('timestamp')) store.createIndex('timestamp', 'timestamp', {unique: false});
    };
    open.onsuccess = function () {
      var db = open.result;
      // A newer page wanting another layout gets its way; this one opens again.
      db.onversionchange = function () {
        db.close();
        zkStoreOpened = null;
      };
      resolve(db);
    };
    open.onerror = function () {
      console.warn('The browser keeps no storage for the record: ' + open.error);
      zkStoreOpened = null;
      resolve(null);
    };
  });
  return zkStoreOpened;
}

function zkFilePath(name) {
  return name.charAt(0) === '/' ? name : FS.cwd() + '/' + name;
}

// A stored file as the page writes it; anything else (an entry changed by
// hand, by an extension, half written) counts as no file.
function zkStoredFile(entry) {
  return !!entry && entry.contents instanceof Uint8Array && entry.contents.length <= kSmallFileBytes &&
         typeof entry.mode === 'number' && (entry.mode & kFileTypeBits) === kRegularFile &&
         entry.timestamp instanceof Date && isFinite(entry.timestamp.getTime());
}

// The file `name` in the page's memory made what the storage holds now.
// Without storage, the page's own copy stands.
async function zkLoadFile(name) {
  var path = zkFilePath(name);
  try {
    var db = await zkOpenStore();
    if (!db) return;
    var entry = await zkStoreRequest(db.transaction(kStoreName, 'readonly').objectStore(kStoreName).get(path));
    if (FS.analyzePath(path).exists) FS.unlink(path);
    if (!zkStoredFile(entry)) return;
    FS.writeFile(path, entry.contents);
    FS.chmod(path, entry.mode & 0xfff);
    FS.utime(path, entry.timestamp.getTime(), entry.timestamp.getTime());
  } catch (error) {
    console.warn('The record could not be read from the browser: ' + error);
  }
}

// The file `name`, just saved in the page's memory, written to the storage
// alone; resolves once the browser has it.
async function zkStoreFile(name) {
  var path = zkFilePath(name);
  try {
    if (!zkPersistAsked && navigator.storage && navigator.storage.persist) {
      // Kept unless the player clears it, where the browser agrees.
      zkPersistAsked = true;
      navigator.storage.persist().catch(function () {});
    }
    var db = await zkOpenStore();
    if (!db) return;
    var stat = FS.stat(path);
    var entry = {timestamp: new Date(stat.mtime), mode: stat.mode, contents: FS.readFile(path)};
    var transaction = db.transaction(kStoreName, 'readwrite');
    transaction.objectStore(kStoreName).put(entry, path);
    await new Promise(function (resolve, reject) {
      transaction.oncomplete = resolve;
      transaction.onerror = transaction.onabort = function () { reject(transaction.error); };
    });
  } catch (error) {
    console.warn('The record could not be stored in the browser: ' + error);
  }
}

Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  FS.mkdir(zkDirectory);
  FS.chdir(zkDirectory);
});
