// Every picture the page shows is one the program shows while it waits: a
// recorded game (fades, a pause, the poison's colour change, a death, a new
// record) replayed from a ?replay= address, the key of every picture put on
// the canvas (?trace-pictures) looked for among the headless runner's
// pictures at the halts of the same replay and at its end.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import { test } from 'node:test';
import { waitForStart } from './browser.mjs';
import { errors, page, server, servePageForTests } from './fixture.mjs';
import { kRunner } from './runner.mjs';

const kWholeGame = fileURLToPath(new URL('../../support/whole_game.rec', import.meta.url));

// No service worker: the ?replay= address is answered by the test's route.
servePageForTests({ runner: true, launch: { serviceWorkers: 'block' }, start: false });

async function haltPictureKeys() {
  const dir = mkdtempSync(join(tmpdir(), 'zk-halts-'));
  try {
    const keys = join(dir, 'keys');
    await promisify(execFile)(kRunner, ['--dir', dir, '--script', kWholeGame, '--halt-pictures', keys]);
    return new Set(readFileSync(keys, 'utf8').trim().split('\n'));
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

test('every picture the page shows of a replayed game is one shown at a halt', async () => {
  const halts = await haltPictureKeys();
  assert.ok(halts.size > 100, `${halts.size} pictures at halts`);
  await page.route('**/whole.rec', (route) =>
    route.fulfill({ body: readFileSync(kWholeGame, 'utf8'), contentType: 'text/plain' }),
  );
  await page.goto(`${server.url}?trace&trace-pictures&replay=whole.rec`);
  await waitForStart(page);
  await page.waitForFunction(() => window.Module.zkExitCode !== undefined, null, { timeout: 120000 });
  assert.equal(await page.evaluate(() => window.Module.zkExitCode), 0);
  const shown = (await page.evaluate(() => window.Module.zkShownKeys.slice())).map((key) =>
    key.toString(16).padStart(8, '0'),
  );
  const halfDrawn = shown.filter((key) => !halts.has(key));
  assert.ok(new Set(shown).size > 50, `${shown.length} pictures shown`);
  assert.equal(halfDrawn.length, 0, `${halfDrawn.length} of ${shown.length} pictures were never shown at a halt`);
});

test('no page errors', () => {
  assert.deepEqual(errors, []);
});
