// CPU time of the browser page, over all of Chromium's processes, beside
// references measured in the same run:
//   static   a page that does nothing at all;
//   step     a canvas doing a step's work and nothing else: the rectangles a
//            step of the game puts on the screen (measured from the game
//            first, the same number, sizes and places), at the same pace,
//            put on a picture-sized canvas and scaled into a view of the
//            game's size on the page, in an animation frame, as the page does,
//            with the game's arrow keys pressed on it (their way through the
//            browser costs the same on any page);
//   menu     the game's page waiting for a key in its main menu;
//   game     a game: the caterpillar turns back and forth between two cells
//            (a two-cell caterpillar may), one arrow key per step;
//   replay   the same game played from a recording (?replay=), so that no
//            key comes through the browser: the game's own work, beside the
//            step without keys.
// Each state gets a fresh headless Chromium (software compositing, 1366 x 768)
// under Playwright, is left alone for 12 s on its page, then measured for the
// span. Then the static page and the menu again in a plain Chromium started
// on the page's address, no automation at all. The states are interleaved,
// in a rotating order, for every run; the figures are the median of the runs
// and their spread, and the comparisons the goals are about: the menu within
// 0.3 points of the static page, both ways; a game at most 1.2 times the step.
//
// CPU is the scheduler's count of run time (/proc/PID/task/*/schedstat) of
// every process descended from the browser's, as a percentage of one core;
// utime+stime in clock ticks is shown beside it.
//
// Usage: node bench/web_cpu.mjs [page-dir] [runs] [seconds] [other-page-dir]
//   page-dir        the built page (build/web, from cmake --build --preset web)
//   other-page-dir  another build of the page (the one before a change, say),
//                   whose menu and game are measured beside, as "... before"
import { spawn } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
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
const beforeDir = process.argv[5] ? resolve(process.argv[5]) : null;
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
function linkPage(from, to) {
  for (const name of readdirSync(from)) {
    if (/\.(html|js|wasm|svg|png|webmanifest|json)$/.test(name) && name !== 'compile_commands.json') {
      symlinkSync(join(from, name), join(to, name));
    }
  }
}
linkPage(pageDir, site);
if (beforeDir) {
  mkdirSync(join(site, 'before'));
  linkPage(beforeDir, join(site, 'before'));
}
writeFileSync(
  join(site, 'bench-static.html'),
  '<!doctype html><html><body style="background:#000;color:#aaa">A page that does nothing.</body></html>\n',
);

// A step's work alone. #screen is the picture (its size from the game), #view
// the stage shown at the game's size on the page; each step changes the
// rectangles the game's step changed, on a timer at the game's pace and put
// on the screen in the animation frame after it, as the game's page does.
writeFileSync(
  join(site, 'bench-step.html'),
  `<!doctype html><html><body style="margin:0;background:#000;overflow:hidden">
<canvas id="view" style="position:absolute"></canvas><canvas id="screen" hidden></canvas>
<script>
const work = JSON.parse(decodeURIComponent(location.hash.slice(1)));
const screen = document.getElementById('screen');
const view = document.getElementById('view');
[screen.width, screen.height] = work.picture;
[view.width, view.height] = work.stage;
Object.assign(view.style, { left: work.box[0] + 'px', top: work.box[1] + 'px', width: work.box[2] + 'px', height: work.box[3] + 'px' });
const screenContext = screen.getContext('2d', { alpha: false });
const viewContext = view.getContext('2d', { alpha: false });
viewContext.imageSmoothingEnabled = false;
const pictures = [0, 1].map((n) => {
  const image = new ImageData(work.picture[0], work.picture[1]);
  for (let i = 0; i < image.data.length; i += 4) image.data.set(n ? [0, 170, 0, 255] : [85, 255, 85, 255], i);
  return image;
});
const kx = work.stage[0] / work.picture[0];
const ky = work.stage[1] / work.picture[1];
let step = 0;
function paint() {
  const image = pictures[step++ % 2];
  for (const [x, y, w, h] of work.rects) {
    screenContext.putImageData(image, 0, 0, x, y, w, h);
    viewContext.drawImage(screen, x, y, w, h, x * kx, y * ky, w * kx, h * ky);
  }
}
setInterval(() => requestAnimationFrame(paint), work.stepMs);
</script></body></html>
`,
);

