// A tab hidden during a game: the game holds still while it is hidden and
// after its return until a key, then goes on at its pace. It judges time, so
// it is a file of its own, run alone.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { loadRehearsedGarden, trace } from './browser.mjs';
import { errors, page, server, servePageForTests, titleShown } from './fixture.mjs';
import { moveIntervals } from './timing.mjs';

// One move of the caterpillar: 74 ticks of 3276 clocks.
const kMoveMs = ((74 * 3276) / 1193182) * 1000;

servePageForTests();

// Hides the tab (or shows it again) as the browser does, as far as the page
// can tell: the visibility it reads and the event it is told by. Returns,
// from the same moment, the time, a digest of the screen and how many
// screens the trace holds.
function setHidden(hidden) {
  return page.evaluate((hidden) => {
    const screen = document.getElementById('screen');
    const data = screen.getContext('2d').getImageData(0, 0, screen.width, screen.height).data;
    let digest = 2166136261;
    for (let i = 0; i < data.length; i++) digest = Math.imul(digest ^ data[i], 16777619) >>> 0;
    const traced = window.Module.zkTrace.length;
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => hidden });
    Object.defineProperty(document, 'visibilityState', {
      configurable: true,
      get: () => (hidden ? 'hidden' : 'visible'),
    });
    document.dispatchEvent(new Event('visibilitychange'));
    return { at: performance.now(), digest, traced };
  }, hidden);
}

// The moves of one game left to itself, Up into the fence from the start,
// with the tab hidden for holdMs half-way through a step. In the same garden
// every time, one in which the caterpillar lives until the fence.
async function playUpIntoTheFence(holdMs) {
  await loadRehearsedGarden(page, server.url, titleShown);
  // The moves: screens in graphics changed without a palette load.
  const start = (await trace(page)).length;
  await page.keyboard.press('Enter');
  const moves = () =>
    trace(page).then((t) => t.slice(start).filter((e, i, all) => i > 0 && e[3] === 0x12 && e[2] === all[i - 1][2]));
  let hidden = null;
  if (holdMs > 0) {
    // The second move, then half a step.
    await page.waitForFunction(
      (start) => {
        const t = window.Module.zkTrace.slice(start);
        return t.filter((e, i) => i > 0 && e[3] === 0x12 && e[2] === t[i - 1][2]).length >= 2;
      },
      start,
      { polling: 5, timeout: 20000 },
    );
    await page.waitForTimeout(kMoveMs / 2);
    const hide = await setHidden(true);
    await page.waitForTimeout(holdMs);
    const show = await setHidden(false);
    // Shown again, it holds on until a key, and says so under the picture.
    await page.waitForTimeout(1000);
    const back = await setHidden(false);
    const line = await page.evaluate(() => {
      const held = document.getElementById('held');
      return held && !held.hidden && held.getBoundingClientRect().height > 0 ? held.textContent : '';
    });
    await page.keyboard.press('x');
    const keyAt = await page.evaluate(() => performance.now());
    hidden = {
      before: hide.digest,
      still: show.digest,
      stillBack: back.digest,
      line,
      tracedWhileHidden: back.traced - hide.traced,
      hiddenAt: hide.at,
      shownAt: keyAt,
    };
  }
  // The fence: the game waits for a key with the screen unchanged since
  // (the hidden time is no such wait).
  await page.waitForFunction(
    ([start, since]) => {
      const t = window.Module.zkTrace;
      return t.length > start + 3 && performance.now() - Math.max(since, t[t.length - 1][0]) > 1500;
    },
    [start, hidden ? hidden.shownAt : 0],
    { polling: 100, timeout: 30000 },
  );
  const played = (await trace(page)).slice(start);
  await page.keyboard.press('Space');
  return { played, hidden, moves: await moves() };
}

test('a tab hidden for 3 s during a game changes nothing of it: back, it holds until a key, then goes on where it stood', async () => {
  await page.setViewportSize({ width: 1280, height: 1000 });
  const held = await playUpIntoTheFence(3000);
  const h = held.hidden;
  assert.equal(h.tracedWhileHidden, 0, 'nothing was drawn while hidden');
  assert.equal(h.still, h.before, 'the screen stood still');
  assert.equal(h.stillBack, h.before, 'shown again, it stood still until a key');
  assert.equal(h.line, 'zastaveno - stisknete klavesu / paused - press a key');
  // The caterpillar was two moves from the start, three or more from the
  // fence: it goes on moving after the return instead of lying dead there.
  const movesAfter = held.moves.filter((e) => e[0] > h.shownAt);
  assert.ok(movesAfter.length >= 2, `screens of moves after the return: ${movesAfter.length}`);
  // The step the tab was hidden in ends the rest of its length after the
  // return, and the next ones come at the usual pace.
  const last = held.played.filter((e) => e[0] < h.hiddenAt).at(-1)[0];
  const next = held.played.find((e) => e[0] > h.shownAt)[0];
  const step = h.hiddenAt - last + (next - h.shownAt);
  assert.ok(Math.abs(step - kMoveMs) < 20, `the step across the hold lasted ${step.toFixed(1)} ms`);
  // The last screen is the fence's, which takes longer to draw.
  const after = moveIntervals(held.played, held.played.findIndex((e) => e[0] > h.shownAt), held.played.length);
  console.log(`step across the hold ${step.toFixed(1)} ms; moves after it ${after.map((ms) => ms.toFixed(1))}`);
  assert.ok(after.length >= 2, `moves after the return: ${after}`);
  for (const ms of after.slice(0, -1)) assert.ok(Math.abs(ms - kMoveMs) < 20, `moves after the return: ${after}`);
  assert.deepEqual(errors, []);
});
