// One record for every copy of the page: two tabs of one browser (or a tab
// and the installed app) share the record in the browser's storage. Each
// read of the record reads the storage afresh, so a tab opened before
// another stored a better score shows that score; a stored record changed
// by anything but the page reads as no record.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { waitForPixels, waitForStart } from './browser.mjs';
import { backToTitle, browser, openRecordScreen, page, server, servePageForTests, titleShown } from './fixture.mjs';

servePageForTests({ start: false });

const pages = {};

// The tab in front, where it paints; shown again, it holds until a click.
async function front(tab) {
  await tab.bringToFront();
  await tab.mouse.click(1, 1);
  return tab;
}

async function toTitle(tab) {
  await waitForStart(tab);
  await tab.keyboard.press('Space');
  await waitForPixels(tab, titleShown, { stableMs: 150 });
}

// Writes the record entry into the page's storage as a copy of the page
// would (or something else would, with the shape changed): contents as
// bytes (or a string), the file's mode, the time it was written (NaN: none).
function store(tab, { contents, mode = 0o100644, time = Date.now() }) {
  return tab.evaluate(
    ({ contents, mode, time }) =>
      new Promise((resolve, reject) => {
        const open = indexedDB.open('/zirkovan', 21);
        open.onupgradeneeded = () => open.result.createObjectStore('FILE_DATA').createIndex('timestamp', 'timestamp');
        open.onerror = () => reject(open.error);
        open.onsuccess = () => {
          const db = open.result;
          const transaction = db.transaction('FILE_DATA', 'readwrite');
          const bytes = typeof contents === 'string' ? contents : new Uint8Array(contents);
          transaction.objectStore('FILE_DATA').put({ timestamp: new Date(time), mode, contents: bytes }, '/zirkovan/ZIRKOVAN.REK');
          transaction.oncomplete = () => {
            db.close();
            resolve();
          };
          transaction.onerror = () => reject(transaction.error);
        };
      }),
    { contents, mode, time },
  );
}

test('a record stored by another copy of the page is the one an open tab shows', async () => {
  const a = page;
  const b = await browser.context.newPage();
  pages.b = { page: b, errors: [] };
  b.on('pageerror', (error) => pages.b.errors.push(String(error)));
  for (const tab of [a, b]) await tab.goto(`${server.url}?trace`);
  await toTitle(await front(a));
  await toTitle(await front(b));
  pages.zero = await openRecordScreen(b);
  await backToTitle(b);

  // Tab A's game of 500 points saved (as the page writes it), while tab B is open.
  await store(a, { contents: [500 & 0xff, 500 >> 8] });
  const shownInB = await openRecordScreen(b);
  await backToTitle(b);
  await front(a);
  await a.reload();
  await toTitle(a);
  const shownInA = await openRecordScreen(a);
  await backToTitle(a);
  assert.notEqual(shownInA, pages.zero, 'a page opened afterwards shows the record 500');
  assert.equal(shownInB, shownInA, 'the tab open all along shows it as well');
});

test('a stored record changed by anything but the page reads as no record', async () => {
  assert.ok(pages.zero, 'the first test ran');
  const b = await front(pages.b.page);
  const cases = [
    ['the score as text', { contents: '500' }],
    ['longer than a sector', { contents: new Array(600).fill(1) }],
    ['a folder', { contents: [244, 1], mode: 0o40755 }],
    ['no mode', { contents: [244, 1], mode: 'file' }],
    ['a time that is none', { contents: [244, 1], time: NaN }],
  ];
  for (const [name, entry] of cases) {
    await store(page, entry);
    assert.equal(await openRecordScreen(b), pages.zero, `${name}: the record screen shows 0`);
    await backToTitle(b);
  }
  assert.deepEqual(pages.b.errors, []);
});
