// The browser build in a real Chromium: through the splash, the menu and a
// game into the fence, checking what the page shows, that the record stays
// in the browser's storage across a reload, and how the game keeps time.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import {
  loadRehearsedGarden,
  storedFiles,
  storedRecord,
  trace,
  waitForPixels,
  waitForQuiet,
  waitForStart,
} from './browser.mjs';
import { captureScreen, classifyCells, filled, mismatches, shown } from './screen.mjs';
import { backToTitle, errors, openRecordScreen, page, server, servePageForTests, titleShown } from './fixture.mjs';
import { fades, moveIntervals } from './timing.mjs';

// One timer tick of the game's fast timer, and a move of 220 units: 74 ticks.
const kTickMs = (3276 / 1193182) * 1000;
const kMoveMs = 74 * kTickMs;

const state = {};

servePageForTests();

async function skipSplashToTitle() {
  await page.keyboard.press('Space');
  await waitForPixels(page, titleShown, { stableMs: 150 });
}

test('the splash runs in text mode, shown 4:3 at twice the size on a page that fits it', async () => {
  const layout = await page.evaluate(() => {
    const screen = document.getElementById('screen');
    const view = document.getElementById('view');
    const box = view.getBoundingClientRect();
    return { screen: [screen.width, screen.height], view: [view.width, view.height], box: [box.width, box.height] };
  });
  assert.deepEqual(layout.screen, [640, 400]);
  assert.deepEqual(layout.box, [1280, 960]);
  // 400 lines become 960: three times each without filtering, then smoothly down.
  assert.deepEqual(layout.view, [1280, 1200]);
});

test('the title screen shows the background pattern and the highlight band, sharp at scale 2', async () => {
  await skipSplashToTitle();
  const screen = await captureScreen(page);
  assert.deepEqual([screen.scaleX, screen.scaleY], [2, 2]);
  // Background: pattern 9 in colour 2, (0, 42, 0) in the DAC, left of the title.
  assert.deepEqual(mismatches(screen, 0, 0, 79, 95, (x, y) => filled(9, 2, 100, x, y)), []);
  // The highlight behind "Start!": pattern 9 in colour 10, left and right of the entry.
  assert.deepEqual(mismatches(screen, 200, 231, 247, 259, (x, y) => filled(9, 10, 100, x, y)), []);
  assert.deepEqual(mismatches(screen, 360, 231, 390, 259, (x, y) => filled(9, 10, 100, x, y)), []);
  // Below the last entry the menu area is background again.
  assert.deepEqual(mismatches(screen, 200, 360, 390, 400, (x, y) => filled(9, 2, 100, x, y)), []);
});

test('the arrows move the highlight, and the page keeps the keys the game uses', async () => {
  await page.evaluate(() => {
    window.zkKeys = [];
    window.addEventListener('keydown', (event) => window.zkKeys.push([event.key, event.defaultPrevented]));
  });
  await page.keyboard.press('ArrowDown');
  await waitForPixels(page, [[200, 264, shown(10)], [200, 232, shown(2)]], { stableMs: 50 });
  await page.keyboard.press('ArrowUp');
  await waitForPixels(page, [[200, 232, shown(10)], [200, 264, shown(2)]], { stableMs: 50 });
  await page.keyboard.press('F1');
  const keys = await page.evaluate(() => window.zkKeys);
  assert.deepEqual(keys, [
    ['ArrowDown', true],
    ['ArrowUp', true],
    ['F1', false],
  ]);
});

test('without a record file the record screen shows the score 0', async () => {
  assert.equal(await storedRecord(page), null);
  state.zeroScore = await openRecordScreen(page);
  await backToTitle(page);
});

