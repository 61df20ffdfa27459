// The page on a phone (Chromium's touch emulation at 412 x 915): the touch
// controls beside the picture and never over it, taps on the picture and
// each control giving the keyboard's key in the menu, and a swipe in a game
// recorded, its screens checked against the headless runner's replay. The
// games played by touch are in touch_games.test.mjs.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { loadRehearsedGarden, trace, waitForPixels, waitForQuiet } from './browser.mjs';
import { canvasPixels, differencesFrom, runnerScreens } from './runner.mjs';
import { shown, viewUnlikeScreen } from './screen.mjs';
import { kBuild, titleShown } from './fixture.mjs';
import { servedToPhones, swipe, tapControl, tapPicture } from './phone.mjs';

const { onPhone, url } = servedToPhones();

// Boxes of the picture, the help and every control, in CSS px.
function layout(page) {
  return page.evaluate(() => {
    const box = (e) => {
      const r = e.getBoundingClientRect();
      return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height };
    };
    return {
      page: [document.documentElement.clientWidth, document.documentElement.clientHeight],
      touch: document.documentElement.classList.contains('touch'),
      view: box(document.getElementById('view')),
      bar: box(document.getElementById('bar')),
      helpBox: box(document.getElementById('help')),
      help: document.getElementById('help').innerText.replace(/\s+/g, ' '),
      pad: [...document.querySelectorAll('#pad button')].map(box),
      keys: [...document.querySelectorAll('#keys button')].map((e) => ({ key: e.dataset.key, ...box(e) })),
      fittedTo: document.getElementById('view').dataset.fittedTo,
      scroll: [window.scrollX, window.scrollY, window.visualViewport?.scale ?? 1],
    };
  });
}

const overlap = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;

// The largest 4:3 box in a room, on whole pixels.
const largest43 = (width, height) =>
  width * 3 >= height * 4 ? [Math.floor((height * 4) / 3), height] : [width, Math.floor((width * 3) / 4)];

test('a tap on the picture leaves the splash', async () => {
  await onPhone(async (page) => {
    // Not shown yet: the splash in text mode.
    assert.equal(await page.evaluate(() => document.getElementById('screen').height), 400);
    const started = Date.now();
    await page.waitForTimeout(500);
    await tapPicture(page);
    await waitForPixels(page, titleShown, { stableMs: 150, timeout: 10000 });
    // Left alone, the splash holds the screen for about 7 s.
    const ms = Date.now() - started;
    assert.ok(ms < 5000, `the title came ${ms} ms after the page started`);
  });
});

