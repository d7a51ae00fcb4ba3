// The data counter as a panel of the page, beside or below the machine and never over it: what the
// window's data counter shows, in the same words from the core (records/counter.h), with the
// same table semantics. The session's figures and the lifetime records are tables of one
// column whose cells read each as a caption and its value ("通算回転数 12,345"); the odds and
// the jackpot history are tables with column headers, a row a line; the slump graph is a
// picture with a name and a description of its highest, lowest and last balance. It is shown
// again at the end of each game while open.

const SVG = 'http://www.w3.org/2000/svg';

// The graph's colours and sizes, those of the simulator's slump graph.
const kGround = '#000000';
const kCaption = '#00ffff';
const kText = '#00c0c0';
const kEco = '#ffff80';
const kWidth = 560;
const kHeight = 270;
const kMargin = { left: 64, right: 20, top: 56, bottom: 46 };

function element(name, attributes = {}, text = null) {
  const e = document.createElement(name);
  for (const [k, v] of Object.entries(attributes)) e.setAttribute(k, v);
  if (text !== null) e.textContent = text;
  return e;
}

function svg(name, attributes = {}, text = null) {
  const e = document.createElementNS(SVG, name);
  for (const [k, v] of Object.entries(attributes)) e.setAttribute(k, String(v));
  if (text !== null) e.textContent = text;
  return e;
}

// Sets a node's text only when it differs: a screen reader hears of what changed.
function setText(node, text) {
  if (node.textContent !== text) node.textContent = text;
}

// A table with a caption and a header row; its body is filled by fillRows.
function table(id) {
  const t = element('table', { id });
  t.append(element('caption'), element('thead'), element('tbody'));
  t.tHead.append(element('tr'));
  return t;
}

function fillHeaders(t, caption, headers) {
  setText(t.caption, caption);
  const row = t.tHead.rows[0];
  while (row.cells.length > headers.length) row.lastChild.remove();
  while (row.cells.length < headers.length) row.append(element('th', { scope: 'col' }));
  headers.forEach((h, i) => setText(row.cells[i], h));
}

// Rows of cells; `fill(cell, value)` writes a cell. Rows already there are kept and rewritten
// only where they changed; a history row stays with its jackpot as newer ones come in on top.
function fillRows(t, rows, fill) {
  const body = t.tBodies[0];
  while (body.rows.length > rows.length) body.lastChild.remove();
  while (body.rows.length < rows.length) body.insertBefore(element('tr'), body.firstChild);
  rows.forEach((cells, r) => {
    const row = body.rows[r];
    while (row.cells.length < cells.length) row.append(element('td'));
    cells.forEach((value, c) => fill(row.cells[c], value));
  });
}

// An item of a list: its caption and its value, read as one ("通算回転数 12,345").
function fillItem(cell, item) {
  if (cell.firstChild === null) {
    const line = element('div', { class: 'item' });
    line.append(element('span', { class: 'caption' }), document.createTextNode(' '),
        element('span', { class: 'value' }));
    cell.append(line);
  }
  const line = cell.firstChild;
  setText(line.childNodes[0], item.caption);
  setText(line.childNodes[2], item.value);
}

// A list's one column is headed by its name, which names the table too (no caption above it
// to say it twice).
function fillList(t, list) {
  fillHeaders(t, list.caption, [list.caption]);
  t.setAttribute('aria-label', list.caption);
  t.caption.hidden = true;
  fillRows(t, list.items.map((item) => [item]), fillItem);
}

function fillTable(t, data) {
  fillHeaders(t, data.caption, data.headers);
  fillRows(t, data.rows, (cell, value) => setText(cell, value));
}

// Round steps of 1, 2 or 5 times a power of ten, as the simulator's axes have them.
function roundStep(span, parts) {
  const raw = span / Math.max(1, parts);
  if (!(raw > 1)) return 1;
  let magnitude = 10 ** Math.floor(Math.log10(raw));
  for (;;) {
    for (const m of [1, 2, 5]) if (m * magnitude >= raw) return m * magnitude;
    magnitude *= 10;
  }
}

function grouped(n) {
  // Adding 0 turns a -0 into 0.
  return (Math.round(n) + 0).toLocaleString('en-US').replace('-', '\u2212');
}

