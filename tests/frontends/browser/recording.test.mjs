// A run recorded in the page (?record) and offered as a download, then
// played again from a picked file and from a ?replay= address: the replay
// shows the recorded run's record screen, takes none of the player's keys,
// and stores nothing in the browser. A recording of 200,000 keys plays to
// the runner's picture; one that cannot be played is refused on the page,
// with a button that starts the game without it.
import { createServer } from 'node:http';
import assert from 'node:assert/strict';
import { test } from 'node:test';
import {
  blankPage,
  launchBrowser,
  loadRehearsedGarden,
  storedFiles,
  trace,
  waitForPixels,
  waitForQuiet,
  waitForStart,
} from './browser.mjs';
import { errors, page, server, servePageForTests, titleShown } from './fixture.mjs';
import { canvasPixels, differencesFrom, runnerScreen } from './runner.mjs';
import { canvasRegion, shown } from './screen.mjs';

// No service worker: the ?replay= address is answered by the test's route,
// which sees only the page's own requests.
servePageForTests({ runner: true, launch: { acceptDownloads: true, serviceWorkers: 'block' }, start: false });

const recordScreenShown = [[156, 101, shown(14)]];
// The panel with the best score in big digits.
const scorePanel = () => canvasRegion(page, 165, 110, 291, 125);

let recording = '';
let recordedPanel = '';

test('a recorded run is offered as a download, with its keys after their ticks', async () => {
  await page.goto(`${server.url}?trace&record`);
  await waitForStart(page);
  await page.keyboard.press('Space');
  await waitForPixels(page, titleShown, { stableMs: 150 });
  await page.keyboard.press('ArrowDown');
  await waitForPixels(page, [[200, 264, shown(10)]], { stableMs: 50 });
  await page.keyboard.press('Enter');
  await waitForPixels(page, recordScreenShown, { stableMs: 300 });
  recordedPanel = await scorePanel();

  const [download] = await Promise.all([
    page.waitForEvent('download'),
    page.getByRole('button', { name: /Download the recording/ }).click(),
  ]);
  assert.equal(download.suggestedFilename(), 'zirkovan.rec');
  const chunks = [];
  for await (const chunk of await download.createReadStream()) chunks.push(chunk);
  recording = Buffer.concat(chunks).toString();
  assert.match(recording, /^zirkovan-input 2\nstart \d+:\d\d:\d\d\.\d\d\n/);
  assert.match(recording, /^read \d+ missing$/m, 'the record screen found no record');
  const keys = recording.match(/^key \d+ \d+ \d+/gm) ?? [];
  assert.deepEqual(
    keys.map((line) => line.split(' ').slice(2).join(' ')),
    ['32 57', '0 80', '13 28'],
    recording,
  );
});

test('keys the page chooses (?keys-down=s&keys-enter=kp_5) are recorded as the game\'s keys', async () => {
  await page.goto(`${server.url}?trace&record&keys-down=s&keys-enter=kp_5,space`);
  await waitForStart(page);
  await page.keyboard.press('Space');
  await waitForPixels(page, titleShown, { stableMs: 150 });
  await page.keyboard.press('s');
  await waitForPixels(page, [[200, 264, shown(10)]], { stableMs: 50 });
  await page.keyboard.press('Numpad5');
  await waitForPixels(page, recordScreenShown, { stableMs: 300 });
  assert.equal(await scorePanel(), recordedPanel);
  const [download] = await Promise.all([
    page.waitForEvent('download'),
    page.getByRole('button', { name: /Download the recording/ }).click(),
  ]);
  const chunks = [];
  for await (const chunk of await download.createReadStream()) chunks.push(chunk);
  const chosen = Buffer.concat(chunks).toString();
  const keys = chosen.match(/^key \d+ \d+ \d+/gm) ?? [];
  // The splash's Space is the game key Enter here, as the page chose.
  assert.deepEqual(
    keys.map((line) => line.split(' ').slice(2).join(' ')),
    ['13 28', '0 80', '13 28'],
    chosen,
  );
});

for (const [name, open] of [
  [
    'picked from a file',
    async () => {
      await page.goto(`${server.url}?trace`);
      await waitForStart(page);
      await page.locator('input[type=file]').setInputFiles({
        name: 'zirkovan.rec',
        mimeType: 'text/plain',
        buffer: Buffer.from(recording),
      });
      await page.waitForURL(/replay=picked/);
    },
  ],
  [
    'from a ?replay= address',
    async () => {
      await page.route('**/run.rec', (route) => route.fulfill({ body: recording, contentType: 'text/plain' }));
      await page.goto(`${server.url}?trace&replay=run.rec`);
    },
  ],
]) {
  test(`a recording ${name} plays again to its record screen and takes no keys`, async () => {
    assert.ok(recording, 'the recording test ran first');
    await open();
    await waitForStart(page);
    // Keys of the player's own go nowhere: the replay types the recorded ones.
    await page.keyboard.press('ArrowUp');
    await waitForPixels(page, recordScreenShown, { stableMs: 300, timeout: 60000 });
    assert.equal(await scorePanel(), recordedPanel);
    await page.keyboard.press('Space');
    await page.waitForTimeout(1500);
    assert.equal(await scorePanel(), recordedPanel, 'still the record screen after a key');
    const files = await storedFiles(page);
    assert.ok(!files.some((key) => key.endsWith('ZIRKOVAN.REK')), JSON.stringify(files));
  });
}

