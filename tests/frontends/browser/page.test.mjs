// The page around the game: the picture as large as the page allows at 4:3,
// sharp; the language, title, icon, key help and full screen button. A
// hidden tab, during which the game holds still, is in hidden_tab.test.mjs.
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { test } from 'node:test';
import { waitForPixels } from './browser.mjs';
import { errors, kBuild, page, server, servePageForTests, titleShown } from './fixture.mjs';
import { viewUnlikeScreen } from './screen.mjs';

const kIcon = fileURLToPath(new URL('../../../data/icons/zirkovan.svg', import.meta.url));

servePageForTests();

// The largest 4:3 box in a room, a whole multiple of 640 x 480 when the room
// is at most 5 % larger than one: worked out here on its own.
function largest43(width, height) {
  const fill = Math.min(width / 640, height / 480);
  const whole = Math.floor(fill);
  if (whole >= 1 && fill - whole < 0.05) return [640 * whole, 480 * whole];
  return width * 3 >= height * 4 ? [Math.floor((height * 4) / 3), height] : [width, Math.floor((width * 3) / 4)];
}

// Where the page put the picture and the line of help, in CSS pixels (the
// tests run at one device pixel per CSS pixel), with the view's own size.
function pageLayout() {
  return page.evaluate(() => {
    const view = document.getElementById('view');
    const screen = document.getElementById('screen');
    const box = view.getBoundingClientRect();
    const bar = document.getElementById('bar').getBoundingClientRect();
    return {
      page: [document.documentElement.clientWidth, document.documentElement.clientHeight],
      box: [box.left, box.top, box.width, box.height],
      bar: [bar.top, bar.height],
      stage: [view.width, view.height],
      picture: [screen.width, screen.height],
    };
  });
}

async function settle(width, height) {
  await page.setViewportSize({ width, height });
  // The resize event comes some time after the new size: until the page has
  // laid the picture out for this size, the last size's layout is in place
  // (and a smaller one fits the new room as well).
  await page.waitForFunction(
    (size) =>
      document.documentElement.clientWidth === size[0] &&
      document.documentElement.clientHeight === size[1] &&
      document.getElementById('view').dataset.fittedTo === size.join('x'),
    [width, height],
    { timeout: 3000 },
  );
  return pageLayout();
}

test('the page is in Czech, with a title, the icon, and a line of key help in Czech and English', async () => {
  const head = await page.evaluate(() => ({
    lang: document.documentElement.lang,
    title: document.title,
    icon: document.querySelector('link[rel~="icon"]')?.href ?? null,
    help: document.getElementById('help').textContent.replace(/\s+/g, ' '),
    english: document.querySelector('#help [lang="en"]')?.textContent ?? '',
    button: document.getElementById('fullscreen').textContent,
  }));
  assert.equal(head.lang, 'cs');
  assert.match(head.title, /^Zirkovan/);
  for (const key of ['Enter', 'Esc', 'P']) assert.ok(head.help.includes(key), `the help names ${key}: ${head.help}`);
  assert.match(head.help, /šipky/);
  assert.match(head.english, /arrows/);
  assert.match(head.button, /Celá obrazovka/);
  assert.ok(head.icon, 'an icon is linked');
  const served = await page.evaluate(async (href) => {
    const response = await fetch(href);
    return { status: response.status, type: response.headers.get('content-type'), body: await response.text() };
  }, head.icon);
  if (existsSync(kIcon)) {
    assert.equal(served.status, 200);
    assert.equal(served.type, 'image/svg+xml');
    assert.equal(served.body, readFileSync(kIcon, 'utf8'), 'the project icon, as it is in the sources');
  } else {
    console.log(`no ${kIcon} in the sources yet: the page links ${head.icon}, not built (${served.status})`);
  }
});

