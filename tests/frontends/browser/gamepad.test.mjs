// Held keys and gamepads in the page. A held arrow key is one key, as the
// keyboard's repeat setting has it by default (the browser's repeats are
// handed over as such). A gamepad, scripted (navigator.getGamepads replaced
// before the page loads): connected and disconnected at any time, each push
// one key as the window maps it, the D-pad and the stick arrows, A Enter,
// X P, B Esc.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { kRehearsedStart, loadRehearsedGarden, trace, waitForPixels, waitForQuiet } from './browser.mjs';
import { errors, page, server, servePageForTests, titleShown } from './fixture.mjs';
import { differences, runnerScreen } from './runner.mjs';
import { shown } from './screen.mjs';

// The standard layout's buttons.
const A = 0;
const B = 1;
const X = 2;
const kDown = 13;

servePageForTests({
  runner: true,
  prepare: (context) =>
    context.addInitScript(() => {
      window.zkPad = { connected: false, buttons: new Array(17).fill(0), axes: [0, 0, 0, 0] };
      navigator.getGamepads = () => {
        const pad = window.zkPad;
        if (!pad.connected) return [null, null, null, null];
        return [
          {
            index: 0,
            id: 'scripted pad',
            connected: true,
            mapping: 'standard',
            timestamp: performance.now(),
            buttons: pad.buttons.map((value) => ({ pressed: value > 0.5, touched: value > 0, value })),
            axes: pad.axes.slice(),
          },
          null,
          null,
          null,
        ];
      };
    }),
});

const setPad = (change) =>
  page.evaluate((change) => {
    const pad = window.zkPad;
    if ('connected' in change && change.connected !== pad.connected) {
      pad.connected = change.connected;
      window.dispatchEvent(new Event(change.connected ? 'gamepadconnected' : 'gamepaddisconnected'));
    }
    if ('button' in change) pad.buttons[change.button] = change.value;
    if ('axis' in change) pad.axes[change.axis] = change.value;
  }, change);

async function push(button, holdMs = 100) {
  await setPad({ button, value: 1 });
  await page.waitForTimeout(holdMs);
  await setPad({ button, value: 0 });
  await page.waitForTimeout(100);
}

const highlighted = (y) => [[200, y, shown(10)]];

test('an arrow key held down moves the highlight one entry, its repeats dropped', async () => {
  await page.keyboard.press('Space');
  await waitForPixels(page, titleShown, { stableMs: 150 });
  // The first down is the press, the others the browser's repeats.
  for (let i = 0; i < 6; i++) {
    await page.keyboard.down('ArrowDown');
    await page.waitForTimeout(100);
  }
  await page.keyboard.up('ArrowDown');
  await waitForPixels(page, [...highlighted(264), [200, 296, shown(2)]], { stableMs: 400 });
  await page.keyboard.press('ArrowUp');
  await waitForPixels(page, [...highlighted(232), [200, 264, shown(2)]], { stableMs: 100 });
});

test('a gamepad plugged in at the menu moves the highlight, one entry per push however long held', async () => {
  await setPad({ connected: true });
  // Held for 1.2 s: the window's repeat would have given some 20 keys.
  await push(kDown, 1200);
  await waitForPixels(page, [...highlighted(264), [200, 296, shown(2)]], { stableMs: 400 });
  // The stick up, well out and back: one key.
  await setPad({ axis: 1, value: -0.9 });
  await page.waitForTimeout(600);
  await setPad({ axis: 1, value: 0 });
  await waitForPixels(page, [...highlighted(232), [200, 264, shown(2)]], { stableMs: 400 });
});

// In the rehearsed garden, so that the runner can say how the game ends.
test('after a reload, A starts a game, X pauses it, B ends it: the runner’s screen for Enter, P and Esc', async () => {
  // The page remembers the pad and listens for it from the start.
  assert.equal(await page.evaluate(() => localStorage.getItem('zirkovan-gamepad')), 'yes');
  await loadRehearsedGarden(page, server.url, titleShown);
  await setPad({ connected: true });
  await setPad({ connected: false });
  await page.waitForTimeout(200);
  await setPad({ connected: true });
  const started = (await trace(page)).length;
  await push(A);
  await push(X);
  await waitForPixels(page, [[32, 40, shown(7, 75)]], { stableMs: 300 });
  // B ends the pause, and the game at its next step: had it not, the
  // caterpillar would have gone on into the fence.
  await push(B);
  await waitForQuiet(page, 1500, started + 3, 30000);
  const expected = await runnerScreen(kRehearsedStart, ['12s:Enter', '12010ms:P', '13s:Esc'], '40s');
  const diff = await differences(page, expected);
  assert.equal(diff.count, 0, `pixels unlike the runner's: ${diff.first.join('; ')}`);
  await push(A);
  await waitForPixels(page, titleShown, { stableMs: 150, timeout: 15000 });
  assert.deepEqual(errors, []);
});