test('on a phone the controls show outside the picture, a thumb’s size: below it upright, beside it across, the picture as large as the room they leave', async () => {
  await onPhone(async (page) => {
    await tapPicture(page);
    await waitForPixels(page, titleShown, { stableMs: 150, timeout: 10000 });
    const cases = [
      [412, 915, 'portrait'],
      [390, 844, 'portrait'],
      [844, 390, 'landscape'],
      [915, 412, 'landscape'],
    ];
    for (const [width, height, name] of cases) {
      await page.setViewportSize({ width, height });
      await page.waitForFunction((size) => document.getElementById('view').dataset.fittedTo === size, `${width}x${height}`);
      const l = await layout(page);
      assert.ok(l.touch, 'the page knows it is touched');
      assert.match(l.help, /přejetí/, 'the help names the swipe');
      assert.match(l.help, /swipe/);
      assert.doesNotMatch(l.help, /arrows/, 'no arrow keys on a phone');
      const controls = [...l.pad, ...l.keys];
      assert.equal(controls.length, 7);
      assert.deepEqual(l.keys.map((k) => k.key), ['Enter', 'Escape', 'p']);
      // The picture as large as the room the controls leave, 4:3.
      assert.ok(Math.abs(l.view.width / l.view.height - 4 / 3) < 0.01, `picture ${l.view.width} x ${l.view.height}`);
      for (const c of controls) {
        assert.ok(c.width >= 48 && c.height >= 48, `${name}: a control of ${c.width} x ${c.height}`);
        assert.ok(c.left >= 0 && c.top >= 0 && c.right <= width && c.bottom <= height, `${name}: on the page`);
        assert.ok(!overlap(c, l.view), `${name}: a control over the picture`);
        assert.ok(!overlap(c, l.bar), `${name}: a control over the bar`);
        assert.ok(!overlap(c, l.helpBox), `${name}: a control over the help`);
        if (name === 'portrait') assert.ok(c.top >= l.view.bottom, `${name}: below the picture`);
      }
      for (const other of [l.bar, l.helpBox]) {
        assert.ok(!overlap(l.view, other), `${name}: the help or the bar over the picture`);
        assert.ok(other.left >= 0 && other.top >= 0 && other.right <= width && other.bottom <= height, `${name}: help on the page`);
      }
      if (name === 'portrait') {
        assert.equal(l.view.width, width, 'the picture as wide as the phone');
      } else {
        for (const c of l.pad) assert.ok(c.right <= l.view.left, 'the pad left of the picture');
        for (const c of l.keys) assert.ok(c.left >= l.view.right, 'the keys right of the picture');
        // Between the controls, a thumb's margin from each, the whole height.
        const room = [Math.min(...l.keys.map((k) => k.left)) - Math.max(...l.pad.map((c) => c.right)) - 24, height];
        assert.deepEqual([l.view.width, l.view.height], largest43(...room), `${name} ${width} x ${height}: room ${room}`);
      }
      // Touching does not scroll or zoom the page. A swipe up goes round
      // to the last entry, "konec"; the pad's down comes back to "Start!".
      await swipe(page, 0, -150);
      await waitForPixels(page, [[200, 324, shown(10)]], { stableMs: 50 });
      await tapControl(page, 'ArrowDown');
      await waitForPixels(page, [[200, 232, shown(10)]], { stableMs: 50 });
      assert.deepEqual((await layout(page)).scroll, [0, 0, 1], `${name}: scrolled or zoomed`);
      await page.screenshot({ path: `${kBuild}/phone-${width}x${height}.png` });
    }
    const page2 = await page.evaluate(() => ({
      viewport: document.querySelector('meta[name="viewport"]').content,
      touchAction: getComputedStyle(document.documentElement).touchAction,
    }));
    assert.match(page2.viewport, /user-scalable=no/);
    assert.equal(page2.touchAction, 'none');
    // Recording: the most buttons the bar has, to share and download too.
  }, { parameters: '&record' });
});

test('the controls give the keyboard’s keys in the menu: the pad moves the highlight, Enter and Esc', async () => {
  await onPhone(async (page) => {
    await tapPicture(page);
    await waitForPixels(page, titleShown, { stableMs: 150, timeout: 10000 });
    await tapControl(page, 'ArrowDown');
    await waitForPixels(page, [[200, 264, shown(10)], [200, 232, shown(2)]], { stableMs: 50 });
    await tapControl(page, 'ArrowUp');
    await waitForPixels(page, [[200, 232, shown(10)], [200, 264, shown(2)]], { stableMs: 50 });
    await tapControl(page, 'ArrowDown');
    await waitForPixels(page, [[200, 264, shown(10)]], { stableMs: 50 });
    // "rekord": its screen, and any key back to the title, Esc too.
    await tapControl(page, 'Enter');
    await waitForPixels(page, [[156, 101, shown(14)]], { stableMs: 100 });
    await tapControl(page, 'Escape');
    await waitForPixels(page, titleShown, { stableMs: 150 });
  });
});

test('an installed app can start again: after the program ends, a button under the picture starts it anew', async () => {
  await onPhone(
    async (page) => {
      await tapPicture(page);
      await waitForPixels(page, titleShown, { stableMs: 150, timeout: 10000 });
      // Up goes round to "konec".
      await tapControl(page, 'ArrowUp');
      await waitForPixels(page, [[200, 324, shown(10)]], { stableMs: 50 });
      await tapControl(page, 'Enter');
      await page.waitForFunction(() => window.Module.zkExitCode === 0);
      const restart = page.getByRole('button', { name: /Spustit znovu · Start again/ });
      const l = await layout(page);
      const box = await restart.boundingBox();
      assert.ok(box && box.y >= l.view.bottom && box.y + box.height <= l.page[1], `the button under the picture: ${JSON.stringify(box)}`);
      assert.equal(await page.locator('#touch').isVisible(), false, 'no controls left to cover');
      await restart.tap();
      await page.waitForFunction(() => window.Module?.zkExitCode === undefined && document.getElementById('status')?.textContent === '');
      await tapPicture(page);
      await waitForPixels(page, titleShown, { stableMs: 150, timeout: 10000 });
    },
    { options: { viewport: { width: 844, height: 390 } } },
  );
});

