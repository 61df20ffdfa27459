// CPU time of the browser page, over all of Chromium's processes, beside two
// references measured in the same run:
//   static   a page that does nothing at all (the floor);
//   raf      a page whose only work is an empty requestAnimationFrame loop;
//   menu     the game's page waiting for a key in its main menu;
//   game     a game: the caterpillar turns back and forth between two cells
//            (a two-cell caterpillar may), one arrow key per step.
// Each state gets a fresh headless Chromium (software compositing, 1366 x 768),
// is left alone for 12 s on its page, then measured for the span. The states
// are interleaved, in a rotating order, for every run; the figures are the
// median of the runs and their spread, and the differences the goals are
// about: the menu within 0.5 points of the static page, a game below the
// empty animation-frame loop.
//
// CPU is the scheduler's count of run time (/proc/PID/task/*/schedstat) of
// every process descended from the browser's, as a percentage of one core;
// utime+stime in clock ticks is shown beside it.
//
// Usage: node bench/web_cpu.mjs [page-dir] [runs] [seconds]
//   page-dir  the built page (build/web, from cmake --build --preset web)
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { execFileSync } from 'node:child_process';
import { findChromium } from '../tests/frontends/browser/browser.mjs';
import { servePage } from '../tests/frontends/browser/server.mjs';

const { chromium } = createRequire(new URL('../tests/frontends/browser/package.json', import.meta.url))('playwright-core');

const pageDir = resolve(process.argv[2] ?? 'build/web');
const runs = Number(process.argv[3] ?? 3);
const seconds = Number(process.argv[4] ?? 10);
const kSettleMs = 12000;
// The start time the page's tests rehearsed: the caterpillar starts heading
// up with room to turn back and forth where it stands.
const kStart = '12:08:07';
// One move of the caterpillar: 74 ticks of 3276 clocks.
const kMoveMs = ((74 * 3276) / 1193182) * 1000;
const kHz = Number(execFileSync('getconf', ['CLK_TCK']).toString());

if (!existsSync(join(pageDir, 'zirkovan.html'))) {
  console.error(`no page in ${pageDir}: cmake --preset web && cmake --build --preset web`);
  process.exit(2);
}

// The page's files and the two references, served from one folder.
const site = mkdtempSync(join(tmpdir(), 'zk-web-cpu-'));
for (const name of readdirSync(pageDir)) {
  if (/\.(html|js|wasm|svg|png|webmanifest|json)$/.test(name) && name !== 'compile_commands.json') {
    symlinkSync(join(pageDir, name), join(site, name));
  }
}
writeFileSync(
  join(site, 'bench-static.html'),
  '<!doctype html><html><body style="background:#000;color:#aaa">A page that does nothing.</body></html>\n',
);
writeFileSync(
  join(site, 'bench-raf.html'),
  '<!doctype html><html><body style="background:#000;color:#aaa">An empty animation-frame loop.' +
    '<script>function frame() { requestAnimationFrame(frame); } requestAnimationFrame(frame);</script>' +
    '</body></html>\n',
);

// ------------------------------------------------------------ process CPU
function readOr(path, fallback) {
  try {
    return readFileSync(path, 'utf8');
  } catch {
    return fallback;
  }
}

// A process and all its descendants (for the browser: zygotes, renderers,
// GPU and utility processes), from the parent links in /proc.
function processTree(rootPid) {
  const children = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    const stat = readOr(`/proc/${name}/stat`, '');
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    const parent = Number(fields[1]);
    if (!children.has(parent)) children.set(parent, []);
    children.get(parent).push(Number(name));
  }
  const all = [];
  const queue = [rootPid];
  while (queue.length) {
    const pid = queue.shift();
    all.push(pid);
    queue.push(...(children.get(pid) ?? []));
  }
  return all;
}

// Per process: scheduler nanoseconds over its threads, and utime+stime ticks.
// The browser is this process's child (Playwright starts it), so its
// processes are this one's descendants, less this one.
function sample() {
  const out = new Map();
  for (const pid of processTree(process.pid)) {
    if (pid === process.pid) continue;
    let ns = 0;
    let tasks = [];
    try {
      tasks = readdirSync(`/proc/${pid}/task`);
    } catch {
      continue;
    }
    for (const task of tasks) ns += Number(readOr(`/proc/${pid}/task/${task}/schedstat`, '0').split(' ')[0]);
    const stat = readOr(`/proc/${pid}/stat`, '');
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    out.set(pid, { ns, ticks: Number(fields[11]) + Number(fields[12]) });
  }
  return out;
}

async function measure() {
  const before = sample();
  const t0 = process.hrtime.bigint();
  await new Promise((done) => setTimeout(done, seconds * 1000));
  const after = sample();
  const wallNs = Number(process.hrtime.bigint() - t0);
  let ns = 0;
  let ticks = 0;
  for (const [pid, end] of after) {
    const start = before.get(pid) ?? { ns: 0, ticks: 0 };
    ns += end.ns - start.ns;
    ticks += end.ticks - start.ticks;
  }
  const gone = [...before.keys()].filter((pid) => !after.has(pid)).length;
  return {
    pct: (ns / wallNs) * 100,
    tickPct: (ticks / kHz / (wallNs / 1e9)) * 100,
    processes: after.size,
    gone,
  };
}

