// A phone for the page's tests (Chromium's touch emulation at 412 x 915),
// fingers on its picture and controls, and the page served to it.
import assert from 'node:assert/strict';
import { launchBrowser, openGame } from './browser.mjs';
import { server, servePageForTests } from './fixture.mjs';

export const kPhone = { viewport: { width: 412, height: 915 }, hasTouch: true, isMobile: true, deviceScaleFactor: 1 };

// The page served for a test file's tests; onPhone runs a test's body on a
// phone of its own (fresh storage: no record file).
export function servedToPhones() {
  servePageForTests({ runner: true, launch: null });
  return {
    url: () => server.url,
    async onPhone(body, { options = {}, parameters = '' } = {}) {
      const browser = await launchBrowser({ ...kPhone, ...options });
      try {
        const { page, errors } = await openGame(browser.context, server.url, parameters);
        await body(page);
        assert.deepEqual(errors, []);
      } finally {
        await browser.close();
      }
    },
  };
}

function center(box) {
  return [box.x + box.width / 2, box.y + box.height / 2];
}

export async function tapPicture(page) {
  const box = await page.locator('#view').boundingBox();
  await page.touchscreen.tap(...center(box));
}

// A finger drawn across the picture from its middle, dx and dy CSS px, in
// a few moves, as a real swipe comes.
export async function swipe(page, dx, dy) {
  const [x, y] = center(await page.locator('#view').boundingBox());
  const cdp = await page.context().newCDPSession(page);
  const at = (f) => [{ x: x + dx * f, y: y + dy * f }];
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: at(0) });
  for (const f of [0.25, 0.5, 0.75, 1]) {
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: at(f) });
  }
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  await cdp.detach();
}

export const tapControl = (page, key) => page.locator(`#touch button[data-key="${key}"]`).tap();
