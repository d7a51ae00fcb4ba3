// What the page shows: the window's controls as elements, placed, sized, coloured and set in
// type exactly as the core's form has them (whose start values are the layout tables), and
// changed as the form changes. Labels are text, so they stay sharp at any zoom and screen
// readers read them; the Earth comes at the resolution the screen needs; the circles are
// drawn by the browser at any size.
//
// The elements are placed in twips converted to CSS pixels (15 twips to a pixel, as the
// window's logical pixels), stacked in the window's painting order, and put in the document
// in a reading order, so a screen reader meets them as it meets the window's labels.
import { kDesktopColour } from './machine.js';

// The families the page's fonts are declared under (style.css), by face (the module's Face);
// the proportional Gothic has a bold of its own, as in the window, where a synthesised one
// would barely show.
function family(font, Face) {
  switch (font.face) {
    case Face.PopStyle: return "'Quindaro Pop'";
    case Face.HeavyGothic: return "'Quindaro Heavy'";
    default: return font.bold ? "'Quindaro Gothic Bold'" : "'Quindaro Gothic'";
  }
}

// The heavy Gothic is a black face by design; bold cannot make it heavier.
function weight(font, Face) {
  if (font.face === Face.HeavyGothic) return '900';
  return font.bold ? '700' : '400';
}

// Points at 96 dots per inch, rounded to whole pixels as the window sizes its fonts, so the
// glyphs sit on the same grid.
function pixelSize(font) {
  return Math.max(1, Math.round(font.centiPoints / 75));
}

function cssColour(value) {
  if (value === kDesktopColour) return 'ButtonFace';
  return '#' + value.toString(16).padStart(6, '0');
}

// Darker by a factor of 1.5 in value, as the window darkens a button's back for its bevel.
function darker(value) {
  const channel = (shift) => Math.round((((value >> shift) & 0xff) * 100) / 150);
  return (channel(16) << 16) | (channel(8) << 8) | channel(0);
}

// A button that is done (Start once the machine plays) says so and takes no press, but keeps
// the focus: a disabled element would drop it to the page, where a screen reader then reads
// the whole machine, and a second press of the space bar could reach End.
function setEnabled(button, on) {
  if (on) {
    button.removeAttribute('aria-disabled');
  } else {
    button.setAttribute('aria-disabled', 'true');
  }
}

function enabled(button) {
  return button.getAttribute('aria-disabled') !== 'true';
}

function applyFont(style, font, Face) {
  style.fontFamily = family(font, Face);
  style.fontWeight = weight(font, Face);
  style.fontStyle = font.italic ? 'italic' : 'normal';
  style.fontSize = `${pixelSize(font)}px`;
}

// A circle's box: the largest square centred in its rectangle.
function circleBox(r) {
  const d = Math.min(r.width, r.height);
  return { left: r.left + (r.width - d) / 2, top: r.top + (r.height - d) / 2, width: d, height: d };
}

function placeKey(r) {
  return `${r.left},${r.top},${r.width},${r.height}`;
}

export class View {
  // machine: a Machine; root: the element that becomes the client area; buttons: callbacks
  // for the three buttons in focus order (Start, End, HP); calm: a Calm (calm.js) that holds
  // what changes by itself in colour or in being shown, or null to show every change as it
  // comes.
  constructor(machine, root, picture, onButton, calm = null) {
    this.machine = machine;
    this.root = root;
    this.calm = calm;
    const layout = machine.layout;
    this.px = (twips) => twips / layout.twipsPerPixel;
    this.elements = new Map();
    this.placed = new Map(); // id -> the rectangle it is shown at (placeKey)
    this.readable = new Map();
    this.buttons = [];

    root.style.width = `${this.px(layout.clientWidth)}px`;
    root.style.height = `${this.px(layout.clientHeight)}px`;
    picture.style.width = `${layout.pictureWidth}px`;
    picture.style.height = `${layout.pictureHeight}px`;

    const order = machine.stackingOrder();
    const layer = new Map(order.map((id, i) => [id, i + 1]));
    // Each item a screen reader reads, in reading order: an element of its own, unseen, that
    // says in the narration's words what its labels show (kana and ASCII digits for 総回転数 １,
    // which a voice would spell out or skip); the labels themselves are hidden from it.
    this.items = [];
    this.itemOf = new Map();
    for (const item of this.readingItems(order)) {
      if (item.index >= 0) {
        item.element = document.createElement('div');
        item.element.className = 'item visually-hidden';
        item.element.lang = machine.language;
        item.element.dataset.reads = item.members.map((id) => machine.name(id)).join(' ');
        root.appendChild(item.element);
        this.items.push(item);
      }
      for (const id of item.members) {
        this.itemOf.set(id, item);
        const element = document.createElement('div');
        element.dataset.control = machine.name(id);
        element.dataset.id = String(id);
        element.style.zIndex = String(layer.get(id));
        this.elements.set(id, element);
        if (machine.isLabel(id)) {
          element.className = 'label';
          this.styleLabel(element, machine.label(id), true);
        } else {
          element.className = 'circle';
          element.setAttribute('aria-hidden', 'true');
          this.styleCircle(element, machine.circle(id));
        }
        root.appendChild(element);
      }
    }
    for (const item of this.items) this.readItem(item);

    // The buttons lie above every graphical control, as the window's native buttons do.
    const top = String(order.length + 1);
    for (let b = 0; b < layout.buttonCount; ++b) {
      const face = machine.button(b);
      const button = document.createElement('button');
      button.type = 'button';
      button.className = 'button';
      button.textContent = face.caption;
      // Named in the narration's words; it shows its own caption.
      button.lang = machine.language;
      button.setAttribute('aria-label', machine.spokenCaption(face.caption));
      button.dataset.button = face.caption;
      this.place(button.style, face.rect);
      applyFont(button.style, face.font, machine.Face);
      button.style.zIndex = top;
      button.style.backgroundColor = cssColour(face.back);
      button.style.setProperty('--bevel', cssColour(darker(face.back)));
      setEnabled(button, face.enabled);
      button.addEventListener('click', () => { if (enabled(button)) onButton(b); });
      this.buttons.push(button);
      root.appendChild(button);
    }
  }

