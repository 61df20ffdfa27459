// A new version reaches a player who has the page kept offline, also from a
// plain server that sends Last-Modified and no Cache-Control (Python's
// http.server, which the README suggests): the browser's HTTP cache then
// counts its old copies as fresh, and the service worker must fetch past it.
// Two builds served in turn from one folder: the second shows at the next
// start after the page has said it is ready.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { copyFileSync, mkdirSync, mkdtempSync, readFileSync, rmSync, utimesSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, test } from 'node:test';
import { blankPage, launchBrowser, waitForStart } from './browser.mjs';
import { kBuild } from './fixture.mjs';

const kSource = fileURLToPath(new URL('../../../', import.meta.url));
const site = mkdtempSync(join(tmpdir(), 'zk-site-'));
const folder = join(site, 'zirkovan');
let python;
let browser;

after(async () => {
  await browser?.close();
  python?.kill();
  rmSync(site, { recursive: true, force: true });
});

// The files the build's service worker keeps, and its version.
function builtWorker() {
  const worker = readFileSync(join(kBuild, 'zirkovan-sw.js'), 'utf8');
  const files = [...worker.matchAll(/'([^']+)': '[0-9a-f]{64}'/g)].map((m) => m[1]);
  const fallback = /const kFiles = \[([^\]]*)\]/.exec(worker);
  return {
    files: files.length ? files : [...fallback[1].matchAll(/'([^']+)'/g)].map((m) => m[1]),
    version: /const kCache = 'zirkovan-(\d+\.\d+\.\d+)-/.exec(worker)[1],
  };
}

// Python's own file server on a free port of the loopback address.
function servePython(root) {
  python = spawn('python3', ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1', '--directory', root], {
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  return new Promise((resolve, reject) => {
    python.once('exit', (code) => reject(new Error(`http.server ended with ${code}`)));
    python.stdout.on('data', (data) => {
      const port = /port (\d+)/.exec(data.toString());
      if (port) resolve(`http://127.0.0.1:${port[1]}/zirkovan/`);
    });
  });
}

async function cacheNames(page) {
  return page.evaluate(() => caches.keys());
}

test('a second build served by http.server replaces the first at the next start', async () => {
  const { files, version } = builtWorker();
  mkdirSync(folder);
  // The first build, copied in a day ago: its Last-Modified lets a browser keep it for hours.
  const dayAgo = new Date(Date.now() - 24 * 3600 * 1000);
  for (const name of [...files, 'zirkovan-sw.js']) {
    copyFileSync(join(kBuild, name), join(folder, name));
    utimesSync(join(folder, name), dayAgo, dayAgo);
  }
  const url = await servePython(site);
  browser = await launchBrowser();
  const { page, errors } = await blankPage(browser.context);
  await page.goto(`${url}zirkovan.html?trace`);
  await waitForStart(page);
  await page.evaluate(() => navigator.serviceWorker.ready);
  const [first] = await cacheNames(page);
  assert.match(first ?? '', /^zirkovan-/, 'the first build is kept');

  // The second build copied over it: its page and script changed, its service
  // worker made for them as the build makes it.
  writeFileSync(
    join(folder, 'zirkovan.html'),
    readFileSync(join(folder, 'zirkovan.html'), 'utf8').replace('<head>', '<head>\n<meta name="zk-build" content="second">'),
  );
  writeFileSync(join(folder, 'zirkovan.js'), `${readFileSync(join(folder, 'zirkovan.js'), 'utf8')}\n// the second build\n`);
  execFileSync('cmake', [
    `-DTEMPLATE=${join(kSource, 'src/frontends/browser/zirkovan-sw.js.in')}`,
    `-DOUTPUT=${join(folder, 'zirkovan-sw.js')}`,
    `-DDIR=${folder}`,
    `-DVERSION=${version}`,
    `-DFILES=${files.join(';')}`,
    '-P',
    join(kSource, 'cmake/web_offline.cmake'),
  ]);
  const second = `zirkovan-${/const kCache = 'zirkovan-([^']+)'/.exec(readFileSync(join(folder, 'zirkovan-sw.js'), 'utf8'))[1]}`;
  assert.notEqual(second, first);

  // The next visit still starts the kept build, while the new one is fetched;
  // the page says when it is ready.
  await page.goto(`${url}zirkovan.html?trace`);
  await waitForStart(page);
  for (const until = Date.now() + 30000; (await cacheNames(page)).join() !== second; ) {
    assert.ok(Date.now() < until, `still ${await cacheNames(page)}, not ${second} alone`);
    await page.waitForTimeout(100);
  }
  const told = await page.evaluate(() => {
    const line = document.getElementById('update');
    return line && !line.hidden ? line.textContent : '';
  });
  const running = await page.evaluate(() => document.querySelector('meta[name="zk-build"]')?.content ?? 'first');

  // The start after that is the second build's, its files from the new cache.
  await page.goto(`${url}zirkovan.html?trace`);
  await waitForStart(page);
  const shows = await page.evaluate(() => document.querySelector('meta[name="zk-build"]')?.content ?? 'first');
  const kept = await page.evaluate(async (name) => {
    const script = await (await caches.open(name)).match('zirkovan.js');
    return script ? (await script.text()).endsWith('// the second build\n') : 'not kept';
  }, second);
  assert.equal(shows, 'second', 'the page started is the second build');
  assert.equal(kept, true, 'the cache of the second build holds its script');
  assert.equal(running, 'first', 'the visit that fetched it went on with the first');
  assert.match(told, /Nová verze.*new version/is, 'the page said a new version is ready');
  assert.deepEqual(errors, []);
});