// The game as a recording: Enter at 11 s, then Down, Up and Down at once
// and Up and Down in turn, one a step (74 ticks), for a minute.
{
  const lines = ['zirkovan-input 1', `start ${kStart}.00`, 'record none', 'key 4000 13 28'];
  for (let i = 0; i < 3; i++) lines.push(`key 4128 0 ${i % 2 ? 72 : 80}`);
  for (let i = 1; i < 300; i++) lines.push(`key ${4128 + 74 * i} 0 ${i % 2 ? 72 : 80}`);
  writeFileSync(join(site, 'bench-game.rec'), `${lines.join('\n')}\n`);
}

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
    // Each thread by its process's and its own name, for where the time goes.
    const threads = new Map();
    const kind = (/--type=([a-z-]+)/.exec(readOr(`/proc/${pid}/cmdline`, '').replace(/\0/g, ' ')) ?? [0, 'browser'])[1];
    for (const task of tasks) {
      const taskNs = Number(readOr(`/proc/${pid}/task/${task}/schedstat`, '0').split(' ')[0]);
      ns += taskNs;
      threads.set(task, { name: `${kind}/${readOr(`/proc/${pid}/task/${task}/comm`, '?').trim()}`, ns: taskNs });
    }
    const stat = readOr(`/proc/${pid}/stat`, '');
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    out.set(pid, { ns, ticks: Number(fields[11]) + Number(fields[12]), threads });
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
  const byThread = new Map();
  for (const [pid, end] of after) {
    const start = before.get(pid) ?? { ns: 0, ticks: 0, threads: new Map() };
    ns += end.ns - start.ns;
    ticks += end.ticks - start.ticks;
    for (const [task, thread] of end.threads) {
      const was = start.threads.get(task)?.ns ?? 0;
      byThread.set(thread.name, (byThread.get(thread.name) ?? 0) + thread.ns - was);
    }
  }
  const threads = [...byThread.entries()]
    .sort((a, b) => b[1] - a[1])
    .slice(0, 5)
    .map(([name, threadNs]) => `${name} ${((threadNs / wallNs) * 100).toFixed(2)}`)
    .join(', ');
  const gone = [...before.keys()].filter((pid) => !after.has(pid)).length;
  return {
    pct: (ns / wallNs) * 100,
    tickPct: (ticks / kHz / (wallNs / 1e9)) * 100,
    processes: after.size,
    gone,
    threads,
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

// Enter starts a game ("Start!" is chosen); Down first (the start heading
// is up), then up and down in turn. Three keys go ahead so the buffer never
// runs dry when a key comes late; the game takes one per step.
async function playBackAndForth(page) {
  await page.keyboard.press('Enter');
  await page.waitForTimeout(350);
  for (const key of ['ArrowDown', 'ArrowUp', 'ArrowDown']) await page.keyboard.press(key);
  const timer = pressInTurn(page);
  await page.waitForTimeout(1200); // the garden fades in, the first step comes
  return timer;
}

// Up and Down in turn, one a step.
function pressInTurn(page) {
  let up = true;
  return setInterval(() => {
    page.keyboard.press(up ? 'ArrowUp' : 'ArrowDown').catch(() => {});
    up = !up;
  }, kMoveMs);
}

// The step's work as the game does it: the rectangles each step put on the
// screen (those of the step seen most often), the picture, the stage and the
// box the view takes on the page.
let stepWork = null;

const states = {
  static: { path: 'bench-static.html' },
  step: { path: () => `bench-step.html#${encodeURIComponent(JSON.stringify(stepWork))}` },
  'step+keys': {
    path: () => `bench-step.html#${encodeURIComponent(JSON.stringify(stepWork))}`,
    begin: (page) => pressInTurn(page),
    check: (page, timer) => clearInterval(timer) ?? true,
  },
  menu: { path: `zirkovan.html?start=${kStart}` },
  game: {
    path: `zirkovan.html?start=${kStart}`,
    begin: playBackAndForth,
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
  replay: {
    path: 'zirkovan.html?replay=bench-game.rec',
    begin: (page) => page.waitForTimeout(1200).then(() => 0),
  },
};
states.replay.check = states.game.check;

const kChromiumArgs = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync'];

async function launchForBench() {
  const browser = await chromium.launch({ executablePath: findChromium(), headless: true, args: kChromiumArgs });
  const context = await browser.newContext({ viewport: { width: 1366, height: 768 }, deviceScaleFactor: 1 });
  return { browser, page: await context.newPage() };
}

// Watches a game for a few seconds: every zkShow's rectangles, and the view.
async function measureStep(url) {
  const { browser, page } = await launchForBench();
  try {
    await page.goto(`${url}zirkovan.html?start=${kStart}`);
    await page.waitForFunction(() => document.getElementById('status')?.textContent === '');
    await page.keyboard.press('Space');
    await page.waitForTimeout(1500);
    const timer = await playBackAndForth(page);
    await page.evaluate(() => {
      window.zkSteps = [];
      const show = window.zkShow;
      window.zkShow = function (rgba, width, height, areas, count) {
        window.zkSteps.push(Array.from({ length: count }, (_, i) => Array.from(HEAP32.subarray((areas >> 2) + i * 4, (areas >> 2) + i * 4 + 4))));
        return show.apply(this, arguments);
      };
    });
    // Where the page's own thread spends a game's time, by function.
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('Profiler.enable');
    await cdp.send('Profiler.setSamplingInterval', { interval: 200 });
    await cdp.send('Profiler.start');
    await page.waitForTimeout(4000);
    const { profile } = await cdp.send('Profiler.stop');
    clearInterval(timer);
    const self = new Map();
    const hits = new Map(profile.nodes.map((n) => [n.id, 0]));
    for (const id of profile.samples) hits.set(id, hits.get(id) + 1);
    for (const n of profile.nodes) {
      const name = n.callFrame.functionName || `(${n.callFrame.url.split('/').pop() || 'anonymous'})`;
      self.set(name, (self.get(name) ?? 0) + hits.get(n.id));
    }
    const total = profile.samples.length;
    const ms = (profile.endTime - profile.startTime) / 1000;
    console.log(
      `the page's thread in 4 s of a game (${total} samples of 0.2 ms): ` +
        [...self.entries()]
          .filter(([name]) => name !== '(idle)')
          .sort((a, b) => b[1] - a[1])
          .slice(0, 12)
          .map(([name, n]) => `${name} ${((n / total) * ms).toFixed(1)} ms`)
          .join(', '),
    );
    return await page.evaluate(() => {
      const seen = new Map();
      for (const rects of window.zkSteps) {
        const key = JSON.stringify(rects);
        seen.set(key, (seen.get(key) ?? 0) + 1);
      }
      const [common] = [...seen.entries()].sort((a, b) => b[1] - a[1]);
      const view = document.getElementById('view');
      const screen = document.getElementById('screen');
      const box = view.getBoundingClientRect();
      return {
        rects: JSON.parse(common[0]),
        steps: window.zkSteps.length,
        picture: [screen.width, screen.height],
        stage: [view.width, view.height],
        box: [box.left, box.top, box.width, box.height],
      };
    });
  } finally {
    await browser.close();
  }
}

async function runState(url, name) {
  const state = states[name];
  const { browser, page } = await launchForBench();
  try {
    const errors = [];
    page.on('pageerror', (error) => errors.push(String(error)));
    const opened = Date.now();
    await page.goto(url + (typeof state.path === 'function' ? state.path() : state.path));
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

// The page in a plain Chromium, started on its address with nothing driving
// it (the options the tests give, a profile of its own), measured as above.
async function runPlain(url, name) {
  const profile = mkdtempSync(join(tmpdir(), 'zk-web-cpu-profile-'));
  const args = ['--headless', ...kChromiumArgs, `--user-data-dir=${profile}`, '--window-size=1366,768'];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const child = spawn(findChromium(), [...args, url + states[name].path], { stdio: 'ignore' });
  try {
    await new Promise((done) => setTimeout(done, kSettleMs));
    return await measure();
  } finally {
    child.kill();
    await new Promise((done) => (child.exitCode === null ? child.once('exit', done) : done()));
    // Its last writes may still be on their way: what stays goes at the end.
    try {
      rmSync(profile, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
    } catch {
      leftover.push(profile);
    }
  }
}

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const spread = (xs) => `${Math.min(...xs).toFixed(2)}..${Math.max(...xs).toFixed(2)}`;

if (beforeDir) {
  states['menu before'] = { ...states.menu, path: `before/${states.menu.path}` };
  states['game before'] = { ...states.game, path: `before/${states.game.path}` };
  states['replay before'] = { ...states.replay, path: 'before/zirkovan.html?replay=../bench-game.rec' };
}
const server = await servePage(site);
const names = Object.keys(states);
const plainNames = beforeDir ? ['static', 'menu', 'menu before'] : ['static', 'menu'];
const leftover = [];
const figures = Object.fromEntries([...names, ...plainNames.map((n) => `plain ${n}`)].map((n) => [n, []]));
console.log(
  `Chromium ${execFileSync(findChromium(), ['--version'], { stdio: ['ignore', 'pipe', 'ignore'] }).toString().trim()}, headless, software compositing, ` +
    `1366 x 768; ${runs} runs of ${seconds} s per state after ${kSettleMs / 1000} s on the page; ` +
    `${execFileSync('nproc').toString().trim()} CPUs, load ${readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ')}`,
);
let failed = false;
try {
  stepWork = await measureStep(server.url);
  const pixels = stepWork.rects.reduce((sum, r) => sum + r[2] * r[3], 0);
  console.log(
    `a game's step: ${stepWork.rects.length} rectangles, ${pixels} pixels (${JSON.stringify(stepWork.rects)}), ` +
      `${stepWork.steps} pictures in 4 s; picture ${stepWork.picture.join(' x ')}, stage ${stepWork.stage.join(' x ')}, ` +
      `shown at ${stepWork.box[2]} x ${stepWork.box[3]}`,
  );
  stepWork.stepMs = kMoveMs;
  for (let run = 0; run < runs; run++) {
    const order = names.map((_, i) => names[(i + run) % names.length]);
    for (const name of order) {
      const f = await runState(server.url, name);
      figures[name].push(f.pct);
      console.log(
        `run ${run + 1} ${name.padEnd(18)} ${f.pct.toFixed(2).padStart(6)} % of one core ` +
          `(ticks ${f.tickPct.toFixed(1)} %; ${f.processes} processes${f.gone ? `, ${f.gone} ended` : ''})` +
          (f.alive ? '' : '  NOT PLAYING after the span: the caterpillar died early, not a game\'s figure'),
      );
      if (/step|game|replay/.test(name)) console.log(`      by thread: ${f.threads}`);
      if (!f.alive) failed = true;
    }
    for (const name of run % 2 ? [...plainNames].reverse() : plainNames) {
      const f = await runPlain(server.url, name);
      figures[`plain ${name}`].push(f.pct);
      console.log(
        `run ${run + 1} ${`plain ${name}`.padEnd(18)} ${f.pct.toFixed(2).padStart(6)} % of one core ` +
          `(ticks ${f.tickPct.toFixed(1)} %; ${f.processes} processes${f.gone ? `, ${f.gone} ended` : ''})`,
      );
    }
  }
} finally {
  await server.close();
  rmSync(site, { recursive: true, force: true });
  for (const profile of leftover) rmSync(profile, { recursive: true, force: true, maxRetries: 20, retryDelay: 500 });
}

console.log('\nstate          median %   spread (min..max)');
for (const name of Object.keys(figures)) {
  console.log(`${name.padEnd(18)} ${median(figures[name]).toFixed(2).padStart(7)}   ${spread(figures[name])}`);
}
const diff = (a, b) => figures[a].map((x, i) => x - figures[b][i]);
const ratio = (a, b) => figures[a].map((x, i) => x / figures[b][i]);
const comparisons = [
  ['menu - static (Playwright)', diff('menu', 'static')],
  ['menu - static (plain)     ', diff('plain menu', 'plain static')],
];
if (beforeDir) {
  comparisons.push(['menu before - static (Playwright)', diff('menu before', 'static')]);
  comparisons.push(['menu before - static (plain)     ', diff('plain menu before', 'plain static')]);
}
for (const [label, over] of comparisons) {
  console.log(
    `${label}: ${median(over).toFixed(2)} points (runs ${spread(over)}); goal within 0.3: ${median(over) <= 0.3 ? 'met' : 'MISSED'}`,
  );
}
for (const [game, floors] of [
  ['game', ['step+keys', 'step']],
  ['replay', ['step']],
  ...(beforeDir ? [['game before', ['step+keys', 'step']], ['replay before', ['step']]] : []),
]) {
  for (const floor of floors) {
    const over = ratio(game, floor);
    console.log(
      `${game} / ${floor}: ${median(over).toFixed(2)}x (runs ${spread(over)}); ` +
        `goal at most 1.2x: ${median(over) <= 1.2 ? 'met' : 'MISSED'}`,
    );
  }
}
process.exit(failed ? 1 : 0);