  // What a reader meets, in order: the core's reading items (the window reads its labels in
  // the same ones), each with its index there; then the circles, unread, in stacking order.
  readingItems(stacking) {
    const items = this.machine.readingItems().map((item, index) => ({ ...item, index }));
    const listed = new Set(items.flatMap((item) => item.members));
    for (const id of stacking) {
      if (!listed.has(id)) items.push({ members: [id], index: -1 });
    }
    return items;
  }

  // An item reads as the core says it, while any of its labels can be read. It stands where
  // its first label does (unseen, a pixel in size): a screen reader that reads a page line by
  // line groups what lies side by side, and would read every item as one line were they all
  // at one place.
  readItem(item) {
    const m = this.machine;
    // Only a change is written: every write would tell a screen reader the item changed.
    const text = m.spokenText(item.index);
    if (item.element.textContent !== text) item.element.textContent = text;
    const r = m.label(item.members[0]).rect;
    const left = `${this.px(r.left)}px`;
    const top = `${this.px(r.top)}px`;
    if (item.element.style.left !== left) item.element.style.left = left;
    if (item.element.style.top !== top) item.element.style.top = top;
    if (item.members.some((id) => this.readableLabel(m.label(id)))) {
      item.element.removeAttribute('aria-hidden');
    } else {
      item.element.setAttribute('aria-hidden', 'true');
    }
  }

  place(style, rect) {
    style.left = `${this.px(rect.left)}px`;
    style.top = `${this.px(rect.top)}px`;
    style.width = `${this.px(rect.width)}px`;
    style.height = `${this.px(rect.height)}px`;
  }

  // Whether a label is read out: read (shown, or the blinking kakuhen caption), with a caption,
  // and inside the client area (the parked group words and the curtain beyond the right edge
  // are not), as in the window.
  readableLabel(label) {
    const r = label.rect;
    const px = (t) => Math.round(this.px(t));
    return label.read && label.caption !== '' &&
        px(r.left + r.width) > 0 && px(r.left) < px(this.machine.layout.clientWidth) &&
        px(r.top + r.height) > 0 && px(r.top) < px(this.machine.layout.clientHeight);
  }

  styleLabel(element, label, first) {
    const style = element.style;
    if (first) {
      const { Align } = this.machine;
      style.justifyContent = label.align === Align.Left ? 'flex-start'
          : label.align === Align.Right ? 'flex-end' : 'center';
      applyFont(style, label.font, this.machine.Face);
    }
    this.place(style, label.rect);
    this.placed.set(Number(element.dataset.id), placeKey(label.rect));
    // One line as tall as the label: its baseline then sits where the window puts it, the
    // line's glyph box centred in the label.
    style.lineHeight = `${this.px(label.rect.height)}px`;
    style.color = cssColour(label.fore);
    style.backgroundColor = label.opaque ? cssColour(label.back) : 'transparent';
    // A label hidden but still read (the kakuhen caption between its blinks) stays in the page,
    // unseen, so a screen reader keeps it.
    style.display = label.read ? '' : 'none';
    style.opacity = label.visible ? '' : '0';
    if (element.textContent !== label.caption) element.textContent = label.caption;
    // Read through its item's element, in words.
    if (first) element.setAttribute('aria-hidden', 'true');
  }

  styleCircle(element, circle) {
    this.place(element.style, circleBox(circle.rect));
    this.placed.set(Number(element.dataset.id), placeKey(circle.rect));
    element.style.backgroundColor = cssColour(circle.fill);
  }

  // Whether a control changed only in colour or in being shown: its caption and place are
  // the ones it shows.
  changedInLookOnly(id) {
    const m = this.machine;
    if (!m.isLabel(id)) return this.placed.get(id) === placeKey(m.circle(id).rect);
    const label = m.label(id);
    return this.elements.get(id).textContent === label.caption &&
        this.placed.get(id) === placeKey(label.rect);
  }

  // Shows what the machine changed since the last call (what the calm holds, later).
  update() {
    const changes = this.machine.takeChanges();
    this.show(this.calm ? changes.filter((id) => !(this.changedInLookOnly(id) &&
                                                   this.calm.hold(id))) : changes);
    this.updateButtons();
  }

  // Shows the controls as the machine has them now.
  show(ids) {
    const m = this.machine;
    const items = new Set();
    for (const id of ids) {
      const element = this.elements.get(id);
      if (m.isLabel(id)) {
        this.styleLabel(element, m.label(id), false);
        const item = this.itemOf.get(id);
        if (item.element) items.add(item);
      } else {
        this.styleCircle(element, m.circle(id));
      }
    }
    for (const item of items) this.readItem(item);
  }

  updateButtons() {
    const m = this.machine;
    if (m.takeButtonsChanged()) {
      for (let b = 0; b < this.buttons.length; ++b) {
        const button = this.buttons[b];
        setEnabled(button, m.button(b).enabled);
      }
    }
  }
}