// ------------------------------------------------------------ the states
const digest = (page) =>
  page.evaluate(() => {
    const c = document.getElementById('screen');
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let h = 2166136261;
    for (let i = 0; i < d.length; i += 4) h = Math.imul(h ^ d[i] ^ (d[i + 1] << 8) ^ (d[i + 2] << 16), 16777619);
    return h >>> 0;
  });

const states = {
  static: { path: 'bench-static.html' },
  raf: { path: 'bench-raf.html' },
  menu: { path: `zirkovan.html?start=${kStart}` },
  game: {
    path: `zirkovan.html?start=${kStart}`,
    // Enter starts a game ("Start!" is chosen); Down first (the start heading
    // is up), then up and down in turn. Three keys go ahead so the buffer
    // never runs dry when a key comes late; the game takes one per step.
    async begin(page) {
      await page.keyboard.press('Enter');
      await page.waitForTimeout(350);
      for (const key of ['ArrowDown', 'ArrowUp', 'ArrowDown']) await page.keyboard.press(key);
      let up = true;
      const timer = setInterval(() => {
        page.keyboard.press(up ? 'ArrowUp' : 'ArrowDown').catch(() => {});
        up = !up;
      }, kMoveMs);
      await page.waitForTimeout(1200); // the garden fades in, the first step comes
      return timer;
    },
    // Still playing after the span? The caterpillar moves every step, so
    // three pictures 0.3 s apart cannot all be the same.
    async check(page, timer) {
      const shots = [];
      for (let i = 0; i < 3; i++) {
        shots.push(await digest(page));
        await page.waitForTimeout(300);
      }
      clearInterval(timer);
      return shots[0] !== shots[1] || shots[1] !== shots[2];
    },
  },
};

async function runState(url, name) {
  const state = states[name];
  const browser = await chromium.launch({
    executablePath: findChromium(),
    headless: true,
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
  });
  try {
    const context = await browser.newContext({ viewport: { width: 1366, height: 768 }, deviceScaleFactor: 1 });
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', (error) => errors.push(String(error)));
    const opened = Date.now();
    await page.goto(url + state.path);
    await page.waitForTimeout(Math.max(0, kSettleMs - (Date.now() - opened)));
    const extra = state.begin ? await state.begin(page) : null;
    const figure = await measure();
    figure.alive = state.check ? await state.check(page, extra) : true;
    if (errors.length) throw new Error(`${name}: the page failed: ${errors.join('; ')}`);
    return figure;
  } finally {
    await browser.close();
  }
}

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const spread = (xs) => `${Math.min(...xs).toFixed(2)}..${Math.max(...xs).toFixed(2)}`;

const server = await servePage(site);
const names = Object.keys(states);
const figures = Object.fromEntries(names.map((n) => [n, []]));
console.log(
  `Chromium ${execFileSync(findChromium(), ['--version'], { stdio: ['ignore', 'pipe', 'ignore'] }).toString().trim()}, headless, software compositing, ` +
    `1366 x 768; ${runs} runs of ${seconds} s per state after ${kSettleMs / 1000} s on the page; ` +
    `${execFileSync('nproc').toString().trim()} CPUs, load ${readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ')}`,
);
let failed = false;
try {
  for (let run = 0; run < runs; run++) {
    const order = names.map((_, i) => names[(i + run) % names.length]);
    for (const name of order) {
      const f = await runState(server.url, name);
      figures[name].push(f.pct);
      console.log(
        `run ${run + 1} ${name.padEnd(6)} ${f.pct.toFixed(2).padStart(6)} % of one core ` +
          `(ticks ${f.tickPct.toFixed(1)} %; ${f.processes} processes${f.gone ? `, ${f.gone} ended` : ''})` +
          (f.alive ? '' : '  NOT PLAYING after the span: the caterpillar died early, not a game\'s figure'),
      );
      if (!f.alive) failed = true;
    }
  }
} finally {
  await server.close();
  rmSync(site, { recursive: true, force: true });
}

console.log('\nstate    median %   spread (min..max)');
for (const name of names) {
  console.log(`${name.padEnd(8)} ${median(figures[name]).toFixed(2).padStart(7)}   ${spread(figures[name])}`);
}
const diff = (a, b) => figures[a].map((x, i) => x - figures[b][i]);
const menuOverStatic = diff('menu', 'static');
const gameOverRaf = diff('game', 'raf');
console.log(
  `menu - static: ${median(menuOverStatic).toFixed(2)} points (runs ${spread(menuOverStatic)}); ` +
    `goal within 0.5: ${median(menuOverStatic) <= 0.5 ? 'met' : 'MISSED'}`,
);
console.log(
  `game - raf:    ${median(gameOverRaf).toFixed(2)} points (runs ${spread(gameOverRaf)}); ` +
    `goal below 0: ${median(gameOverRaf) < 0 ? 'met' : 'MISSED'}`,
);
process.exit(failed ? 1 : 0);
