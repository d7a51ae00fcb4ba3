// Lists every character the machine can show, from the module itself: the captions of every
// label and button as the window starts (the symbol strip among them, so every reel symbol),
// and the digits and sign of the board's figures, which are decimal text. The fonts are subset
// to these, so a caption changed in the layout tables changes the fonts with it.
//
//   node characters.js quindaro.js characters.txt
'use strict';
const fs = require('fs');
const path = require('path');

const [modulePath, output] = process.argv.slice(2);
if (!modulePath || !output) {
  console.error('usage: node characters.js quindaro.js characters.txt');
  process.exit(2);
}
const createQuindaro = require(path.resolve(modulePath));
const wasmBinary = fs.readFileSync(modulePath.replace(/\.js$/, '.wasm'));

createQuindaro({ wasmBinary }).then((q) => {
  const m = new q.Machine(0, 0);
  const layout = q.layout();
  let all = '0123456789-';
  for (let id = 0; id < layout.labelCount; ++id) all += m.label(id).caption;
  for (let b = 0; b < layout.buttonCount; ++b) all += m.button(b).caption;
  all += layout.caption;
  m.delete();
  const characters = [...new Set([...all])].filter((c) => c.trim() !== '' || c === ' ').sort();
  fs.writeFileSync(output, characters.join('') + '\n');
});