// The slump graph: the balance after each game from the origin, the break-even line, round
// ticks on both axes, in the simulator's graph's colours.
function drawGraph(picture, graph) {
  picture.replaceChildren(svg('rect', { width: kWidth, height: kHeight, fill: kGround }));
  picture.append(svg('text', { x: 20, y: 30, fill: kCaption, 'font-size': 18, 'font-weight': 'bold' },
      graph.title));
  const points = [[0, 0], ...graph.points];
  const left = kMargin.left;
  const right = kWidth - kMargin.right;
  const top = kMargin.top;
  const bottom = kHeight - kMargin.bottom;
  const games = Math.max(1, points[points.length - 1][0]);
  let lo = Math.min(0, ...points.map((p) => p[1]));
  let hi = Math.max(0, ...points.map((p) => p[1]));
  if (hi - lo < 10) {
    lo -= 5;
    hi += 5;
  }
  const pad = (hi - lo) * 0.05;
  lo -= pad;
  hi += pad;
  const x = (g) => left + (g / games) * (right - left);
  const y = (b) => bottom - ((b - lo) / (hi - lo)) * (bottom - top);
  const step = roundStep(hi - lo, 4);
  for (let v = Math.ceil(lo / step) * step; v <= hi; v += step) {
    picture.append(svg('line', { x1: left, x2: right, y1: y(v), y2: y(v), stroke: kText,
      'stroke-opacity': 0.16 }));
    picture.append(svg('text', { x: left - 8, y: y(v) + 4, fill: kText, 'font-size': 11,
      'text-anchor': 'end' }, grouped(v)));
  }
  const gameStep = roundStep(games, 5);
  for (let g = 0; g <= games; g += gameStep) {
    picture.append(svg('text', { x: x(g), y: bottom + 16, fill: kText, 'font-size': 11,
      'text-anchor': 'middle' }, grouped(g)));
  }
  picture.append(svg('line', { x1: left, x2: right, y1: y(0), y2: y(0), stroke: kCaption,
    'stroke-dasharray': '5 4', 'stroke-width': 1.5 }));
  picture.append(svg('polyline', { points: points.map((p) => `${x(p[0])},${y(p[1])}`).join(' '),
    fill: 'none', stroke: kEco, 'stroke-width': 2.5, 'stroke-linejoin': 'round' }));
  picture.append(svg('line', { x1: left, x2: left, y1: top, y2: bottom, stroke: kText }));
  picture.append(svg('line', { x1: left, x2: right, y1: bottom, y2: bottom, stroke: kText }));
  picture.append(svg('text', { x: (left + right) / 2, y: kHeight - 10, fill: kCaption,
    'font-size': 13, 'text-anchor': 'middle' }, graph.games));
}

// The page's own controls beside the machine and the data counter below it, in the page's
// plain type (the machine's fonts hold only the characters it shows). Put in by the script, so
// the page stays one file where it is made into one.
const kStyle = `
/* The records' own column: the bar (the data counter's button, continue, a note) and the
   panel. While the panel is closed the bar stands in the viewport's bottom left corner, beside
   or below the fitted machine, where the viewport leaves room for it (records.js says where).
   Where it leaves none, the bar is shown over the machine only where the machine draws black
   (above its feature captions), and there only once the machine plays or while the bar is
   focused or pointed at, so that the machine before Start is the window's picture. */
#records {
  position: fixed;
  left: 6px;
  bottom: 6px;
  max-width: calc(100% - 12px);
  z-index: 1;
}
#records[data-place='over'] {
  top: 2px;
  left: 2px;
  bottom: auto;
}
#records[data-place='over'] #records-bar {
  flex-direction: row;
  padding: 0;
}
#records[data-place='over'] #records-bar button {
  font-size: 12px;
  padding: 3px 6px;
}
#records[data-place='over']:not([data-started]):not(:focus-within):not(:hover) {
  opacity: 0;
}

/* Opened, the panel goes beside the machine where the viewport's width leaves it room (the
   machine then stands at the left and the column scrolls by itself), else below it, where
   the page scrolls to it. The machine keeps the size it is fitted to either way. */
html[data-counter='beside'] main {
  flex-direction: row;
  align-items: stretch;
  justify-content: flex-start;
}
html[data-counter='beside'] #stage {
  align-self: center;
}
html[data-counter='beside'] #records {
  position: static;
  flex: 1 1 0;
  min-width: 0;
  max-width: none;
  overflow: auto;
}
html[data-counter='below'] {
  overflow: auto;
}
html[data-counter='below'] main {
  height: auto;
  min-height: 100%;
  justify-content: flex-start;
}
html[data-counter='below'] #records {
  position: static;
  width: min(100%, 900px);
  max-width: none;
}

#records-bar {
  display: flex;
  flex-direction: column;
  gap: 0.5em;
  align-items: flex-start;
}
html[data-counter] #records-bar {
  flex-direction: row;
  flex-wrap: wrap;
  align-items: center;
  padding: 0.5em;
}

#records-bar button,
#counter button {
  font: inherit;
  font-size: 14px;
  line-height: 1;
  padding: 5px 10px;
  color: #e0e0e0;
  background: #303030;
  border: 1px solid #707070;
  border-radius: 3px;
}
#records-bar button:focus-visible,
#counter button:focus-visible {
  outline: 2px solid #ffff80;
  outline-offset: 1px;
}

#records-note {
  margin: 0;
  max-width: 24em;
  font-size: 0.9rem;
}
#records-note:empty {
  display: none;
}

#counter {
  box-sizing: border-box;
  padding: 0 0.5em 1em;
}

#counter[hidden] {
  display: none;
}

#counter h2 {
  font-size: 1.1rem;
  margin: 0.5em 0;
}

#counter .lists {
  display: flex;
  flex-wrap: wrap;
  gap: 0.75em;
  align-items: flex-start;
}
#counter .lists table {
  flex: 1 1 14em;
  width: auto;
}

#counter table {
  border-collapse: collapse;
  width: 100%;
  margin-bottom: 0.75em;
  font-size: 0.9rem;
}

#counter caption {
  text-align: left;
  font-weight: bold;
  padding: 0.2em 0;
}

#counter th,
#counter td {
  border: 1px solid #505050;
  padding: 0.15em 0.4em;
  text-align: right;
}

#counter td:first-child,
#counter .items th {
  text-align: left;
}

#counter .items .item {
  display: flex;
  justify-content: space-between;
  gap: 1em;
}

#counter-graph {
  display: block;
  width: 100%;
  height: auto;
  margin-bottom: 0.75em;
}

#counter .buttons {
  display: flex;
  flex-wrap: wrap;
  gap: 0.5em;
}
`;

