// The page in English: ?language=en, or the language button's choice kept
// for the next start; a whole game on a phone in English, as the runner
// shows it, and the page's own words in English alone.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { launchBrowser, loadRehearsedGarden, openGame, trace, waitForQuiet } from './browser.mjs';
import { differences, runnerScreen } from './runner.mjs';
import { titleShown } from './fixture.mjs';
import { servedToPhones, swipe, tapPicture } from './phone.mjs';

const phones = servedToPhones();

// The words under the picture and on the buttons, and the page's language.
function pageWords(page) {
  return page.evaluate(() => ({
    lang: document.documentElement.lang,
    bar: document.getElementById('bar').innerText,
    language: document.getElementById('language').innerText,
  }));
}

test('a whole game on a phone in English: the runner’s English screens, the page’s words in English', async () => {
  await phones.onPhone(async (page) => {
    await loadRehearsedGarden(page, phones.url(), titleShown, '&language=en');
    const words = await pageWords(page);
    assert.equal(words.lang, 'en');
    assert.match(words.bar, /swipe or .* steer · tap or Enter choose/);
    assert.doesNotMatch(words.bar, /směr|volba|Celá|záznam/);
    assert.equal(words.language, 'Česky', 'the button names the other language');
    const menu = await runnerScreen('12:08:07', [], '9s', null, ['--language', 'en']);
    assert.equal((await differences(page, menu)).count, 0, 'the English menu');

    const started = (await trace(page)).length;
    await tapPicture(page);
    await swipe(page, 150, 20);
    await waitForQuiet(page, 1500, started + 3, 40000);
    const end = await runnerScreen('12:08:07', ['12s:Enter', '12010ms:Right'], '40s', null, ['--language', 'en']);
    const diff = await differences(page, end);
    assert.equal(diff.count, 0, `pixels unlike the runner's: ${diff.first.join('; ')}`);
  });
});

test('the language button keeps the other language for the next start; ?language wins over it', async () => {
  const browser = await launchBrowser();
  try {
    const { page, errors } = await openGame(browser.context, phones.url());
    assert.equal((await pageWords(page)).lang, 'cs');
    assert.equal((await pageWords(page)).language, 'English');
    await page.click('#language');
    assert.equal(await page.evaluate(() => localStorage.getItem('zirkovan-language')), 'en');
    assert.match(await page.locator('#language-next').innerText(), /English from the next start/);
    // The game in play is not touched: still Czech until the page starts again.
    assert.equal(await page.evaluate(() => Module.zkLanguage), 'cs');

    await page.goto(`${phones.url()}?trace`);
    await page.waitForFunction(() => document.getElementById('status')?.textContent === '');
    let words = await pageWords(page);
    assert.equal(words.lang, 'en');
    assert.match(words.bar, /Full screen/);
    assert.doesNotMatch(words.bar, /Celá obrazovka/);

    await page.goto(`${phones.url()}?trace&language=cs`);
    await page.waitForFunction(() => document.getElementById('status')?.textContent === '');
    words = await pageWords(page);
    assert.equal(words.lang, 'cs');
    assert.match(words.bar, /Celá obrazovka · Full screen/);
    assert.deepEqual(errors, []);
  } finally {
    await browser.close();
  }
});
