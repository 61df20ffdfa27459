// Reading the page's timing trace: [time in ms, screen generation, DAC
// register writes so far, video mode], one entry for every changed screen
// the program reached its halting point with.
const kGraphicsMode = 0x12;
const kRegistersPerLoad = 16;

// One fade is a row of screens each differing from the one before by one
// full palette load and nothing else, one timer tick apart. Returns the per-step times of every fade of at
// least minSteps steps: { steps, totalMs, stepMs }.
export function fades(trace, minSteps = 20) {
  const runs = [];
  let run = null;
  for (let i = 1; i < trace.length; i++) {
    const [t, generation, writes, mode] = trace[i];
    const [tBefore, generationBefore, writesBefore] = trace[i - 1];
    // Nothing else changed: every register written counts once.
    const oneLoad =
      mode === kGraphicsMode &&
      writes - writesBefore === kRegistersPerLoad &&
      generation - generationBefore === kRegistersPerLoad;
    if (run && oneLoad && t - tBefore < 50) {
      run.push(t);
      continue;
    }
    if (run && run.length > minSteps) runs.push(run);
    run = oneLoad ? [t] : null;
  }
  if (run && run.length > minSteps) runs.push(run);
  return runs.map((times) => {
    const totalMs = times[times.length - 1] - times[0];
    return { steps: times.length - 1, totalMs, stepMs: totalMs / (times.length - 1) };
  });
}

// The game's moves between trace entries from and to: screens that changed
// without a palette load, one per move. Returns the intervals in ms.
export function moveIntervals(trace, from, to) {
  const out = [];
  for (let i = Math.max(from, 1) + 1; i < Math.min(to, trace.length); i++) {
    const move = (k) => trace[k][3] === kGraphicsMode && trace[k][2] === trace[k - 1][2];
    if (move(i) && move(i - 1)) out.push(trace[i][0] - trace[i - 1][0]);
  }
  return out;
}