// Plans the caterpillar's way from the cell it is about to enter, (5, 4), to
// the nearest leaf or herb over bare lawn: the arrow keys, one per move.
function planToFood(cells) {
  const food = (kind) => kind === 'leaf' || kind === 'herb';
  if (food(cells[5][4])) return ['ArrowUp'];
  if (cells[5][4] !== 'lawn') return null;
  const from = new Map([['5,4', null]]);
  const queue = [[5, 4]];
  const moves = [
    [1, 0, 'ArrowRight'],
    [-1, 0, 'ArrowLeft'],
    [0, -1, 'ArrowUp'],
    [0, 1, 'ArrowDown'],
  ];
  while (queue.length) {
    const [c, r] = queue.shift();
    for (const [dc, dr, key] of moves) {
      const [nc, nr] = [c + dc, r + dr];
      const name = `${nc},${nr}`;
      if (nc < 0 || nc > 13 || nr < 0 || nr > 9 || from.has(name) || name === '5,5') continue;
      from.set(name, [`${c},${r}`, key]);
      if (food(cells[nc][nr])) {
        const keys = [];
        for (let at = name; from.get(at); at = from.get(at)[0]) keys.unshift(from.get(at)[1]);
        return keys.length <= 14 ? keys : null;
      }
      if (cells[nc][nr] === 'lawn') queue.push([nc, nr]);
    }
  }
  return null;
}

test('a game: the garden with 60 items in the fence, a leaf eaten, the fence hit, a new record saved', async () => {
  const fence = (level) => (x, y) => filled(8, 7, level, x, y);
  for (let attempt = 1; attempt <= 5 && !state.score; attempt++) {
    // P right away: the first move pauses the game, dimmed, before the caterpillar moves.
    await page.keyboard.press('Enter');
    await page.keyboard.press('p');
    await waitForPixels(page, [[32, 40, shown(7, 75)]], { stableMs: 300 });
    const paused = await captureScreen(page);
    assert.deepEqual(mismatches(paused, 25, 35, 39, 449, fence(75)), [], 'the left fence at brightness 75');
    const cells = classifyCells(paused, 75);
    const count = (kind) => cells.flat().filter((k) => k === kind).length;
    assert.equal(cells[5][5], 'other', 'the head at the start cell');
    assert.equal(count('leaf') + count('herb') + count('poison'), 60, 'items in the new garden');
    assert.equal(count('lawn'), 79, 'bare lawn cells');

    // The move Up is taken as the pause ends; the keys then steer one move each.
    const keys = planToFood(cells) ?? ['ArrowUp'];
    const steered = (await trace(page)).length;
    for (const key of keys) await page.keyboard.press(key);
    await waitForQuiet(page, 800, steered);
    const end = await captureScreen(page);
    assert.deepEqual(mismatches(end, 25, 35, 39, 464, fence(100)), [], 'the left fence');
    assert.deepEqual(mismatches(end, 601, 35, 615, 464, fence(100)), [], 'the right fence');
    assert.deepEqual(mismatches(end, 25, 35, 615, 49, fence(100)), [], 'the top fence');
    assert.ok(classifyCells(end, 100).flat().filter((k) => k === 'lawn').length >= 30, 'lawn at full brightness');
    const newRecord = [end.at(201, 101), end.at(205, 295)].every((p) => p.join() === shown(14).join());
    if (newRecord) {
      for (let i = 0; i < 50 && !state.score; i++) {
        const bytes = await storedRecord(page);
        if (bytes) {
          assert.equal(bytes.length, 2);
          state.score = bytes[0] | (bytes[1] << 8);
        } else {
          await page.waitForTimeout(100);
        }
      }
      assert.ok(state.score >= 1, 'the record file in the browser holds the score');
      // Nothing but the record lies in the storage.
      assert.deepEqual(await storedFiles(page), ['/zirkovan/ZIRKOVAN.REK']);
    }
    await backToTitle(page);
  }
  assert.ok(state.score >= 1, 'no game reached food in five attempts');
  assert.deepEqual(errors, []);
});

test('the record screen shows the new record, also after the page is loaded again', async () => {
  state.recordScore = await openRecordScreen(page);
  assert.notEqual(state.recordScore, state.zeroScore);
  await backToTitle(page);

  await page.reload();
  await waitForStart(page);
  await skipSplashToTitle();
  assert.equal(await openRecordScreen(page), state.recordScore);
  await backToTitle(page);
});

