// The machine in the module, as JavaScript sees it: one object over the module's C interface
// (web/module.cpp). It holds no state of its own; every property is read from the core.

// The window's fonts by the layout's faces: 0 the proportional Gothic, 1 the pop-style face,
// 2 the heavy Gothic (the module's numbering).
export const Face = Object.freeze({ Gothic: 0, Pop: 1, Heavy: 2 });
// Horizontal alignment of a label's text.
export const Align = Object.freeze({ Left: 0, Right: 1, Centre: 2 });

// The desktop's button face, which the module hands out as -1.
export const kDesktopColour = -1;

// Hands the module a short text through its input buffer.
function input(q, text) {
  q.stringToUTF8(text, q._qd_input(), q._qd_input_size());
}

// The narration's languages as the module numbers them; Japanese is the machine's own.
export const Language = Object.freeze({ Japanese: 0, English: 1 });

// The language a short code names ('ja', 'en'), or null.
export function languageNamed(q, code) {
  input(q, code);
  const language = q._qd_language_named();
  return language < 0 ? null : language;
}

// The narration's language for a browser that prefers `tags` (navigator.languages), in order.
export function languageFromTags(q, tags) {
  input(q, tags.filter((t) => /^[A-Za-z0-9-]*$/.test(t)).join(','));
  return q._qd_language_from_tags();
}

// The code a document's lang attribute takes for a language.
export function languageCode(q, language) {
  return q.UTF8ToString(q._qd_language_code(language));
}

export class Machine {
  // q: the instantiated module (createQuindaro's result). seed: a BigInt from 0 to 2^64 - 1,
  // or null for the program's own draws. language: what its narration speaks (Language).
  constructor(q, seed = null, language = Language.Japanese) {
    this.q = q;
    if (seed === null) {
      this.m = q._qd_create(0, 0, 0, language);
    } else {
      const high = Number((seed >> 32n) & 0xffffffffn);
      const low = Number(seed & 0xffffffffn);
      this.m = q._qd_create(1, high, low, language);
    }
  }

  destroy() {
    if (this.m) this.q._qd_destroy(this.m);
    this.m = 0;
  }

  // The window as it is designed: its client area and picture, in twips and pixels.
  get clientWidth() { return this.q._qd_client_width(); }
  get clientHeight() { return this.q._qd_client_height(); }
  get pictureWidth() { return this.q._qd_picture_width(); }
  get pictureHeight() { return this.q._qd_picture_height(); }
  get twipsPerPixel() { return this.q._qd_twips_per_pixel(); }
  get windowCaption() { return this.q.UTF8ToString(this.q._qd_window_caption()); }
  get homePage() { return this.q.UTF8ToString(this.q._qd_home_page()); }

  get controlCount() { return this.q._qd_control_count(); }
  isLabel(id) { return this.q._qd_is_label(id) === 1; }

  // Every graphical control, bottom to top.
  stackingOrder() {
    const order = [];
    const n = this.q._qd_stacking_count();
    for (let i = 0; i < n; ++i) order.push(this.q._qd_stacking(i));
    return order;
  }

  // The board's rows from the top: [caption label, value label].
  boardRows() {
    const rows = [];
    const n = this.q._qd_board_row_count();
    for (let i = 0; i < n; ++i) {
      rows.push([this.q._qd_board_caption_label(i), this.q._qd_board_value_label(i)]);
    }
    return rows;
  }

  // A control's name on the window, as "Waku(1)" or "Kaku".
  name(id) {
    const group = this.q.UTF8ToString(this.q._qd_group_name(id));
    const index = this.q._qd_group_index(id);
    return index < 0 ? group : `${group}(${index})`;
  }

  // The control with that name, or -1.
  idOf(name) {
    for (let id = 0; id < this.controlCount; ++id) {
      if (this.name(id) === name) return id;
    }
    return -1;
  }

  caption(id) {
    return this.q.UTF8ToString(this.q._qd_caption(this.m, id), this.q._qd_caption_size(this.m, id));
  }

  rect(id) {
    const q = this.q;
    return {
      left: q._qd_left(this.m, id),
      top: q._qd_top(this.m, id),
      width: q._qd_width(this.m, id),
      height: q._qd_height(this.m, id),
    };
  }

  label(id) {
    const q = this.q;
    const m = this.m;
    return {
      caption: this.caption(id),
      fore: q._qd_fore(m, id),
      back: q._qd_back(m, id),
      opaque: q._qd_opaque(m, id) === 1,
      visible: q._qd_visible(m, id) === 1,
      align: q._qd_align(m, id),
      font: {
        face: q._qd_face(m, id),
        centiPoints: q._qd_centi_points(m, id),
        bold: q._qd_bold(m, id) === 1,
        italic: q._qd_italic(m, id) === 1,
      },
      rect: this.rect(id),
    };
  }

  circle(id) { return { fill: this.q._qd_fill(this.m, id), rect: this.rect(id) }; }

  get buttonCount() { return this.q._qd_button_count(); }

  button(b) {
    const q = this.q;
    const m = this.m;
    return {
      caption: q.UTF8ToString(q._qd_button_caption(m, b)),
      back: q._qd_button_back(m, b),
      enabled: q._qd_button_enabled(m, b) === 1,
      font: { face: q._qd_button_face(m, b), centiPoints: q._qd_button_centi_points(m, b),
              bold: false, italic: false },
      rect: {
        left: q._qd_button_left(m, b),
        top: q._qd_button_top(m, b),
        width: q._qd_button_width(m, b),
        height: q._qd_button_height(m, b),
      },
    };
  }

  // Play: Start at the clock's reading, and every tick due up to a reading.
  clickStart(now) { this.q._qd_click_start(this.m, now); }
  advanceTo(now) { this.q._qd_advance_to(this.m, now); }
  // The next phrase for a screen reader due at the clock's reading, or null.
  takePhrase(now) {
    const size = this.q._qd_take_phrase(this.m, now);
    return size < 0 ? null : this.q.UTF8ToString(this.q._qd_phrase(this.m), size);
  }
  // The next deadline to wake for (a tick's or a phrase's), or null when nothing will come
  // by itself.
  nextDeadline() {
    const next = this.q._qd_next_deadline(this.m);
    return next < 0 ? null : next;
  }
  get now() { return this.q._qd_now(this.m); }
  get ticksDelivered() { return this.q._qd_ticks_delivered(this.m); }

  // The controls changed since the last call, and whether a button's state did.
  takeChanges() {
    const n = this.q._qd_take_changes(this.m);
    const changed = [];
    for (let i = 0; i < n; ++i) changed.push(this.q._qd_change(this.m, i));
    return changed;
  }
  takeButtonsChanged() { return this.q._qd_take_buttons_changed(this.m) === 1; }
}
