// Reading the page's timing trace: [time in ms, screen generation, DAC
// register writes so far, video mode], one entry for every changed screen
// the program reached its halting point with.
const kGraphicsMode = 0x12;
const kRegistersPerLoad = 16;

// One fade is a row of screens each differing from the one before by whole
// palette loads and nothing else, about a timer tick apart. Usually one load
// per screen; when the page was held up past a tick, two steps reach the
// halting point together and count as two. Returns every fade of at least
// minSteps steps: { steps, totalMs, stepMs }.
export function fades(trace, minSteps = 20) {
  const runs = [];
  let run = null;
  for (let i = 1; i < trace.length; i++) {
    const [t, generation, writes, mode] = trace[i];
    const [tBefore, generationBefore, writesBefore] = trace[i - 1];
    // Nothing else changed: every register written counts once.
    const written = writes - writesBefore;
    const loads =
      mode === kGraphicsMode && written > 0 && written % kRegistersPerLoad === 0 && generation - generationBefore === written
        ? written / kRegistersPerLoad
        : 0;
    if (run && loads > 0 && t - tBefore < 50) {
      run.times.push(t);
      run.steps += loads;
      continue;
    }
    if (run && run.steps >= minSteps) runs.push(run);
    run = loads > 0 ? { times: [t], steps: 0 } : null;
  }
  if (run && run.steps >= minSteps) runs.push(run);
  return runs.map(({ times, steps }) => {
    const totalMs = times[times.length - 1] - times[0];
    return { steps, totalMs, stepMs: totalMs / steps };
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
