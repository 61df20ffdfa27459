// Recorded runs in the page. ?record records the run and offers it as a
// download; ?replay=ADDRESS plays the recording found there, and the
// "replay" button plays one picked from a file (the page starts afresh with
// it). The program reads both through web_frontend.cpp's hooks.
var zkRecordedLines = null;  // while recording: the lines so far
var zkReplayText = null;     // the recording to play, once loaded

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
    button('Stáhnout záznam · Download the recording', function () {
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
    picker.files[0].text().then(function (text) {
      sessionStorage.setItem('zkReplay', text);
      // The page's other parameters stay (a start time, the trace).
      var again = new URLSearchParams(location.search);
      again.delete('record');
      again.set('replay', 'picked');
      location.search = '?' + again.toString();
    });
  });
  document.body.appendChild(picker);
  button('Přehrát záznam · Replay a recording', function () { picker.click(); });

  var replay = parameters.get('replay');
  if (replay === null) return;
  Module['preRun'] = Module['preRun'] || [];
  Module['preRun'].push(function () {
    addRunDependency('zk-replay');
    var loaded = replay === 'picked' ? Promise.resolve(sessionStorage.getItem('zkReplay') || '')
                                     : fetch(replay).then(function (response) {
                                         if (!response.ok) throw new Error(response.status);
                                         return response.text();
                                       });
    loaded.then(function (text) { zkReplayText = text; },
                function (error) {
                  zkReplayText = '';
                  console.warn('The recording could not be loaded: ' + error);
                })
        .then(function () { removeRunDependency('zk-replay'); });
  });
})();

function zkRecordLine(line) {
  if (zkRecordedLines) zkRecordedLines.push(line);
}
