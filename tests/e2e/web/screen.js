// Reading the page's screen as a person would: the canvas's pixels, and the text screen's
// characters recognised by their shapes in Debian's Spleen 8x16 font, read from the font file
// itself rather than from the program.
'use strict';

const fs = require('fs');
const zlib = require('zlib');
const {waitFor} = require('./browser');

const fontFile = '/usr/share/consolefonts/spleen-8x16.psfu.gz';
const width = 640, height = 480, columns = 80, rows = 25, cellWidth = 8, cellHeight = 16;
const textTop = (height - rows * cellHeight) / 2;

// Each glyph's 16 rows as a string of '#' and '.', to the printable ASCII character it is the
// shape of. The font is PSF1: a 4-byte header, the glyphs, then each glyph's Unicode characters
// (16-bit, ended by 0xFFFF; sequences after 0xFFFE are skipped).
function loadShapes() {
  const d = zlib.gunzipSync(fs.readFileSync(fontFile));
  if (d[0] !== 0x36 || d[1] !== 0x04 || d[3] !== cellHeight)
    throw new Error(`${fontFile}: not an 8x16 PSF1 font`);
  const count = (d[2] & 1) ? 512 : 256, headerSize = 4;
  const shapes = new Map([['.'.repeat(cellWidth * cellHeight), ' ']]);
  let at = headerSize + count * cellHeight;
  for (let g = 0; g < count; ++g) {
    let shape = '';
    for (let y = 0; y < cellHeight; ++y) {
      const bits = d[headerSize + g * cellHeight + y];
      for (let x = 0; x < cellWidth; ++x) shape += (bits & (0x80 >> x)) ? '#' : '.';
    }
    let inSequence = false;
    for (let entry = d.readUInt16LE(at); entry !== 0xffff; at += 2, entry = d.readUInt16LE(at)) {
      if (entry === 0xfffe) inSequence = true;
      if (!inSequence && entry > 0x20 && entry <= 0x7e && !shapes.has(shape))
        shapes.set(shape, String.fromCharCode(entry));
    }
    at += 2;
  }
  return shapes;
}
const shapes = loadShapes();

// The canvas as {data, at(x, y) -> 0xRRGGBB, words}, with the words the page gives screen readers
// for the screen at the same moment.
async function grab(page) {
  const {data, words} = await page.evaluate(() => {
    const c = document.getElementById('screen');
    return {
      data: Array.from(c.getContext('2d').getImageData(0, 0, c.width, c.height).data),
      words: Array.from(document.getElementById('screen-text').children, (line) => line.textContent)
                 .join('\n')
    };
  });
  const at = (x, y) => {
    const i = (y * width + x) * 4;
    return (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
  };
  return {data, at, words};
}

// The character in each cell, '?' where no glyph of the font has the cell's shape.
function readText(picture) {
  const lines = [];
  for (let row = 0; row < rows; ++row) {
    let line = '';
    for (let column = 0; column < columns; ++column) {
      const x0 = column * cellWidth, y0 = textTop + row * cellHeight;
      const background = picture.at(x0, y0);
      const readAs = (ink) => {
        let shape = '';
        for (let y = 0; y < cellHeight; ++y) {
          for (let x = 0; x < cellWidth; ++x) {
            shape += (ink(picture.at(x0 + x, y0 + y)) ? '#' : '.');
          }
        }
        return shapes.get(shape);
      };
      // The top left pixel is background in most glyphs; try it the other way round too.
      line += readAs((c) => c !== background) ?? readAs((c) => c === background) ?? '?';
    }
    lines.push(line.trimEnd());
  }
  return lines.join('\n');
}

function differingPixels(a, b) {
  let n = 0;
  for (let i = 0; i < a.data.length; i += 4) {
    if (a.data[i] !== b.data[i] || a.data[i + 1] !== b.data[i + 1] ||
        a.data[i + 2] !== b.data[i + 2])
      ++n;
  }
  return n;
}

// Answers the text screen's prompt from the keyboard, each answer once its question shows: the
// minutes, then "n" to both questions; resolves once the prompt to begin shows.
async function answerThePrompt(page, minutes = '1') {
  const text = async () => readText(await grab(page));
  await page.keyboard.type(minutes);
  await page.keyboard.press('Enter');
  await waitFor(
      'the first question', async () => (await text()).includes('Enable flashing clock ticks?'));
  await page.keyboard.type('n');
  await waitFor('the second question', async () => (await text()).includes('Enable time warning?'));
  await page.keyboard.type('n');
  await waitFor('the prompt to begin', async () => (await text()).includes('PRESS A KEY TO BEGIN'));
}

module.exports = {
  grab,
  readText,
  differingPixels,
  answerThePrompt,
  width,
  height
};