// A move of the caterpillar in the trace since entry `since`: a screen in
// graphics changed without a palette load.
function movesSince(page, since, count) {
  return page.waitForFunction(
    ([since, count]) => {
      const t = window.Module.zkTrace.slice(since);
      return t.filter((e, i) => i > 0 && e[3] === 0x12 && e[2] === t[i - 1][2]).length >= count;
    },
    [since, count],
    { polling: 5, timeout: 20000 },
  );
}

// The screen standing still now: its pixels, and a time of the machine's
// (in ms) well inside the stillness for the runner's shot, which is then
// made to last a while longer. The view shows the same.
async function takeStill(page) {
  assert.equal(await viewUnlikeScreen(page), '', 'the view shows the screen');
  const shot = await canvasPixels(page);
  const t = await trace(page);
  await page.waitForTimeout(400);
  return { shot, ms: `${Math.round(t[t.length - 1][4] / 1193.182) + 200}ms` };
}

// P from the controls, and the screen once it has dimmed.
async function pauseAndTake(page) {
  await tapControl(page, 'p');
  await waitForPixels(page, [[32, 40, shown(7, 75)]], { stableMs: 300 });
  return takeStill(page);
}

// Drawing and colours changing in turn: moves, a pause (the palette dimmed
// alone), going on (brightened again) with a turn, another pause, the end,
// and back at the title a move of its highlight (drawing alone, in two
// places).
// The page paints only what changed each time; at each of those stills its
// screen is the runner's for the page's own recording.
test('a swipe in the middle of a game turns the caterpillar: the page’s screens at its pauses, its end and the title after are the runner’s for its recording', async () => {
  await onPhone(
    async (page) => {
      // The rehearsed garden, where the caterpillar has room to go up and turn.
      await loadRehearsedGarden(page, url(), titleShown, '&record');
      const started = (await trace(page)).length;
      await tapPicture(page);
      await movesSince(page, started, 2);
      const firstPause = await pauseAndTake(page);
      // The key that ends a pause is the next move's: the swipe turns right.
      const turned = (await trace(page)).length;
      await swipe(page, 150, 20);
      await movesSince(page, turned, 2);
      const secondPause = await pauseAndTake(page);
      const ending = (await trace(page)).length;
      await tapControl(page, 'ArrowUp');
      await waitForQuiet(page, 1500, ending + 3, 40000);
      const end = await takeStill(page);
      await tapPicture(page);
      await waitForPixels(page, titleShown, { stableMs: 150 });
      await tapControl(page, 'ArrowDown');
      await waitForPixels(page, [[200, 264, shown(10)], [200, 232, shown(2)]], { stableMs: 100 });
      const title = await takeStill(page);
      const [download] = await Promise.all([
        page.waitForEvent('download'),
        page.getByRole('button', { name: /Download the recording/ }).tap(),
      ]);
      const chunks = [];
      for await (const chunk of await download.createReadStream()) chunks.push(chunk);
      const recording = Buffer.concat(chunks).toString();
      // Enter for each tap, P for each pause, the swipe's Right arrow, the
      // pad's Up and Down: nothing else.
      const keys = (recording.match(/^key \d+ \d+ \d+/gm) ?? []).map((line) => line.split(' ').slice(2).join(' '));
      assert.deepEqual(keys, ['13 28', '112 25', '0 77', '112 25', '0 72', '13 28', '0 80'], recording);
      const stills = { 'the first pause': firstPause, 'the second pause': secondPause, 'the end': end, 'the title': title };
      const expected = await runnerScreens(null, [], Object.values(stills).map((s) => s.ms), recording);
      Object.entries(stills).forEach(([name, still], i) => {
        const diff = differencesFrom(still.shot, expected[i]);
        assert.equal(diff.count, 0, `at ${name}, pixels unlike the runner's replay: ${diff.first.join('; ')}`);
      });
    },
    { options: { acceptDownloads: true }, parameters: '&record' },
  );
});
