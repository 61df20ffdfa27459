// Games started and steered on a phone (Chromium's touch emulation at
// 412 x 915), checked against the headless runner given the same keys; a
// file of their own, so that they run beside the other touch tests.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { loadRehearsedGarden, kRehearsedStart, trace, waitForPixels, waitForQuiet } from './browser.mjs';
import { differences, runnerScreen } from './runner.mjs';
import { shown } from './screen.mjs';
import { titleShown } from './fixture.mjs';
import { servedToPhones, swipe, tapControl, tapPicture } from './phone.mjs';

const phones = servedToPhones();
const onPhone = phones.onPhone;

// Games started and steered by touch, each in the garden of the rehearsed
// start time, end on the screen the runner shows for the same keys: the
// first move takes the key given right after the start.
const games = [
  {
    name: 'a tap on the picture starts a game and P pauses it: the runner’s garden',
    start: tapPicture,
    then: (page) => tapControl(page, 'p'),
    key: 'P',
    // Paused at the first move, dimmed to 75 %.
    done: (page) => waitForPixels(page, [[32, 40, shown(7, 75)]], { stableMs: 300 }),
  },
  {
    name: 'a swipe to the right turns the caterpillar: its run ends as the runner’s with Right',
    start: tapPicture,
    then: (page) => swipe(page, 150, 20),
    key: 'Right',
  },
  {
    name: 'the Enter control starts a game and the pad’s left turns: the runner’s run with Left',
    start: (page) => tapControl(page, 'Enter'),
    then: (page) => tapControl(page, 'ArrowLeft'),
    key: 'Left',
  },
];

for (const game of games) {
  test(game.name, async () => {
    await onPhone(async (page) => {
      await loadRehearsedGarden(page, phones.url(), titleShown);
      const started = (await trace(page)).length;
      await game.start(page);
      await game.then(page);
      // Otherwise the game's end: the screen still for 1.5 s, waiting for a key.
      await (game.done ?? ((p) => waitForQuiet(p, 1500, started + 3, 40000)))(page);
      const expected = await runnerScreen(kRehearsedStart, ['12s:Enter', `12010ms:${game.key}`], '40s');
      const diff = await differences(page, expected);
      assert.equal(diff.count, 0, `pixels unlike the runner's: ${diff.first.join('; ')}`);
    });
  });
}
