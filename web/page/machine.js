// The machine in the module, as the page sees it: one object over the module's bindings
// (web/module.cpp). It holds no state of its own; every property is read from the core, the
// faces and alignments by the core's own names (Face.PopStyle, Align.Left).

// The desktop's button face, which the module hands out as -1.
export const kDesktopColour = -1;

export class Machine {
  // q: the instantiated module (createQuindaro's result). seed: a BigInt from 0 to 2^64 - 1,
  // or null for the program's own draws. language: what its narration speaks, 'ja' or 'en'.
  constructor(q, seed = null, language = 'ja') {
    this.q = q;
    this.Face = q.Face;
    this.Align = q.Align;
    // The window as it is designed: clientWidth, clientHeight and twipsPerPixel in twips and
    // pixels, pictureWidth and pictureHeight, caption, homePage, controlCount, labelCount,
    // buttonCount.
    this.layout = q.layout();
    this.language = language;
    if (seed === null) {
      this.m = new q.Machine(language);
    } else {
      this.m = new q.Machine(Number((seed >> 32n) & 0xffffffffn), Number(seed & 0xffffffffn),
                             language);
    }
    this.names = [];
    for (let id = 0; id < this.layout.controlCount; ++id) this.names.push(q.controlName(id));
  }

  destroy() {
    if (this.m) this.m.delete();
    this.m = null;
  }

  isLabel(id) { return id >= 0 && id < this.layout.labelCount; }
  // Every graphical control, bottom to top.
  stackingOrder() { return this.q.stackingOrder(); }
  // What a screen reader reads, in order: each item's labels, prefix and separator.
  readingItems() { return this.q.readingItems(); }
  // An item (its index in readingItems()) as a screen reader reads it now: as the screen
  // shows it, and in the narration's words, as it is to be said.
  readingText(item) { return this.m.readingText(item); }
  spokenText(item) { return this.m.spokenText(item); }
  // A caption (a button's) in the narration's words.
  spokenCaption(text) { return this.m.spokenCaption(text); }
  // What HP says where there is no home page to open.
  noHomePage() { return this.m.noHomePage(); }

  // A control's name on the window, as "Waku(1)" or "Kaku".
  name(id) { return this.names[id]; }

  // {caption, fore, back, opaque, visible, align, font: {face, centiPoints, bold, italic},
  // rect: {left, top, width, height}}, in twips and 0xRRGGBB.
  label(id) { return this.m.label(id); }
  circle(id) { return this.m.circle(id); }
  // {caption, back, enabled, font, rect}, in focus order: Start, End, HP.
  button(b) { return this.m.button(b); }
  // The session's records, kept by the core as the window keeps them (web/records.h).
  get records() { return this.m.records(); }

  // Play: Start at the clock's reading, and every tick due up to a reading.
  clickStart(now) { this.m.clickStart(now); }
  advanceTo(now) { this.m.advanceTo(now); }
  // The next phrase for a screen reader due at the clock's reading, or null.
  takePhrase(now) { return this.m.takePhrase(now); }
  // When to wake next (a tick's or a phrase's time), or null when nothing will come by itself.
  nextWake() { return this.m.nextWake(); }
  // End: every timer stops for good.
  halt() { this.m.halt(); }
  get now() { return this.m.now(); }
  get ticksDelivered() { return this.m.ticksDelivered(); }

  // The controls changed since the last call, and whether a button's state did.
  takeChanges() { return this.m.takeChanges(); }
  takeButtonsChanged() { return this.m.takeButtonsChanged(); }
}
