// Recorded runs in the page. ?record records the run and offers it as a
// download and as a link to share; ?replay=ADDRESS plays the recording found
// there, #replay=... the one a shared link carries, and the "replay" button
// plays one picked from a file (the page starts afresh with it). The program reads both through web_frontend.cpp's hooks. A recording
// that cannot be played is refused under the picture, in both languages,
// with a button that starts the game without it.
var zkRecordedLines = null;  // while recording: the lines so far
var zkReplayText = null;     // the recording to play, once loaded
var zkReplayRefusal = null;  // why it cannot be played: [Czech, English]

// The desktop's bound on a recording (input_record.hpp's kMaxRunFileBytes).
var kReplayMaxBytes = 64 * 1024 * 1024;
// An address that sends nothing for this long, or has not sent it all in
// the longer time, is given up.
var kReplayQuietMs = 10000;
var kReplayWholeMs = 60000;
// A picked file waits for the page to start again in IndexedDB, which holds
// what sessionStorage's few megabytes cannot.
var kPickedStore = 'zirkovan-replay';

function zkRefusal(czech, english) {
  var refusal = new Error(english);
  refusal.zkWhy = [czech, english];
  return refusal;
}

var kTooLarge = ['záznam je větší než 64 MB', 'the recording is larger than 64 MB'];

// The recording at an address, within the bounds.
async function zkFetchReplay(address) {
  var controller = new AbortController();
  var why = null;
  var quiet = 0;
  function giveUp(czech, english) {
    why = zkRefusal(czech, english);
    controller.abort();
  }
  var whole = setTimeout(giveUp, kReplayWholeMs, 'adresa neposlala záznam do 60 s', 'the address did not send it within 60 s');
  function stillQuiet() {
    clearTimeout(quiet);
    quiet = setTimeout(giveUp, kReplayQuietMs, 'adresa 10 s neodpověděla', 'the address did not answer for 10 s');
  }
  try {
    stillQuiet();
    var response = await fetch(address, {signal: controller.signal});
    if (!response.ok) {
      throw zkRefusal('server odpověděl ' + response.status, 'the server answered ' + response.status);
    }
    if (Number(response.headers.get('content-length')) > kReplayMaxBytes) throw zkRefusal(kTooLarge[0], kTooLarge[1]);
    var reader = response.body.getReader();
    var parts = [];
    var size = 0;
    for (;;) {
      stillQuiet();
      var part = await reader.read();
      if (part.done) break;
      size += part.value.length;
      if (size > kReplayMaxBytes) {
        controller.abort();
        throw zkRefusal(kTooLarge[0], kTooLarge[1]);
      }
      parts.push(part.value);
    }
    return await new Blob(parts).text();
  } catch (error) {
    if (why) throw why;
    if (error.zkWhy) throw error;
    throw zkRefusal('adresa není dostupná', 'the address cannot be reached');
  } finally {
    clearTimeout(whole);
    clearTimeout(quiet);
  }
}

// The picked file's store: a promise of the object store's transaction.
function zkPickedFiles(mode) {
  return new Promise(function (resolve, reject) {
    var open = indexedDB.open(kPickedStore, 1);
    open.onupgradeneeded = function () { open.result.createObjectStore('picked'); };
    open.onerror = function () { reject(open.error); };
    open.onsuccess = function () {
      var db = open.result;
      var transaction = db.transaction('picked', mode);
      transaction.oncomplete = function () { db.close(); };
      resolve(transaction.objectStore('picked'));
    };
  });
}

function zkKeepPicked(file) {
  return zkPickedFiles('readwrite').then(function (store) {
    return new Promise(function (resolve, reject) {
      var put = store.put(file, 'file');
      put.onsuccess = function () { resolve(); };
      put.onerror = function () { reject(put.error); };
    });
  });
}

function zkPicked() {
  return zkPickedFiles('readonly').then(function (store) {
    return new Promise(function (resolve, reject) {
      var get = store.get('file');
      get.onsuccess = function () { resolve(get.result); };
      get.onerror = function () { reject(get.error); };
    });
  }).then(function (file) {
    if (!(file instanceof Blob)) throw zkRefusal('vybraný soubor už stránka nemá', 'the picked file is no longer kept');
    if (file.size > kReplayMaxBytes) throw zkRefusal(kTooLarge[0], kTooLarge[1]);
    return file.text();
  }, function () {
    throw zkRefusal('prohlížeč vybraný soubor neuchoval', 'the browser could not keep the picked file');
  });
}

// The page's address with its other parameters (a start time, the trace),
// without the replay.
function zkAddressWithout(names) {
  var parameters = new URLSearchParams(location.search);
  for (var i = 0; i < names.length; i++) parameters.delete(names[i]);
  var query = parameters.toString();
  return location.pathname + (query ? '?' + query : '');
}

// ------------------------------------------------------------ sharing
// A shared game is its recording in the address's fragment (which the
// browser never sends to a server), compressed, in base64url; an address
// of at most kShareMaxChars, which every browser and messenger takes.
var kShareMaxChars = 32 * 1024;
var kSharedPrefix = '#replay=';

