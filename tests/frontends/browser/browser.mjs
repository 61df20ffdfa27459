// Starting Chromium on the page, and waiting for what the game shows.
import { accessSync, constants, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { delimiter, join } from 'node:path';
import { chromium } from 'playwright-core';

// The installed Chromium: ZK_CHROMIUM, or the first browser found on PATH.
export function findChromium() {
  if (process.env.ZK_CHROMIUM) return process.env.ZK_CHROMIUM;
  for (const dir of (process.env.PATH ?? '').split(delimiter)) {
    for (const name of ['chromium', 'chromium-browser', 'google-chrome-stable', 'google-chrome']) {
      try {
        accessSync(join(dir, name), constants.X_OK);
        return join(dir, name);
      } catch {
        // not here
      }
    }
  }
  throw new Error('No Chromium found: install it (apt-get install chromium) or set ZK_CHROMIUM');
}

// A headless Chromium with a profile of its own that nothing outlives; the
// options go to the context (a phone's screen and touch, for instance).
export async function launchBrowser(options = {}) {
  const profile = mkdtempSync(join(tmpdir(), 'zk-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: findChromium(),
    headless: true,
    // Twice 640 x 480, and the line of key help under it.
    viewport: { width: 1280, height: 1000 },
    deviceScaleFactor: 1,
    ...options,
    args: [
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
    ],
  });
  return {
    context,
    async close() {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

// The context's tab, with the errors its pages throw collected.
export async function blankPage(context) {
  const page = context.pages()[0] ?? (await context.newPage());
  const errors = [];
  page.on('pageerror', (error) => errors.push(String(error)));
  return { page, errors };
}

// Opens the page and waits until the program runs; with the timing trace on
// and any further parameters (such as "&record").
export async function openGame(context, url, parameters = '') {
  const { page, errors } = await blankPage(context);
  await page.goto(`${url}?trace${parameters}`);
  await waitForStart(page);
  return { page, errors };
}

// A time of day for the page's machine to start at, rehearsed on the headless
// machine: in its garden a game left to itself goes Up five moves into the
// fence alive, also when the seeding comes up to ten system ticks (half a
// second) late, as it may in a busy page.
export const kRehearsedStart = '12:08:07';

// Loads the page afresh at that time of day and lets the splash play to its
// end untouched, so the random numbers are seeded alike every time; returns
// once the title screen shows the given pixels. parameters: more of the
// page's own ("&record").
export async function loadRehearsedGarden(page, url, titleShown, parameters = '') {
  await page.goto(`${url}?trace&start=${kRehearsedStart}${parameters}`);
  await waitForStart(page);
  await waitForPixels(page, titleShown, { stableMs: 150, timeout: 60000 });
}

export async function waitForStart(page) {
  await page.waitForFunction(() => document.getElementById('status')?.textContent === '' && window.Module?.zkTrace);
}

// Waits until every listed canvas pixel [x, y, [r, g, b]] shows its colour
// and has gone on showing it for stableMs (a fade passes every colour once).
export async function waitForPixels(page, checks, { stableMs = 0, timeout = 30000 } = {}) {
  await page.evaluate(() => {
    window.zkSince = null;
  });
  await page.waitForFunction(
    ({ checks, stableMs }) => {
      const canvas = document.getElementById('screen');
      const context = canvas.getContext('2d');
      const ok =
        canvas.height === 480 &&
        checks.every(([x, y, rgb]) => {
          const p = context.getImageData(x, y, 1, 1).data;
          return p[0] === rgb[0] && p[1] === rgb[1] && p[2] === rgb[2];
        });
      if (!ok) {
        window.zkSince = null;
        return false;
      }
      window.zkSince ??= performance.now();
      return performance.now() - window.zkSince >= stableMs;
    },
    { checks, stableMs },
    { polling: 30, timeout },
  );
}

// Waits until the screen has changed since the trace had afterLength
// entries, and then not for quietMs: the program waits for a key.
export async function waitForQuiet(page, quietMs, afterLength = 0, timeout = 30000) {
  await page.waitForFunction(
    ([quietMs, afterLength]) => {
      const trace = window.Module.zkTrace;
      if (trace.length <= afterLength) return false;
      return performance.now() - trace[trace.length - 1][0] >= quietMs;
    },
    [quietMs, afterLength],
    { polling: 50, timeout },
  );
}

export function trace(page) {
  return page.evaluate(() => window.Module.zkTrace.slice());
}

// The names of the files the page keeps in IndexedDB.
export function storedFiles(page) {
  return page.evaluate(
    () =>
      new Promise((resolve, reject) => {
        const open = indexedDB.open('/zirkovan');
        open.onerror = () => reject(open.error);
        open.onsuccess = () => {
          const db = open.result;
          const keys = db.transaction('FILE_DATA').objectStore('FILE_DATA').getAllKeys();
          keys.onsuccess = () => {
            db.close();
            resolve(keys.result);
          };
          keys.onerror = () => reject(keys.error);
        };
      }),
  );
}

// The record file as the page keeps it in IndexedDB: its bytes, or null.
export function storedRecord(page) {
  return page.evaluate(
    () =>
      new Promise((resolve) => {
        const open = indexedDB.open('/zirkovan');
        open.onerror = () => resolve(null);
        open.onsuccess = () => {
          const db = open.result;
          if (!db.objectStoreNames.contains('FILE_DATA')) {
            db.close();
            resolve(null);
            return;
          }
          const get = db.transaction('FILE_DATA').objectStore('FILE_DATA').get('/zirkovan/ZIRKOVAN.REK');
          get.onsuccess = () => {
            db.close();
            resolve(get.result ? Array.from(get.result.contents) : null);
          };
          get.onerror = () => {
            db.close();
            resolve(null);
          };
        };
      }),
  );
}
