// A run recorded in the page (?record) and offered as a download, then
// played again from a picked file and from a ?replay= address: the replay
// shows the recorded run's record screen, takes none of the player's keys,
// and stores nothing in the browser.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { storedFiles, waitForPixels, waitForStart } from './browser.mjs';
import { errors, page, server, servePageForTests, titleShown } from './fixture.mjs';
import { canvasRegion, shown } from './screen.mjs';

// No service worker: the ?replay= address is answered by the test's route,
// which sees only the page's own requests.
servePageForTests({ launch: { acceptDownloads: true, serviceWorkers: 'block' }, start: false });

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

test('no page errors', () => {
  assert.deepEqual(errors, []);
});
