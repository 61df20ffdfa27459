// The page on a phone (Chromium's touch emulation at 412 x 915): the touch
// controls beside the picture and never over it, taps on the picture and
// each control giving the keyboard's key in the menu, and a swipe in a game
// recorded, checked against the headless runner's replay. The games played
// by touch are in touch_games.test.mjs.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { trace, waitForPixels, waitForQuiet } from './browser.mjs';
import { differences, runnerScreen } from './runner.mjs';
import { shown } from './screen.mjs';
import { kBuild, servedToPhones, swipe, tapControl, tapPicture, titleShown } from './phone.mjs';

const { onPhone } = servedToPhones();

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
      help: document.getElementById('help').innerText.replace(/\s+/g, ' '),
      pad: [...document.querySelectorAll('#pad button')].map(box),
      keys: [...document.querySelectorAll('#keys button')].map((e) => ({ key: e.dataset.key, ...box(e) })),
      fittedTo: document.getElementById('view').dataset.fittedTo,
      scroll: [window.scrollX, window.scrollY, window.visualViewport?.scale ?? 1],
    };
  });
}

const overlap = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;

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

test('on a phone the controls show outside the picture, a thumb’s size: below it upright, beside it across', async () => {
  await onPhone(async (page) => {
    await tapPicture(page);
    await waitForPixels(page, titleShown, { stableMs: 150, timeout: 10000 });
    const cases = [
      [412, 915, 'portrait'],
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
        assert.ok(!overlap(c, l.bar), `${name}: a control over the help`);
        if (name === 'portrait') assert.ok(c.top >= l.view.bottom, `${name}: below the picture`);
      }
      if (name === 'portrait') {
        assert.equal(l.view.width, width, 'the picture as wide as the phone');
      } else {
        for (const c of l.pad) assert.ok(c.right <= l.view.left, 'the pad left of the picture');
        for (const c of l.keys) assert.ok(c.left >= l.view.right, 'the keys right of the picture');
        assert.ok(l.view.height >= height * 0.75, `the picture ${l.view.height} px of ${height} high`);
      }
      // Touching does not scroll or zoom the page. A swipe up goes round
      // to the last entry, "konec"; the pad's down comes back to "Start!".
      await swipe(page, 0, -150);
      await waitForPixels(page, [[200, 324, shown(10)]], { stableMs: 50 });
      await tapControl(page, 'ArrowDown');
      await waitForPixels(page, [[200, 232, shown(10)]], { stableMs: 50 });
      assert.deepEqual((await layout(page)).scroll, [0, 0, 1], `${name}: scrolled or zoomed`);
      await page.screenshot({ path: `${kBuild}/phone-${name}.png` });
    }
    const page2 = await page.evaluate(() => ({
      viewport: document.querySelector('meta[name="viewport"]').content,
      touchAction: getComputedStyle(document.documentElement).touchAction,
    }));
    assert.match(page2.viewport, /user-scalable=no/);
    assert.equal(page2.touchAction, 'none');
  });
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

test('a swipe in the middle of a game turns the caterpillar: the page’s recording ends in the runner on its screen', async () => {
  await onPhone(
    async (page) => {
      await tapPicture(page);
      await waitForPixels(page, titleShown, { stableMs: 150, timeout: 10000 });
      const started = (await trace(page)).length;
      await tapPicture(page);
      // Two moves up (screens in graphics changed without a palette load), then right.
      await page.waitForFunction(
        (start) => {
          const t = window.Module.zkTrace.slice(start);
          return t.filter((e, i) => i > 0 && e[3] === 0x12 && e[2] === t[i - 1][2]).length >= 2;
        },
        started,
        { polling: 5, timeout: 20000 },
      );
      await swipe(page, 150, 20);
      await waitForQuiet(page, 1500, started + 3, 40000);
      const [download] = await Promise.all([
        page.waitForEvent('download'),
        page.getByRole('button', { name: /Download the recording/ }).tap(),
      ]);
      const chunks = [];
      for await (const chunk of await download.createReadStream()) chunks.push(chunk);
      const recording = Buffer.concat(chunks).toString();
      // Enter for each tap, the swipe's Right arrow: nothing else.
      const keys = (recording.match(/^key \d+ \d+ \d+/gm) ?? []).map((line) => line.split(' ').slice(2).join(' '));
      assert.deepEqual(keys, ['13 28', '13 28', '0 77'], recording);
      const expected = await runnerScreen(null, [], '120s', recording);
      const diff = await differences(page, expected);
      assert.equal(diff.count, 0, `pixels unlike the runner's replay: ${diff.first.join('; ')}`);
    },
    { options: { acceptDownloads: true }, parameters: '&record' },
  );
});
