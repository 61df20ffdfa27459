// What the game's screen should look like, worked out from the colour table,
// the fill patterns and the DAC, and helpers to read the page's canvas.
import { createHash } from 'node:crypto';
import { decodePng } from './png.mjs';

// The game's 16 colours in 6-bit DAC units.
export const kPalette = [
  [0, 0, 0], [0, 0, 42], [0, 42, 0], [0, 42, 42], [42, 0, 0], [63, 28, 35], [42, 21, 0], [42, 42, 42],
  [21, 21, 21], [21, 21, 63], [21, 63, 21], [21, 63, 63], [63, 10, 10], [63, 21, 63], [63, 63, 21], [63, 63, 63],
];

const kPatterns = {
  1: [0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff],
  8: [0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81],
  9: [0xcc, 0x33, 0xcc, 0x33, 0xcc, 0x33, 0xcc, 0x33],
};

const widen = (v) => v * 4 + (v >> 4);

// The RGB a colour number shows at a brightness level of at most 100.
export function shown(colour, level = 100) {
  return kPalette[colour].map((v) => widen(Math.floor((v * level) / 100)));
}

// The RGB of pixel (x, y) of an area filled with pattern and colour.
export function filled(pattern, colour, level, x, y) {
  const set = (kPatterns[pattern][y & 7] >> (7 - (x & 7))) & 1;
  return set ? shown(colour, level) : [0, 0, 0];
}

export const same = (a, b) => a[0] === b[0] && a[1] === b[1] && a[2] === b[2];

// A screenshot of the picture as the page shows it (#view), read in the
// game's own pixel coordinates (those of #screen, the emulated screen).
// Every device pixel that one game pixel covers is returned, so a test can
// see that the scaling kept it sharp.
export async function captureScreen(page) {
  const { width, height } = await page
    .locator('#screen')
    .evaluate((c) => ({ width: c.width, height: c.height }));
  const shot = decodePng(await page.locator('#view').screenshot());
  const sx = shot.width / width;
  const sy = shot.height / height;
  return {
    width,
    height,
    scaleX: sx,
    scaleY: sy,
    // The device pixels of game pixel (x, y): all of them when the scale is whole.
    devicePixels(x, y) {
      const out = [];
      for (let dy = 0; dy < Math.max(1, Math.floor(sy)); dy++) {
        for (let dx = 0; dx < Math.max(1, Math.floor(sx)); dx++) {
          out.push(shot.pixel(Math.floor(x * sx) + dx, Math.floor(y * sy) + dy));
        }
      }
      return out;
    },
    at(x, y) {
      return shot.pixel(Math.floor(x * sx), Math.floor(y * sy));
    },
  };
}

// Compares a rectangle (both corners included) with what the expect(x, y)
// function says; returns a description of the first few wrong pixels.
export function mismatches(screen, x0, y0, x1, y1, expect) {
  const wrong = [];
  for (let y = y0; y <= y1; y++) {
    for (let x = x0; x <= x1; x++) {
      const want = expect(x, y);
      for (const got of screen.devicePixels(x, y)) {
        if (!same(got, want)) {
          if (wrong.length < 5) wrong.push(`(${x},${y}) is ${got} not ${want}`);
          else return wrong;
          break;
        }
      }
    }
  }
  return wrong;
}

// The garden's cells as the screen shows them at a brightness level: lawn,
// leaf, herb, poison, or other (the caterpillar, a text).
export function classifyCells(screen, level) {
  const herbBlue = shown(9, level);
  const white = shown(15, level);
  const green = shown(2, level);
  const cells = [];
  for (let c = 0; c < 14; c++) {
    cells.push([]);
    for (let r = 0; r < 10; r++) {
      const left = c * 40 + 40;
      const top = r * 40 + 50;
      let lawn = true;
      let onlyGreen = true;
      let blue = false;
      let whiteSeen = false;
      for (let y = top; y < top + 40; y++) {
        for (let x = left; x < left + 40; x++) {
          const p = screen.at(x, y);
          if (!same(p, filled(9, 2, level, x, y))) lawn = false;
          if (!same(p, green) && !same(p, [0, 0, 0])) onlyGreen = false;
          if (same(p, herbBlue)) blue = true;
          if (same(p, white)) whiteSeen = true;
        }
      }
      cells[c].push(lawn ? 'lawn' : blue ? 'herb' : whiteSeen ? 'poison' : onlyGreen ? 'leaf' : 'other');
    }
  }
  return cells;
}

// Canvas pixels of a rectangle, straight from the page, as a digest to
// compare two moments of the screen.
export async function canvasRegion(page, x, y, width, height) {
  const pixels = await page.evaluate(
    ([x, y, width, height]) => {
      const data = document.getElementById('screen').getContext('2d').getImageData(x, y, width, height).data;
      let text = '';
      for (let i = 0; i < data.length; i += 4) text += String.fromCharCode(data[i], data[i + 1], data[i + 2]);
      return btoa(text);
    },
    [x, y, width, height],
  );
  return createHash('sha256').update(pixels).digest('hex');
}

// The first pixel of the view (#view, the stage a whole multiple of the
// picture) unlike the screen's pixel it enlarges, or ''.
export function viewUnlikeScreen(page) {
  return page.evaluate(() => {
    const screen = document.getElementById('screen');
    const view = document.getElementById('view');
    const kx = view.width / screen.width;
    const ky = view.height / screen.height;
    if (kx % 1 !== 0 || ky % 1 !== 0) return `the stage ${view.width} x ${view.height} is no whole multiple`;
    const s = screen.getContext('2d').getImageData(0, 0, screen.width, screen.height).data;
    const v = view.getContext('2d').getImageData(0, 0, view.width, view.height).data;
    for (let y = 0; y < view.height; y++) {
      for (let x = 0; x < view.width; x++) {
        const i = (y * view.width + x) * 4;
        const j = (Math.floor(y / ky) * screen.width + Math.floor(x / kx)) * 4;
        if (v[i] !== s[j] || v[i + 1] !== s[j + 1] || v[i + 2] !== s[j + 2]) return `view pixel (${x}, ${y})`;
      }
    }
    return '';
  });
}
