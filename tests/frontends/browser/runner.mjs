// The headless runner, to say what the page should show: the same program on
// a virtual clock, given the same start time and keys.
import { execFile } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import { decodePng } from './png.mjs';

export const kRunner =
  process.env.ZK_HEADLESS ?? fileURLToPath(new URL('../../../build/default/zirkovan-headless', import.meta.url));

export function runnerBuilt() {
  return existsSync(kRunner);
}

// The screen at virtual time `at` (as the runner's TIME, e.g. "40s") of a run
// from the start time with the keys ["12s:Enter", ...], or of a recording of
// the page's (its text, which brings its start time), in a folder of its own
// (no record file): { width, height, pixel(x, y) }. options: more of the
// runner's own (["--language", "en"]).
export async function runnerScreen(start, keys, at, recording = null, options = []) {
  return (await runnerScreens(start, keys, [at], recording, options))[0];
}

// The screens at several times of one such run, the last time ending it.
export async function runnerScreens(start, keys, times, recording = null, options = []) {
  const dir = mkdtempSync(join(tmpdir(), 'zk-runner-'));
  try {
    const args = ['--dir', dir, '--limit', times[times.length - 1], ...options];
    times.forEach((at, i) => args.push('--shot', `${at}:${join(dir, `shot${i}.png`)}`));
    if (recording === null) {
      args.push('--start', start);
    } else {
      writeFileSync(join(dir, 'run.rec'), recording);
      args.push('--script', join(dir, 'run.rec'));
    }
    for (const key of keys) args.push('--key', key);
    // The run is cut off right after the last shot: status 124.
    await promisify(execFile)(kRunner, args).catch((error) => {
      if (error.code !== 124) throw error;
    });
    return times.map((_, i) => decodePng(readFileSync(join(dir, `shot${i}.png`))));
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// The page's emulated screen (#screen) as it is now: { width, height, data }
// with four bytes a pixel.
export async function canvasPixels(page) {
  const got = await page.evaluate(() => {
    const c = document.getElementById('screen');
    const data = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let text = '';
    for (let i = 0; i < data.length; i += 8192) text += String.fromCharCode(...data.subarray(i, i + 8192));
    return { width: c.width, height: c.height, data: btoa(text) };
  });
  got.data = Buffer.from(got.data, 'base64');
  return got;
}

// How many pixels of the page's emulated screen (#screen) differ from a
// runner's screen, with the first few of them described.
export async function differences(page, expected) {
  return differencesFrom(await canvasPixels(page), expected);
}

// The same for a screen canvasPixels took earlier.
export function differencesFrom(got, expected) {
  if (got.width !== expected.width || got.height !== expected.height) {
    return { count: Infinity, first: [`the page shows ${got.width} x ${got.height}, not ${expected.width} x ${expected.height}`] };
  }
  let count = 0;
  const first = [];
  for (let y = 0; y < got.height; y++) {
    for (let x = 0; x < got.width; x++) {
      const i = (y * got.width + x) * 4;
      const want = expected.pixel(x, y);
      if (got.data[i] !== want[0] || got.data[i + 1] !== want[1] || got.data[i + 2] !== want[2]) {
        if (first.length < 5) first.push(`(${x},${y}) is ${[...got.data.subarray(i, i + 3)]} not ${want}`);
        count++;
      }
    }
  }
  return { count, first };
}
