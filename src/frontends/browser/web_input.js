// The page's other inputs: on-screen controls and swipes on a touch screen,
// and gamepads. Each gives the program the key the keyboard would: the
// controls by the keyboard's own key names, gamepads through the window's
// mapping (web_gamepad.cpp). Runs in the same scope as web_glue.js.

// ------------------------------------------------------------------ touch
// On a touch screen the controls show beside the picture (zkFit places
// them) and the help names them.
var zkTouch = false;
// A swipe this long (CSS px) gives the arrow of its direction; anything
// shorter is a tap, which gives Enter.
var kSwipeLength = 24;
var zkSwipe = null;

function zkPressKey(name) {
  if (zkRunning) ccall('ZkWebPressKey', null, ['string'], [name]);
}

function zkUseTouch() {
  if (zkTouch) return;
  zkTouch = true;
  document.documentElement.classList.add('touch');
  zkFit();
}

function zkSwipeStart(event) {
  if (event.pointerType === 'mouse') return;
  event.preventDefault();
  zkUseTouch();
  zkSwipe = {id: event.pointerId, x: event.clientX, y: event.clientY, done: false};
}

// The arrow is given as soon as the finger has gone far enough: one key per
// swipe, however long it goes on.
function zkSwipeMove(event) {
  var swipe = zkSwipe;
  if (!swipe || swipe.id !== event.pointerId || swipe.done) return;
  var dx = event.clientX - swipe.x;
  var dy = event.clientY - swipe.y;
  if (Math.max(Math.abs(dx), Math.abs(dy)) < kSwipeLength) return;
  swipe.done = true;
  if (Math.abs(dx) > Math.abs(dy)) {
    zkPressKey(dx > 0 ? 'ArrowRight' : 'ArrowLeft');
  } else {
    zkPressKey(dy > 0 ? 'ArrowDown' : 'ArrowUp');
  }
}

function zkSwipeEnd(event) {
  var swipe = zkSwipe;
  if (!swipe || swipe.id !== event.pointerId) return;
  zkSwipeMove(event);
  zkSwipe = null;
  if (!swipe.done && event.type === 'pointerup') zkPressKey('Enter');
}

function zkSetUpTouch() {
  var view = document.getElementById('view');
  if (view) {
    view.addEventListener('pointerdown', zkSwipeStart);
    view.addEventListener('pointermove', zkSwipeMove);
    view.addEventListener('pointerup', zkSwipeEnd);
    view.addEventListener('pointercancel', zkSwipeEnd);
  }
  var buttons = document.querySelectorAll('#touch button[data-key]');
  for (var i = 0; i < buttons.length; i++) {
    buttons[i].addEventListener('pointerdown', function (event) {
      // No focus, no click after it, no text selection: a key and nothing else.
      event.preventDefault();
      zkUseTouch();
      zkPressKey(event.currentTarget.dataset.key);
    });
  }
  // Touch anywhere shows the controls, also where the screen claims a mouse.
  window.addEventListener('touchstart', zkUseTouch, {passive: true});
  if (window.matchMedia && window.matchMedia('(pointer: coarse)').matches) zkUseTouch();
}

// ---------------------------------------------------------------- gamepads
// The Gamepad API has no events for buttons: while a gamepad is connected,
// and only then, its state is read every display refresh or so and each
// change handed on.
//
// Listening for gamepads at all costs: the browser then polls the devices
// itself, 2 to 4 % of a core in Chromium, also with no gamepad anywhere. So
// the page listens while someone is at it (since the page opened, was shown
// again or took the focus, or the last touch, mouse movement or wheel, for
// kPadListenMs) and while a gamepad is connected; and for good once a
// gamepad has been used on this page, as it remembers. Keys do not count: a
// player at the keyboard plays with it, and a game played so would keep the
// browser polling throughout. A page left alone sleeps entirely.
var kPadPollMs = 16;
var kPadListenMs = 10000;
var kPadRemembered = 'zirkovan-gamepad';
var zkPads = {};
var zkPadTimer = 0;
var zkPadsListening = false;
var zkPadIdleTimer = 0;
var zkPadListenSince = 0;

function zkPadsRemembered() {
  try {
    return localStorage.getItem(kPadRemembered) === 'yes';
  } catch (error) {
    return false;  // no storage: listening follows the visitor
  }
}

function zkRememberPads() {
  try {
    localStorage.setItem(kPadRemembered, 'yes');
  } catch (error) {
    // not kept: next time the page listens while someone is at it
  }
}

function zkPollPads() {
  var pads = navigator.getGamepads ? navigator.getGamepads() : [];
  var seen = {};
  var any = false;
  for (var i = 0; i < pads.length; i++) {
    var pad = pads[i];
    if (!pad || pad.connected === false) continue;
    any = true;
    seen[pad.index] = true;
    var last = zkPads[pad.index];
    if (!last) {
      last = zkPads[pad.index] = {buttons: [], axes: [0, 0]};
      zkRememberPads();
    }
    for (var b = 0; b < pad.buttons.length; b++) {
      var button = pad.buttons[b];
      var pressed = !!(button && (button.pressed || button.value > 0.5));
      if (pressed !== !!last.buttons[b]) {
        last.buttons[b] = pressed;
        if (zkRunning) _ZkWebPadButton(pad.index, b, pressed ? 1 : 0);
      }
    }
    for (var a = 0; a < 2; a++) {
      var value = pad.axes[a] || 0;
      if (value !== last.axes[a]) {
        last.axes[a] = value;
        if (zkRunning) _ZkWebPadAxis(pad.index, a, value);
      }
    }
  }
  for (var index in zkPads) {
    if (seen[index]) continue;
    delete zkPads[index];
    if (zkRunning) _ZkWebPadGone(+index);
  }
  if (!any && zkPadTimer) {
    clearInterval(zkPadTimer);
    zkPadTimer = 0;
  }
}

function zkWatchPads() {
  if (!zkPadTimer) zkPadTimer = setInterval(zkPollPads, kPadPollMs);
  zkPollPads();
}

function zkListenForPads() {
  var now = performance.now();
  if (zkPadsListening && now - zkPadListenSince < 1000) return;  // a mouse moves often
  zkPadListenSince = now;
  if (!zkPadsListening) {
    zkPadsListening = true;
    window.addEventListener('gamepadconnected', zkWatchPads);
    window.addEventListener('gamepaddisconnected', zkPollPads);
    // One connected before shows in the list at once.
    zkWatchPads();
  }
  if (zkPadIdleTimer) clearTimeout(zkPadIdleTimer);
  zkPadIdleTimer = zkPadsRemembered() ? 0 : setTimeout(zkStopListeningForPads, kPadListenMs);
}

function zkStopListeningForPads() {
  zkPadIdleTimer = 0;
  if (zkPadTimer || zkPadsRemembered()) return;  // a gamepad is in use
  zkPadsListening = false;
  window.removeEventListener('gamepadconnected', zkWatchPads);
  window.removeEventListener('gamepaddisconnected', zkPollPads);
}

function zkSetUpGamepads() {
  if (!navigator.getGamepads) return;
  var someone = ['pointerdown', 'pointermove', 'touchstart', 'wheel', 'focus'];
  for (var i = 0; i < someone.length; i++) {
    window.addEventListener(someone[i], zkListenForPads, {capture: true, passive: true});
  }
  document.addEventListener('visibilitychange', function () {
    if (!document.hidden) zkListenForPads();
  });
  zkListenForPads();
}