function zkBase64Url(bytes) {
  var text = '';
  for (var i = 0; i < bytes.length; i += 8192) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
  return btoa(text).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

function zkFromBase64Url(text) {
  var binary = atob(text.replace(/-/g, '+').replace(/_/g, '/'));
  var bytes = new Uint8Array(binary.length);
  for (var i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

async function zkSharedAddress(text) {
  var packed = new Blob([text]).stream().pipeThrough(new CompressionStream('deflate-raw'));
  var bytes = new Uint8Array(await new Response(packed).arrayBuffer());
  return location.origin + location.pathname + kSharedPrefix + zkBase64Url(bytes);
}

// The recording a shared address carries, within the desktop's bound.
async function zkSharedRecording(fragment) {
  var bytes;
  try {
    bytes = zkFromBase64Url(fragment);
  } catch (error) {
    throw zkRefusal('odkaz je poškozený', 'the link is damaged');
  }
  var reader = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('deflate-raw')).getReader();
  var parts = [];
  var size = 0;
  try {
    for (;;) {
      var part = await reader.read();
      if (part.done) break;
      size += part.value.length;
      if (size > kReplayMaxBytes) throw zkRefusal(kTooLarge[0], kTooLarge[1]);
      parts.push(part.value);
    }
  } catch (error) {
    if (error.zkWhy) throw error;
    throw zkRefusal('odkaz je poškozený', 'the link is damaged');
  }
  return new Blob(parts).text();
}

async function zkShare() {
  var address = await zkSharedAddress(zkRecordedLines.join(''));
  if (address.length > kShareMaxChars) {
    zkStatus(zkSay('Hra je na odkaz příliš dlouhá, stáhněte si záznam.',
                   'The game is too long for a link: download the recording.'));
    return;
  }
  try {
    await navigator.clipboard.writeText(address);
    zkStatus(zkSay('Odkaz na hru je ve schránce.', 'The link to this game is on the clipboard.'));
  } catch (error) {
    zkStatus(zkSay('Odkaz nejde zkopírovat: schránka není dostupná.', 'The link cannot be copied: no clipboard.'));
  }
}

(function () {
  var parameters = new URLSearchParams(location.search);
  if (parameters.has('record')) zkRecordedLines = [];
  var bar = document.getElementById('bar');
  function button(label, action) {
    var element = document.createElement('button');
    element.type = 'button';
    element.textContent = label;
    element.addEventListener('click', function () {
      action();
      element.blur();  // the keys are the game's, not the button's
    });
    if (bar) bar.appendChild(element);
  }
  if (zkRecordedLines) {
    button(zkSay('Sdílet hru', 'Share this game'), function () {
      zkShare().catch(function (error) { zkStatus(zkSay('Odkaz nejde vytvořit.', 'No link could be made: ' + error)); });
    });
    button(zkSay('Stáhnout záznam', 'Download the recording'), function () {
      var link = document.createElement('a');
      link.href = URL.createObjectURL(new Blob(zkRecordedLines, {type: 'text/plain'}));
      link.download = 'zirkovan.rec';
      link.click();
      URL.revokeObjectURL(link.href);
    });
  }
  var picker = document.createElement('input');
  picker.type = 'file';
  picker.hidden = true;
  picker.addEventListener('change', function () {
    if (!picker.files.length) return;
    var file = picker.files[0];
    if (file.size > kReplayMaxBytes) {
      zkStatus(zkSay('Záznam nelze přehrát: ' + kTooLarge[0] + '.', 'The recording cannot be played: ' + kTooLarge[1] + '.'));
      return;
    }
    zkKeepPicked(file).then(function () {
      // The page's other parameters stay (a start time, the trace).
      var again = new URLSearchParams(location.search);
      again.delete('record');
      again.set('replay', 'picked');
      location.search = '?' + again.toString();
    }, function (error) {
      zkStatus(zkSay('Prohlížeč soubor neuchová, záznam nelze přehrát.', 'The browser cannot keep the file: ' + error));
    });
  });
  document.body.appendChild(picker);
  button(zkSay('Přehrát záznam', 'Replay a recording'), function () { picker.click(); });

  var replay = parameters.get('replay');
  var shared = location.hash.indexOf(kSharedPrefix) === 0 ? location.hash.slice(kSharedPrefix.length) : null;
  // A shared link opened on this page: only the fragment changed, so the
  // page starts again with it.
  window.addEventListener('hashchange', function () {
    if (location.hash.indexOf(kSharedPrefix) === 0) location.reload();
  });
  if (replay === null && shared === null) return;
  Module['preRun'] = Module['preRun'] || [];
  Module['preRun'].push(function () {
    addRunDependency('zk-replay');
    var loaded = shared !== null      ? zkSharedRecording(shared)
                 : replay === 'picked' ? zkPicked()
                                       : zkFetchReplay(replay);
    loaded.then(function (text) { zkReplayText = text; },
                function (error) {
                  zkReplayRefusal = error.zkWhy || ['záznam nelze načíst', 'it cannot be loaded: ' + error];
                })
        .then(function () { removeRunDependency('zk-replay'); });
  });
})();

function zkRecordLine(line) {
  if (zkRecordedLines) zkRecordedLines.push(line);
}

// The program found the recording unfit to play (why, in its own words), or
// it could not be loaded at all.
function zkRefuseReplay(detail) {
  if (detail) zkReplayRefusal = ['záznam je poškozený', 'the recording is damaged: ' + detail];
  zkRestartAddress = zkAddressWithout(['replay']);
  zkRestartLabel = zkSay('Hrát bez záznamu', 'Play without the recording');
  var why = zkReplayRefusal || ['záznam nelze přehrát', 'it cannot be played'];
  zkEndedText = zkSay('Záznam nelze přehrát: ' + why[0] + '.', 'The recording cannot be played: ' + why[1] + '.');
}
