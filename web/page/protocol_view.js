// The protocol as the page holds and shows it: the bytes of the lines in the
// blocks the module wrote them in, an index of where each line starts, and a
// view that puts only the lines in sight into the page. Scrolling maps the
// scroll position onto the line number, so that a protocol taller than a
// browser lets an element be still scrolls from its first line to its last.
'use strict';

const LatinText = new TextDecoder('windows-1252');

class ProtocolLines {
  constructor() {
    this.blocks = [];       // {bytes: Uint8Array, starts: Uint32Array, first: line number of its first line}
    this.count = 0;
    this.tail = null;       // bytes of a line not yet ended
  }

  // Takes the next bytes of the protocol (LF lines).
  add(bytes) {
    if (this.tail) {
      const joined = new Uint8Array(this.tail.length + bytes.length);
      joined.set(this.tail);
      joined.set(bytes, this.tail.length);
      bytes = joined;
      this.tail = null;
    }
    let last = bytes.lastIndexOf(10);
    if (last < 0) {
      this.tail = bytes;
      return;
    }
    if (last + 1 < bytes.length) this.tail = bytes.slice(last + 1);
    const whole = last + 1 < bytes.length ? bytes.subarray(0, last + 1) : bytes;
    let lines = 0;
    for (let i = 0; i < whole.length; i++) if (whole[i] === 10) lines++;
    const starts = new Uint32Array(lines);
    let at = 0;
    for (let i = 0, n = 0; i < whole.length; i++) {
      if (whole[i] === 10) {
        starts[n++] = at;
        at = i + 1;
      }
    }
    this.blocks.push({ bytes: whole, starts, first: this.count });
    this.count += lines;
  }

  // Ends the protocol: a last line without a line feed counts too.
  finish() {
    if (this.tail) {
      const ended = new Uint8Array(this.tail.length + 1);
      ended.set(this.tail);
      ended[this.tail.length] = 10;
      this.tail = null;
      this.add(ended);
    }
  }

  blockOf(line) {
    let low = 0, high = this.blocks.length - 1;
    while (low < high) {
      const middle = (low + high + 1) >> 1;
      if (this.blocks[middle].first <= line) low = middle;
      else high = middle - 1;
    }
    return this.blocks[low];
  }

  // The text of line `line` (0-based), without its line feed.
  line(line) {
    const block = this.blockOf(line);
    const index = line - block.first;
    const start = block.starts[index];
    const end = index + 1 < block.starts.length ? block.starts[index + 1] - 1 : block.bytes.length - 1;
    return LatinText.decode(block.bytes.subarray(start, end));
  }

  // The first line from `from` on (backwards with `step` -1, wrapping round)
  // that holds `needle` (small letters), or -1.
  find(needle, from, step) {
    if (!needle || this.count === 0) return -1;
    for (let tried = 0; tried < this.count; tried++) {
      const line = ((from + step * tried) % this.count + this.count) % this.count;
      if (this.line(line).toLowerCase().includes(needle)) return line;
    }
    return -1;
  }
}

class ProtocolView {
  constructor(scroller, spacer, content) {
    this.scroller = scroller;
    this.spacer = spacer;
    this.content = content;
    this.lines = new ProtocolLines();
    this.lineHeight = 16;
    this.maxHeight = 8000000;  // pixels: well below every browser's limit for an element
    this.current = -1;
    this.needle = '';
    this.pending = false;
    scroller.addEventListener('scroll', () => this.schedule());
    window.addEventListener('resize', () => this.schedule());
  }

  reset(lines) {
    this.lines = lines || new ProtocolLines();
    this.current = -1;
    this.refresh();
  }

  refresh() {
    this.spacer.style.height = `${Math.min(this.lines.count * this.lineHeight, this.maxHeight)}px`;
    this.render();
  }

  schedule() {
    if (this.pending) return;
    this.pending = true;
    requestAnimationFrame(() => {
      this.pending = false;
      this.render();
    });
  }

  visibleCount() {
    return Math.max(1, Math.ceil(this.scroller.clientHeight / this.lineHeight) + 1);
  }

  // The first line in sight for the scroll position.
  firstLine() {
    const total = this.lines.count;
    const room = this.scroller.scrollHeight - this.scroller.clientHeight;
    const lastFirst = Math.max(0, total - this.visibleCount() + 1);
    if (room <= 0) return 0;
    return Math.min(lastFirst, Math.round(this.scroller.scrollTop / room * lastFirst));
  }

  render() {
    const total = this.lines.count;
    const first = this.firstLine();
    const end = Math.min(total, first + this.visibleCount());
    const fragment = document.createDocumentFragment();
    for (let n = first; n < end; n++) {
      const text = this.lines.line(n);
      const row = document.createElement('span');
      row.dataset.line = String(n + 1);
      if (n === this.current) row.className = 'current';
      if (this.needle) this.mark(row, text);
      else row.textContent = text;
      fragment.appendChild(row);
      fragment.appendChild(document.createTextNode('\n'));
    }
    this.content.replaceChildren(fragment);
    this.content.style.top = `${this.scroller.scrollTop}px`;
    this.shown = { first, end };
  }

  mark(row, text) {
    const lower = text.toLowerCase();
    let at = 0;
    for (;;) {
      const found = lower.indexOf(this.needle, at);
      if (found < 0) break;
      row.appendChild(document.createTextNode(text.slice(at, found)));
      const mark = document.createElement('mark');
      mark.textContent = text.slice(found, found + this.needle.length);
      row.appendChild(mark);
      at = found + this.needle.length;
    }
    row.appendChild(document.createTextNode(text.slice(at)));
  }

  // Scrolls so that `line` is in sight (a third from the top).
  showLine(line) {
    const lastFirst = Math.max(0, this.lines.count - this.visibleCount() + 1);
    const first = Math.max(0, Math.min(lastFirst, line - Math.floor(this.visibleCount() / 3)));
    const room = this.scroller.scrollHeight - this.scroller.clientHeight;
    this.scroller.scrollTop = lastFirst > 0 ? first / lastFirst * room : 0;
    this.render();
  }

  search(needle, step) {
    this.needle = needle.toLowerCase();
    if (!this.needle) {
      this.current = -1;
      this.render();
      return -1;
    }
    const from = this.current < 0 ? (step > 0 ? this.firstLine() : this.firstLine() - 1) : this.current + step;
    const found = this.lines.find(this.needle, from, step);
    this.current = found;
    if (found >= 0) this.showLine(found);
    else this.render();
    return found;
  }
}