function addStyle() {
  if (document.getElementById('counter-style')) return;
  const style = element('style', { id: 'counter-style' }, kStyle);
  document.head.append(style);
}

export class CounterPanel {
  // records: the module's Records; language: 0 Japanese, 1 English.
  constructor(records, language = 0) {
    addStyle();
    this.records = records;
    this.language = language;
    const e = element('section', { id: 'counter', lang: language === 1 ? 'en' : 'ja' });
    e.hidden = true;
    this.heading = element('h2', { id: 'counter-title' });
    e.setAttribute('aria-labelledby', 'counter-title');
    this.session = table('counter-session');
    this.lifetime = table('counter-lifetime');
    this.session.className = this.lifetime.className = 'items';
    this.odds = table('counter-odds');
    this.history = table('counter-history');
    this.picture = svg('svg', { id: 'counter-graph', role: 'img', viewBox: `0 0 ${kWidth} ${kHeight}`,
      'aria-describedby': 'counter-graph-description' });
    this.description = element('p', { id: 'counter-graph-description', class: 'visually-hidden' });
    const lists = element('div', { class: 'lists' });
    lists.append(this.session, this.lifetime);
    this.saveLog = element('button', { type: 'button' });
    this.saveHistory = element('button', { type: 'button' });
    this.saveLog.addEventListener('click', () => this.download('quindaro-games.csv',
        this.records.gameLogCsv()));
    this.saveHistory.addEventListener('click', () => this.download('quindaro-jackpots.csv',
        this.records.historyCsv()));
    const buttons = element('div', { class: 'buttons' });
    buttons.append(this.saveLog, this.saveHistory);
    e.append(this.heading, lists, this.picture, this.description, this.odds, this.history, buttons);
    this.element = e;
  }

  refresh() {
    if (this.element.hidden) return;
    const v = this.records.view(this.language);
    setText(this.heading, v.title);
    fillList(this.session, v.session);
    fillList(this.lifetime, v.lifetime);
    fillTable(this.odds, v.odds);
    fillTable(this.history, v.history);
    this.picture.setAttribute('aria-label', v.graphName);
    setText(this.description, v.graphDescription);
    if (this.drawnGames !== v.games) {
      drawGraph(this.picture, v.graph);
      this.drawnGames = v.games;
    }
    setText(this.saveLog, v.saveLog);
    setText(this.saveHistory, v.saveHistory);
  }

  download(name, text) {
    const link = element('a', { download: name });
    link.href = URL.createObjectURL(new Blob([text], { type: 'text/csv' }));
    document.body.append(link);
    link.click();
    link.remove();
    URL.revokeObjectURL(link.href);
  }
}
