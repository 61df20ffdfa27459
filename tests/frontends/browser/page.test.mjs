// The page around the game: the picture as large as the page allows at 4:3,
// sharp; the language, title, icon, key help and full screen button; and a
// hidden tab, during which the game holds still.
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { after, before, test } from 'node:test';
import { launchBrowser, loadRehearsedGarden, openGame, trace, waitForPixels } from './browser.mjs';
import { shown } from './screen.mjs';
import { servePage } from './server.mjs';
import { moveIntervals } from './timing.mjs';

const kBuild = process.env.ZK_WEB_DIR ?? fileURLToPath(new URL('../../../build/web', import.meta.url));
const kIcon = fileURLToPath(new URL('../../../data/icons/zirkovan.svg', import.meta.url));
// One move of the caterpillar: 74 ticks of 3276 clocks.
const kMoveMs = ((74 * 3276) / 1193182) * 1000;

let server;
let browser;
let page;
let errors;

before(async () => {
  assert.ok(existsSync(`${kBuild}/zirkovan.html`), `no page built in ${kBuild} (scripts/web.sh builds it)`);
  server = await servePage(kBuild);
  browser = await launchBrowser();
  ({ page, errors } = await openGame(browser.context, server.url));
});

after(async () => {
  await browser?.close();
  await server?.close();
});

const titleShown = [
  [0, 0, shown(2)],
  [2, 0, [0, 0, 0]],
];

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
  await settle(1280, 1000);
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
      const differ = await page.evaluate((n) => {
        const view = document.getElementById('view');
        const screen = document.getElementById('screen');
        const shown = view.getContext('2d').getImageData(0, 0, view.width, view.height).data;
        const source = screen.getContext('2d').getImageData(0, 0, screen.width, screen.height).data;
        for (let y = 0; y < view.height; y++) {
          for (let x = 0; x < view.width; x++) {
            const a = (y * view.width + x) * 4;
            const b = (Math.floor(y / n) * screen.width + Math.floor(x / n)) * 4;
            for (let c = 0; c < 3; c++) if (shown[a + c] !== source[b + c]) return `(${x}, ${y})`;
          }
        }
        return '';
      }, n);
      assert.equal(differ, '', 'every view pixel is its source pixel');
    } else {
      assert.deepEqual(l.stage, [l.box[2], l.box[3]], 'smooth: drawn at the size shown');
      assert.ok(Math.abs(l.box[2] * 3 - l.box[3] * 4) <= 4, `smooth: 4:3, not ${l.box[2]} x ${l.box[3]}`);
    }
  }
  assert.deepEqual(errors, []);
});