test('a recording of 200,000 keys picked from a file plays to the runner’s picture', async () => {
  assert.ok(recording, 'the recording test ran first');
  // The recorded run, then a burst of Down keys on its record screen, most
  // of them dropped by the keyboard: about 3 MB.
  const last = Math.max(...[...recording.matchAll(/^key (\d+)/gm)].map((m) => Number(m[1])));
  const burst = `key ${last + 400} 0 80\n`.repeat(200000 - 3);
  const long = recording + burst;
  assert.equal((long.match(/^key /gm) ?? []).length, 200000);
  await page.goto(`${server.url}?trace`);
  await waitForStart(page);
  await page.locator('input[type=file]').setInputFiles({ name: 'long.rec', mimeType: 'text/plain', buffer: Buffer.from(long) });
  await page.waitForURL(/replay=picked/);
  await waitForStart(page);
  await waitForPixels(page, recordScreenShown, { stableMs: 100, timeout: 60000 });
  // Past the burst, back at the title.
  await matchesRunnerPast(page, last + 400, long);
});

// Once the page's machine is past the tick and its screen has stood still a
// while, the screen is the runner's for the recording at that time; returns
// the page's screen.
async function matchesRunnerPast(tab, tick, text) {
  await tab.waitForFunction(
    (tick) => {
      const t = window.Module.zkTrace;
      return t.length > 0 && t[t.length - 1][4] / 3276 > tick;
    },
    tick,
    { timeout: 60000 },
  );
  await waitForQuiet(tab, 1500);
  const shot = await canvasPixels(tab);
  const t = await trace(tab);
  const expected = await runnerScreen(null, [], `${Math.round(t[t.length - 1][4] / 1193.182) + 500}ms`, text);
  const diff = differencesFrom(shot, expected);
  assert.equal(diff.count, 0, diff.first.join('; '));
  return shot;
}

test('a game shared as a link replays in a fresh browser to the runner’s end picture', async () => {
  const sharer = await launchBrowser({ permissions: ['clipboard-read', 'clipboard-write'] });
  const viewer = await launchBrowser();
  try {
    // A game left to itself: Enter, and up into the fence.
    const { page: played, errors: playedErrors } = await blankPage(sharer.context);
    await loadRehearsedGarden(played, server.url, titleShown, '&record');
    await played.keyboard.press('Enter');
    const text = await played.evaluate(() => zkRecordedLines.join(''));
    const last = Math.max(...[...text.matchAll(/^key (\d+)/gm)].map((m) => Number(m[1])));
    const end = await matchesRunnerPast(played, last + 300, text);
    await played.getByRole('button', { name: 'Sdílet hru · Share this game' }).click();
    await played.waitForFunction(() => /on the clipboard/.test(document.getElementById('status').textContent));
    const address = await played.evaluate(() => navigator.clipboard.readText());
    assert.match(address, new RegExp(`^${server.url}#replay=[A-Za-z0-9_-]+$`));
    assert.ok(address.length <= 32 * 1024, `${address.length} characters`);
    console.log(`shared: ${text.length} bytes of recording in an address of ${address.length} characters`);
    assert.deepEqual(playedErrors, []);

    const { page: shown, errors: shownErrors } = await blankPage(viewer.context);
    await shown.goto(address.replace('#', '?trace#'));
    await waitForStart(shown);
    const replayed = await matchesRunnerPast(shown, last + 300, text);
    assert.ok(replayed.data.equals(end.data), 'the same end picture as the game shared');
    assert.deepEqual(shownErrors, []);
  } finally {
    await sharer.close();
    await viewer.close();
  }
});

// Addresses a replay may be given, served from another origin.
const kSilentMs = 12000;
const replays = createServer((request, response) => {
  const headers = { 'Access-Control-Allow-Origin': '*', 'Content-Type': 'text/plain' };
  if (request.url === '/silent') return; // never answers
  if (request.url === '/missing') return response.writeHead(404, headers).end();
  response.writeHead(200, headers);
  if (request.url === '/huge') {
    // 65 MB, told no length beforehand.
    const chunk = Buffer.alloc(1 << 20, '#');
    let left = 65;
    const more = () => {
      while (left > 0) {
        left--;
        if (!response.write(chunk)) return response.once('drain', more);
      }
      response.end();
    };
    return more();
  }
  response.end('zirkovan-input 1\nstart 12:00:00.00\nrecord none\nkey 5 13\n');
});

test('a recording that cannot be played is refused under the picture, and the game starts without it', async () => {
  await new Promise((done) => replays.listen(0, '127.0.0.1', done));
  const base = `http://127.0.0.1:${replays.address().port}`;
  try {
    const cases = [
      ['an address that does not answer', '/silent', 'adresa 10 s neodpověděla', 'the address did not answer for 10 s'],
      ['an address the server does not have', '/missing', 'server odpověděl 404', 'the server answered 404'],
      ['more than 64 MB', '/huge', 'záznam je větší než 64 MB', 'the recording is larger than 64 MB'],
      ['a damaged recording', '/bad', 'záznam je poškozený', 'line 4: expected "key TICK CHARACTER SCANCODE"'],
    ];
    for (const [name, path, czech, english] of cases) {
      await page.goto(`${server.url}?trace&replay=${encodeURIComponent(base + path)}`);
      await page.waitForFunction(() => window.Module?.zkExitCode === 2, null, { timeout: kSilentMs + 5000 });
      const said = await page.locator('#status').textContent();
      assert.ok(said.includes(czech) && said.includes(english), `${name}: ${said}`);
      const again = page.getByRole('button', { name: 'Hrát bez záznamu · Play without the recording' });
      await again.click();
      await page.waitForURL((url) => !url.search.includes('replay'));
      await waitForStart(page);
      await page.keyboard.press('Space');
      await waitForPixels(page, titleShown, { stableMs: 150 });
    }
  } finally {
    replays.closeAllConnections();
    await new Promise((done) => replays.close(done));
  }
});

test('no page errors', () => {
  assert.deepEqual(errors, []);
});
