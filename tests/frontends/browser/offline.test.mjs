// The page installed and offline: its manifest, and its service worker,
// which keeps the page, the script, the module and the icons in a cache named
// by the version, so that the page starts and plays without a network after
// one visit, from a folder of a site; and a new version replaces that cache.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { brotliDecompressSync, gunzipSync } from 'node:zlib';
import { waitForPixels, waitForStart } from './browser.mjs';
import { browser, kBuild, page, serveAgain, server, servePageForTests, titleShown } from './fixture.mjs';
import { shown } from './screen.mjs';

const kFolder = '/hry/zirkovan/';
const kKept = [
  'zirkovan.html',
  'zirkovan.js',
  'zirkovan.wasm',
  'manifest.webmanifest',
  'zirkovan.svg',
  'zirkovan-192.png',
  'zirkovan-512.png',
];

servePageForTests({ folder: kFolder, start: false });

// The caches the page's origin holds: name -> the paths kept in it.
function caches() {
  return page.evaluate(async () => {
    const out = {};
    for (const name of await window.caches.keys()) {
      const cache = await window.caches.open(name);
      out[name] = (await cache.keys()).map((request) => new URL(request.url).pathname).sort();
    }
    return out;
  });
}

async function reachMenu() {
  await waitForStart(page);
  await page.keyboard.press('Space');
  await waitForPixels(page, titleShown, { stableMs: 150, timeout: 30000 });
}

test('the manifest names the game, its icons at 192 and 512 px, full screen, black and green', async () => {
  await page.goto(`${server.url}zirkovan.html`);
  const href = await page.evaluate(() => document.querySelector('link[rel="manifest"]').href);
  assert.equal(href, `${server.url}manifest.webmanifest`, 'beside the page');
  const manifest = await (await fetch(href)).json();
  assert.equal(manifest.short_name, 'Zirkovan');
  assert.match(manifest.name, /^Zirkovan/);
  assert.ok(['fullscreen', 'standalone'].includes(manifest.display));
  assert.equal(manifest.background_color, '#000000');
  assert.equal(manifest.theme_color, '#00aa00', 'the green of the game’s lawn');
  assert.equal(manifest.start_url, 'zirkovan.html', 'relative: the page works from any folder');
  for (const size of [192, 512]) {
    const icon = manifest.icons.find((i) => i.sizes === `${size}x${size}`);
    assert.ok(icon, `an icon of ${size} px`);
    const response = await fetch(new URL(icon.src, href));
    assert.equal(response.status, 200);
    const png = Buffer.from(await response.arrayBuffer());
    assert.deepEqual([png.readUInt32BE(16), png.readUInt32BE(20)], [size, size], `${icon.src} is ${size} x ${size}`);
  }
});

test('after one visit the page starts and reaches the menu without a network, from its folder', async () => {
  await page.goto(`${server.url}zirkovan.html?trace`);
  await reachMenu();
  // Installed and active (the page loaded while it installed may stay
  // without it until the next load, which is the one that matters here).
  await page.evaluate(async () => {
    const worker = (await navigator.serviceWorker.ready).active;
    if (worker.state !== 'activated') {
      await new Promise((done) => worker.addEventListener('statechange', () => worker.state === 'activated' && done()));
    }
  });
  const kept = await caches();
  const names = Object.keys(kept);
  assert.equal(names.length, 1, `one cache: ${names}`);
  assert.match(names[0], /^zirkovan-\d+\.\d+\.\d+-[0-9a-f]{12}$/, 'named by the version and the build');
  assert.deepEqual(kept[names[0]], kKept.map((name) => kFolder + name).sort());
  console.log(`cache ${names[0]}: ${kept[names[0]].join(' ')}`);

  // No network: the browser offline and the site gone.
  await browser.context.setOffline(true);
  await server.close();
  const cases = [
    ['the page reloaded', () => page.reload()],
    ['the folder opened', () => page.goto(`${server.url}?trace`)],
  ];
  for (const [name, open] of cases) {
    const started = Date.now();
    await open();
    await reachMenu();
    console.log(`offline, ${name}: the menu after ${Date.now() - started} ms`);
  }
  assert.equal(await page.evaluate(() => navigator.onLine), false);
  // It plays: a game starts and pauses.
  await page.keyboard.press('Enter');
  await page.keyboard.press('p');
  await waitForPixels(page, [[32, 40, shown(7, 75)]], { stableMs: 300 });
  console.log('offline: a game started and paused');
  await page.keyboard.press('Escape');
});

test('a new version of the page replaces the cache of the one before', async () => {
  const before = Object.keys(await caches());
  assert.equal(before.length, 1, `one cache before: ${before}`);
  const origin = new URL(server.url).origin;
  await browser.context.setOffline(false);
  await serveAgain();
  // Caches belong to an origin: on another port the old one would simply not be seen.
  assert.equal(new URL(server.url).origin, origin, 'the new version is served where the old one was');
  server.rewrite('zirkovan-sw.js', (text) => text.replace(/const kCache = '([^']+)'/, "const kCache = '$1-next'"));
  await page.goto(`${server.url}zirkovan.html?trace`);
  await waitForStart(page);
  // The new version installs beside the page, takes over and clears the old.
  let kept = await caches();
  for (const until = Date.now() + 20000; Object.keys(kept).join() !== `${before[0]}-next` && Date.now() < until; ) {
    await page.waitForTimeout(100);
    kept = await caches();
  }
  assert.deepEqual(Object.keys(kept), [`${before[0]}-next`]);
  assert.equal(kept[`${before[0]}-next`].length, kKept.length);
  console.log(`new version: ${before[0]} replaced by ${Object.keys(kept)[0]}`);
});

test('beside each file a server may send compressed, its gzip and brotli forms, which are not kept offline', () => {
  for (const name of ['zirkovan.html', 'zirkovan.js', 'zirkovan.wasm', 'zirkovan-sw.js', 'manifest.webmanifest', 'zirkovan.svg']) {
    const plain = readFileSync(join(kBuild, name));
    const gz = readFileSync(join(kBuild, `${name}.gz`));
    const br = readFileSync(join(kBuild, `${name}.br`));
    assert.ok(gunzipSync(gz).equals(plain), `${name}.gz holds ${name}`);
    assert.ok(brotliDecompressSync(br).equals(plain), `${name}.br holds ${name}`);
    assert.ok(gz.length < plain.length && br.length < plain.length, `${name}: ${plain.length} bytes, ${gz.length} gzipped, ${br.length} brotli`);
  }
  assert.doesNotMatch(readFileSync(join(kBuild, 'zirkovan-sw.js'), 'utf8'), /\.(gz|br)'/);
});