test('a game in the page keeps the desktop pace: its fades and its moves', async () => {
  // A game left to itself, Up into the fence, with nothing else asking the
  // page for anything meanwhile; then its trace. At the screen's own size:
  // headless Chromium scales the page up on the same thread in software.
  await page.setViewportSize({ width: 640, height: 480 });
  // The same garden every time, one in which the caterpillar lives.
  await loadRehearsedGarden(page, server.url, titleShown);
  const start = (await trace(page)).length;
  await page.keyboard.press('Enter');
  await page.waitForTimeout(3000);
  await waitForQuiet(page, 600, start);
  const played = (await trace(page)).slice(start);
  await page.setViewportSize({ width: 1280, height: 960 });
  await backToTitle(page);

  const gameFades = fades(played);
  assert.equal(gameFades.length, 2, `the fade out of the title and into the garden: ${JSON.stringify(gameFades)}`);
  const moves = moveIntervals(played, 0, played.length);
  // Too few moves: a garden other than the rehearsed one (the game ended
  // early), or moves drawn together (the page was held up): the screens tell.
  const gaps = played.slice(1).map((e, i) => `${(e[0] - played[i][0]).toFixed(0)}/${e[2] - played[i][2]}`);
  assert.ok(moves.length >= 3, `moves found: ${moves.length}; ms/DAC writes between screens: ${gaps.slice(-12)}`);
  const fadeMs = gameFades.map((f) => (f.totalMs * 100) / f.steps);
  const moveMs = [...moves].sort((a, b) => a - b)[moves.length >> 1];
  console.log(
    `fades ${fadeMs.map((ms) => ms.toFixed(1)).join(' and ')} ms for 100 steps ` +
      `(desktop ${(100 * kTickMs).toFixed(1)} ms); moves ${moves.map((m) => m.toFixed(1)).join(' ')} ms, ` +
      `median ${moveMs.toFixed(1)} ms (desktop ${kMoveMs.toFixed(1)} ms, at most 200.4 to 203.2 ms)`,
  );
  for (const ms of fadeMs) assert.ok(Math.abs(ms / (100 * kTickMs) - 1) < 0.05, `fade of ${ms} ms`);
  assert.ok(Math.abs(moveMs / kMoveMs - 1) < 0.02, `move of ${moveMs} ms`);
});

test('konec ends the program with exit code 0, shown on the page', async () => {
  await page.keyboard.press('ArrowUp');
  await waitForPixels(page, [[200, 324, shown(10)]], { stableMs: 50 });
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => window.Module.zkExitCode !== undefined, null, { timeout: 10000 });
  assert.equal(await page.evaluate(() => window.Module.zkExitCode), 0);
  assert.match(await page.locator('#status').textContent(), /exit code 0/);
  assert.deepEqual(errors, []);
});

test('Ctrl+C on the story screen ends the program with exit code 255', async () => {
  await page.reload();
  await waitForStart(page);
  await skipSplashToTitle();
  // The menu drops keys typed while it draws: one key per drawn menu.
  await page.keyboard.press('ArrowDown');
  await waitForPixels(page, [[200, 264, shown(10)]], { stableMs: 50 });
  await page.keyboard.press('ArrowDown');
  await waitForPixels(page, [[200, 296, shown(10)]], { stableMs: 50 });
  await page.keyboard.press('Enter');
  // The story: a black panel over the title screen, at full brightness.
  await waitForPixels(page, [[8, 10, shown(2)], [30, 30, [0, 0, 0]]], { stableMs: 150 });
  await page.keyboard.press('Control+c');
  await page.waitForFunction(() => window.Module.zkExitCode !== undefined, null, { timeout: 10000 });
  assert.equal(await page.evaluate(() => window.Module.zkExitCode), 255);
  assert.match(await page.locator('#status').textContent(), /exit code 255/);
});