test('the picture is the largest 4:3 the page has room for, the help right under it on one line', async () => {
  await page.keyboard.press('Space');
  await waitForPixels(page, titleShown, { stableMs: 150 });
  const cases = [
    // [viewport, the picture's box]: the landscape page of a small laptop,
    // and a phone held upright.
    [[1366, 657], 'height'],
    [[1366, 768], 'height'],
    [[412, 915], 'width'],
    // Room for twice 640 x 480 and a little more: the whole multiple.
    [[1300, 1000], 'whole'],
    [[800, 600], 'height'],
  ];
  for (const [[width, height], limit] of cases) {
    const l = await settle(width, height);
    const room = [width, height - l.bar[1]];
    const want = largest43(...room);
    assert.deepEqual(l.box.slice(2), want, `${width} x ${height}: room ${room}`);
    if (limit === 'height') assert.equal(want[1], room[1], 'the picture is as high as the room');
    if (limit === 'width') assert.equal(want[0], width, 'the picture is as wide as the page');
    if (limit === 'whole') assert.deepEqual(want, [1280, 960]);
    // On whole pixels, in the middle across, with the help right under it.
    assert.ok(Number.isInteger(l.box[0]) && Number.isInteger(l.box[1]), `placed at ${l.box}`);
    assert.ok(Math.abs(l.box[0] + l.box[2] / 2 - width / 2) <= 0.5);
    assert.equal(l.bar[0], l.box[1] + l.box[3]);
    assert.ok(l.bar[0] + l.bar[1] <= height, 'the help is on the page');
    if (width >= 1280) assert.ok(l.bar[1] <= 30, `one line of help: ${l.bar[1]} px`);
    // Crisp: enlarged to whole multiples of the picture without filtering,
    // at least as large as shown, and only then scaled down.
    assert.equal(l.stage[0] % l.picture[0], 0);
    assert.equal(l.stage[1] % l.picture[1], 0);
    assert.ok(l.stage[0] >= l.box[2] && l.stage[0] - l.box[2] < l.picture[0], `stage ${l.stage}`);
    assert.ok(l.stage[1] >= l.box[3] && l.stage[1] - l.box[3] < l.picture[1], `stage ${l.stage}`);
    const blocky = await page.evaluate(() => {
      const view = document.getElementById('view');
      const screen = document.getElementById('screen');
      const kx = view.width / screen.width;
      const ky = view.height / screen.height;
      const v = view.getContext('2d').getImageData(0, 0, view.width, Math.min(view.height, 64 * ky)).data;
      const s = screen.getContext('2d').getImageData(0, 0, screen.width, 64).data;
      let wrong = 0;
      for (let y = 0; y < Math.min(view.height, 64 * ky); y++) {
        for (let x = 0; x < view.width; x++) {
          const a = (y * view.width + x) * 4;
          const b = (Math.floor(y / ky) * screen.width + Math.floor(x / kx)) * 4;
          if (v[a] !== s[b] || v[a + 1] !== s[b + 1] || v[a + 2] !== s[b + 2]) wrong++;
        }
      }
      return wrong;
    });
    assert.equal(blocky, 0, 'every enlarged pixel is a whole block of one game pixel');
    await page.screenshot({ path: `${kBuild}/page-${width}x${height}.png` });
  }
});

test('the full screen button shows the page on the whole screen and back', async () => {
  await settle(1366, 657);
  await page.click('#fullscreen');
  await page.waitForFunction(() => document.fullscreenElement !== null, null, { timeout: 3000 });
  const focused = await page.evaluate(() => document.activeElement?.id ?? '');
  assert.notEqual(focused, 'fullscreen', 'the keys stay the game’s');
  await page.evaluate(() => document.exitFullscreen());
  await page.waitForFunction(() => document.fullscreenElement === null, null, { timeout: 3000 });
});

// ?scaling=integer: the largest whole multiple of the picture, each of its
// pixels a square of its own colour on the view; ?scaling=smooth: the 4:3
// size drawn at the size shown, filtered.
test('the page scales the picture as ?scaling says', async () => {
  for (const scaling of ['integer', 'smooth']) {
    await page.goto(`${server.url}?scaling=${scaling}`);
    await page.waitForFunction(() => document.getElementById('screen').width > 0, null, { timeout: 10000 });
    const l = await settle(1920, 1080);
    const [pw, ph] = l.picture;
    if (scaling === 'integer') {
      const n = Math.floor(Math.min(1920 / pw, (1080 - l.bar[1]) / ph));
      assert.deepEqual([l.box[2], l.box[3]], [pw * n, ph * n], `${scaling}: the whole multiple ${n}`);
      assert.deepEqual(l.stage, [pw * n, ph * n]);
      assert.equal(await viewUnlikeScreen(page), '', 'every view pixel is its source pixel');
    } else {
      assert.deepEqual(l.stage, [l.box[2], l.box[3]], 'smooth: drawn at the size shown');
      assert.ok(Math.abs(l.box[2] * 3 - l.box[3] * 4) <= 4, `smooth: 4:3, not ${l.box[2]} x ${l.box[3]}`);
    }
  }
  assert.deepEqual(errors, []);
});
