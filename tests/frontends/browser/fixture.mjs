// What every test file of the page starts from: the built page served on the
// loopback address and, for most, a Chromium open on it. Each file runs in a
// process of its own, so the state here is the file's.
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { after, before } from 'node:test';
import { blankPage, launchBrowser, openGame, waitForPixels } from './browser.mjs';
import { kRunner, runnerBuilt } from './runner.mjs';
import { canvasRegion, shown } from './screen.mjs';
import { servePage } from './server.mjs';

export const kBuild = process.env.ZK_WEB_DIR ?? fileURLToPath(new URL('../../../build/web', import.meta.url));

// The title screen at full brightness: its background pattern shows colour 2 exactly.
export const titleShown = [
  [0, 0, shown(2)],
  [2, 0, [0, 0, 0]],
];

// From the title screen, "Rekord" chosen: the record screen's panel with
// the best score in big digits (a digest), above its two lines of text.
export async function openRecordScreen(page) {
  await page.keyboard.press('ArrowDown');
  await waitForPixels(page, [[200, 264, shown(10)]], { stableMs: 50 });
  await page.keyboard.press('Enter');
  await waitForPixels(page, [[156, 101, shown(14)]], { stableMs: 100 });
  return canvasRegion(page, 165, 110, 291, 125);
}

// From the record screen back to the title screen, faded in again.
export async function backToTitle(page) {
  await page.keyboard.press('Space');
  await page.waitForFunction(() => {
    const p = document.getElementById('screen').getContext('2d').getImageData(0, 0, 1, 1).data;
    return p[1] !== 170;
  });
  await waitForPixels(page, titleShown, { stableMs: 150 });
}

// Set by the hooks servePageForTests adds, for the file's tests to read: the
// server, the browser, its page and the errors the page has thrown.
export let server;
export let browser;
export let page;
export let errors;
let servedFolder;

// Adds the file's hooks: before its tests, the page is served (under the
// site's folder `folder`) once it is built (and the headless runner too, with
// `runner`); unless `launch` is null, a Chromium is started with those
// options, `prepare` is given its context, and its page starts the game
// (openGame) or, with `start` false, is left blank. After the tests all of
// it is closed.
export function servePageForTests({ folder = '/', runner = false, launch = {}, prepare = null, start = true } = {}) {
  before(async () => {
    assert.ok(existsSync(`${kBuild}/zirkovan.html`), `no page built in ${kBuild} (scripts/web.sh builds it)`);
    if (runner) assert.ok(runnerBuilt(), `no headless runner at ${kRunner} (scripts/web.sh builds it)`);
    servedFolder = folder;
    server = await servePage(kBuild, 0, folder);
    if (launch === null) return;
    browser = await launchBrowser(launch);
    if (prepare) await prepare(browser.context);
    ({ page, errors } = start ? await openGame(browser.context, server.url) : await blankPage(browser.context));
  });
  after(async () => {
    await browser?.close();
    await server?.close();
  });
}

// The site back at the same address, after a test closed it (the file's
// hooks close this one).
export async function serveAgain() {
  server = await servePage(kBuild, server.port, servedFolder);
}
