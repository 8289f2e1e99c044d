// The waveform with a time ruler and its loop markers, and the loop seam: the samples
// before the loop end followed by those after the loop start.
//
// Positions between samples are boundaries: boundary b lies between samples b - 1 and b.
// The start marker stands at the boundary of the loop's first sample, the end marker at
// the boundary after its last. The view shows `count` samples from `first` (both
// fractional), across the canvas's displayed width.
import { overview, samples } from './toolkit.js';

const SEAM_SAMPLES = 64;
const RULER = 18;           // CSS px of the time ruler above the trace
const LABEL_SPACING = 90;   // CSS px wanted from one ruler label to the next
const FEWEST = 16;          // samples across the view at the deepest zoom
const WHEEL_NOTCH = 100;    // wheel pixels that zoom by a factor of two
const MAX_COLUMNS = 8192;   // columns the overview gives at most
const DOTS_FROM = 6;        // CSS px a sample from which each sample shows as a dot

// Wheel deltas in pixels, whatever unit the browser gave them in.
const DELTA_UNIT = [1, 40, 800];

function clamp(value, low, high) { return Math.min(high, Math.max(low, value)); }

// The step of the ruler's labels (1, 2 or 5 times a power of ten) for the units a pixel holds.
function rulerStep(unitsPerPixel) {
  const wanted = unitsPerPixel * LABEL_SPACING;
  const power = 10 ** Math.floor(Math.log10(wanted));
  return [1, 2, 5, 10].map((m) => m * power).find((step) => step >= wanted * (1 - 1e-9));
}

function decimalsFor(step) { return Math.max(0, -Math.floor(Math.log10(step) + 1e-9)); }

// A time in seconds as the ruler labels it, in ms below a step of one second.
function timeLabel(seconds, step) {
  if (step >= 1) return `${seconds.toFixed(decimalsFor(step))} s`;
  return `${(seconds * 1000).toFixed(decimalsFor(step * 1000))} ms`;
}

// A rising zero crossing: the sample before the boundary below zero, the one after not.
function rising(data, boundary) {
  return boundary > 0 && boundary < data.length && data[boundary - 1] < 0 && data[boundary] >= 0;
}

export class WaveView {
  constructor(canvas, seam, scroll, onLoopMoved) {
    this.canvas = canvas;
    this.seam = seam;
    this.scroll = scroll;
    this.onLoopMoved = onLoopMoved;
    const page = canvas.ownerDocument;
    this.box = canvas.parentElement;
    this.handles = { start: page.getElementById('marker-start'), end: page.getElementById('marker-end') };
    this.position = page.getElementById('pointer-position');
    this.snap = page.getElementById('snap-zero');
    this.length = 0;
    this.rate = 0;
    this.first = 0;
    this.count = 0;
    this.loop = null;  // { start, end } inclusive, or null
    this.width = 1;    // the canvas's displayed size in CSS px
    this.height = 1;
    this.pointerX = null;  // CSS px from the canvas's left edge, while over the waveform
    this.dragging = null;  // { which, offset, moved } while a marker is dragged
    this.nudged = false;   // a marker moved by keys, not yet reported as done
    this.selection = null;  // { first, last } inclusive: the part a drag over the trace chose
    this.selecting = null;  // the sample a selection drag began at
    this.onSelected = () => {};  // told the selection when a drag over the trace ends

    this.box.addEventListener('wheel', (e) => this.wheel(e), { passive: false });
    this.box.addEventListener('pointermove', (e) => this.pointer(e));
    this.box.addEventListener('pointerleave', () => { this.pointerX = null; this.showPosition(); });
    canvas.addEventListener('keydown', (e) => this.viewKey(e));
    // A drag over the trace (not on a marker) selects a part of the sample.
    canvas.addEventListener('pointerdown', (e) => this.beginSelection(e));
    canvas.addEventListener('pointerup', () => this.endSelection());
    canvas.addEventListener('lostpointercapture', () => this.endSelection());
    for (const [which, handle] of Object.entries(this.handles)) {
      handle.addEventListener('pointerdown', (e) => this.grab(which, e));
      handle.addEventListener('pointerup', () => this.release());
      handle.addEventListener('lostpointercapture', () => this.release());
      handle.addEventListener('keydown', (e) => this.markerKey(which, e));
      handle.addEventListener('keyup', () => this.nudgeDone());
      handle.addEventListener('blur', () => this.nudgeDone());
      handle.addEventListener('focus', () => this.reveal(which));
    }
    scroll.addEventListener('input', () => { this.first = Number(scroll.value); this.draw(); });
    new ResizeObserver(() => this.resize()).observe(canvas);
    window.addEventListener('resize', () => this.resize());
    this.watchPixelRatio();
    this.resize();
  }

  // A new device pixel ratio (another screen, the browser's zoom) redraws at the new one.
  watchPixelRatio() {
    matchMedia(`(resolution: ${window.devicePixelRatio}dppx)`).addEventListener('change', () => {
      this.watchPixelRatio();
      this.resize();
    }, { once: true });
  }

  show(length, loop, rate = this.rate) {
    this.selection = null;
    this.length = length;
    this.rate = rate;
    this.first = 0;
    this.count = length;
    this.loop = loop;
    this.draw();
  }

  setLoop(loop) { this.loop = loop; this.draw(); }

  // Zooms around the middle of the view.
  zoom(factor) { this.zoomAt(factor, this.width / 2); }

  whole() { this.first = 0; this.count = this.length; this.draw(); }

  // Zooms keeping the sample at x (CSS px from the left) where it is.
  zoomAt(factor, x) {
    if (this.length === 0) return;
    const at = x / this.width;
    const anchor = this.first + at * this.count;
    this.count = clamp(this.count * factor, Math.min(FEWEST, this.length), this.length);
    this.first = anchor - at * this.count;
    this.draw();
    this.showPosition();
  }

  pan(samplesBy) {
    this.first += samplesBy;
    this.draw();
    this.showPosition();
  }

  // The drawing size follows the displayed size and the device pixel ratio.
  resize() {
    const ratio = window.devicePixelRatio || 1;
    for (const c of [this.canvas, this.seam]) {
      const box = c.getBoundingClientRect();
      const width = Math.max(1, Math.round(box.width * ratio));
      const height = Math.max(1, Math.round(box.height * ratio));
      if (c.width !== width) c.width = width;
      if (c.height !== height) c.height = height;
    }
    const box = this.canvas.getBoundingClientRect();
    this.width = Math.max(1, box.width);
    this.height = Math.max(1, box.height);
    const grab = parseFloat(getComputedStyle(this.handles.start).getPropertyValue('--grab'));
    this.grabZone = Number.isFinite(grab) ? grab : 32;
    this.draw();
  }

  xOf(boundary) { return ((boundary - this.first) / this.count) * this.width; }

  boundaryAt(x) { return Math.round(this.first + (x / this.width) * this.count); }

  boundary(which) { return which === 'start' ? this.loop.start : this.loop.end + 1; }

  // Moves the marker to the boundary, keeping at least one sample in the loop.
  moveMarker(which, boundary) {
    if (which === 'start') {
      this.loop = { ...this.loop, start: clamp(boundary, 0, Math.min(this.loop.end, this.length - 1)) };
    } else {
      this.loop = { ...this.loop, end: clamp(boundary, Math.max(1, this.loop.start + 1), this.length) - 1 };
    }
  }

  // The next rising zero crossing from the boundary in the direction (1 or -1), or null.
  crossingFrom(boundary, direction) {
    const data = samples();
    for (let b = boundary + direction; b > 0 && b < data.length; b += direction) {
      if (rising(data, b)) return b;
    }
    return null;
  }

  nearestCrossing(boundary) {
    const data = samples();
    for (let d = 0; boundary - d > 0 || boundary + d < data.length; d++) {
      if (rising(data, boundary - d)) return boundary - d;
      if (rising(data, boundary + d)) return boundary + d;
    }
    return null;
  }

  // The wheel zooms with Ctrl, Alt or Meta held or with the waveform focused, and
  // otherwise leaves the page to scroll. Sideways it pans.
  wheel(event) {
    if (this.length === 0) return;
    const modifier = event.ctrlKey || event.altKey || event.metaKey;
    if (!modifier && !this.box.contains(document.activeElement)) return;
    event.preventDefault();
    const unit = DELTA_UNIT[event.deltaMode] || 1;
    if (Math.abs(event.deltaX) > Math.abs(event.deltaY)) {
      this.pan((event.deltaX * unit / this.width) * this.count);
      return;
    }
    const x = event.clientX - this.canvas.getBoundingClientRect().left;
    this.zoomAt(2 ** clamp(event.deltaY * unit / WHEEL_NOTCH, -2, 2), x);
  }

  // Keys on the focused waveform: + and - zoom, 0 shows the whole, arrows scroll.
  viewKey(event) {
    const action = {
      '+': () => this.zoom(0.5), '=': () => this.zoom(0.5), '-': () => this.zoom(2),
      0: () => this.whole(), ArrowLeft: () => this.pan(-this.count / 10),
      ArrowRight: () => this.pan(this.count / 10),
    }[event.key];
    if (!action || event.ctrlKey || event.altKey || event.metaKey) return;
    event.preventDefault();
    action();
  }

  beginSelection(event) {
    if (event.button !== 0 || this.length === 0) return;
    this.canvas.setPointerCapture(event.pointerId);
    this.pointerX = event.clientX - this.canvas.getBoundingClientRect().left;
    this.selecting = this.sampleUnderPointer();
    this.selection = null;
  }

  endSelection() {
    if (this.selecting === null) return;
    this.selecting = null;
    if (this.selection) this.onSelected(this.selection);
  }

  clearSelection() { this.selection = null; this.draw(); }

  sampleUnderPointer() {
    return clamp(Math.floor(this.first + (this.pointerX / this.width) * this.count + 1e-9), 0, this.length - 1);
  }

  pointer(event) {
    this.pointerX = event.clientX - this.canvas.getBoundingClientRect().left;
    if (this.dragging) this.drag();
    if (this.selecting !== null) {
      const at = this.sampleUnderPointer();
      if (at !== this.selecting) {
        this.selection = { first: Math.min(at, this.selecting), last: Math.max(at, this.selecting) };
        this.draw();
      }
    }
    this.showPosition();
  }

  showPosition() {
    if (this.pointerX === null || this.length === 0) {
      this.position.textContent = '';
      return;
    }
    // The sample the pointer is over (the tiny bias keeps a boundary exactly under the
    // pointer from flipping to the sample before when the view changes).
    const sample = clamp(Math.floor(this.first + (this.pointerX / this.width) * this.count + 1e-9),
      0, this.length - 1);
    this.position.textContent = this.rate > 0
      ? `Sample ${sample} · ${((sample * 1000) / this.rate).toFixed(2)} ms` : `Sample ${sample}`;
  }

  grab(which, event) {
    if (event.button !== 0 || !this.loop) return;
    event.preventDefault();
    const handle = this.handles[which];
    handle.focus({ preventScroll: true });
    handle.setPointerCapture(event.pointerId);
    handle.classList.add('dragging');
    const x = event.clientX - this.canvas.getBoundingClientRect().left;
    this.dragging = { which, offset: x - this.xOf(this.boundary(which)), moved: false };
  }

  drag() {
    const { which, offset } = this.dragging;
    let boundary = clamp(this.boundaryAt(this.pointerX - offset), 0, this.length);
    if (this.snap.checked) boundary = this.nearestCrossing(boundary) ?? boundary;
    if (boundary === this.boundary(which)) return;
    this.moveMarker(which, boundary);
    this.dragging.moved = true;
    this.draw();
    this.onLoopMoved(this.loop, false);
  }

  release() {
    if (!this.dragging) return;
    const { which, moved } = this.dragging;
    this.dragging = null;
    this.handles[which].classList.remove('dragging');
    if (moved) this.onLoopMoved(this.loop, true);
  }

  // Arrows move the focused marker by a sample, with Shift to the next or previous
  // rising zero crossing.
  markerKey(which, event) {
    const direction = { ArrowLeft: -1, ArrowDown: -1, ArrowRight: 1, ArrowUp: 1 }[event.key];
    if (!direction || !this.loop || event.ctrlKey || event.altKey || event.metaKey) return;
    event.preventDefault();
    const from = this.boundary(which);
    const to = event.shiftKey ? this.crossingFrom(from, direction) : from + direction;
    if (to === null) return;
    this.moveMarker(which, to);
    if (this.boundary(which) === from) return;
    this.reveal(which);
    this.draw();
    this.nudged = true;
    this.onLoopMoved(this.loop, false);
  }

  nudgeDone() {
    if (!this.nudged) return;
    this.nudged = false;
    this.onLoopMoved(this.loop, true);
  }

  // Scrolls the view to the marker when it lies outside.
  reveal(which) {
    if (!this.loop || this.length === 0) return;
    const boundary = this.boundary(which);
    if (boundary >= this.first && boundary <= this.first + this.count) return;
    this.first = boundary - this.count / 2;
    this.draw();
  }

  draw() {
    this.first = clamp(this.first, 0, Math.max(0, this.length - this.count));
    this.scroll.max = String(Math.max(0, Math.round(this.length - this.count)));
    this.scroll.step = String(Math.max(1, Math.round(this.count / 100)));
    this.scroll.value = String(Math.round(this.first));
    const g = this.canvas.getContext('2d');
    g.setTransform(1, 0, 0, 1, 0, 0);
    g.clearRect(0, 0, this.canvas.width, this.canvas.height);
    if (this.length > 0) {
      const ratio = this.canvas.width / this.width;
      g.setTransform(ratio, 0, 0, ratio, 0, 0);
      this.drawRuler(g);
      this.drawTrace(g, ratio);
      if (this.loop) this.drawLoop(g);
      if (this.selection) this.drawSelection(g);
    }
    this.placeHandles();
    this.drawSeam();
  }

  // Ticks and labels in ms or s (in samples when the rate is unknown), with faint lines
  // down through the trace.
  drawRuler(g) {
    const perSample = this.rate > 0 ? 1 / this.rate : 1;
    const step = Math.max(this.rate > 0 ? 0 : 1, rulerStep((this.count * perSample) / this.width));
    g.fillStyle = '#152a40';
    g.fillRect(0, 0, this.width, RULER);
    g.font = '11px system-ui, sans-serif';
    g.textBaseline = 'top';
    const last = Math.floor(((this.first + this.count) * perSample) / step);
    for (let k = Math.ceil((this.first * perSample) / step); k <= last; k++) {
      const x = Math.round(this.xOf((k * step) / perSample)) + 0.5;
      g.fillStyle = 'rgba(255, 255, 255, 0.08)';
      g.fillRect(x, RULER, 1, this.height - RULER);
      g.fillStyle = '#8fa8c0';
      g.fillRect(x, RULER - 6, 1, 6);
      const label = this.rate > 0 ? timeLabel(k * step, step) : String(k * step);
      if (x + 3 + g.measureText(label).width <= this.width) g.fillText(label, x + 3, 3);
    }
  }

  drawTrace(g, ratio) {
    const top = RULER + 2;
    const half = (this.height - top - 2) / 2;
    const y = (v) => top + (1 - v) * half;
    g.fillStyle = 'rgba(255, 255, 255, 0.15)';
    g.fillRect(0, Math.round(y(0)), this.width, 1);
    const from = Math.floor(this.first);
    const to = Math.min(this.length, Math.ceil(this.first + this.count));
    const columns = Math.min(MAX_COLUMNS, this.canvas.width);
    g.fillStyle = '#7fd1ff';
    g.strokeStyle = '#7fd1ff';
    if (to - from <= columns) {
      // Few samples: a line through each sample's middle, a dot on each when wide apart.
      const data = samples();
      g.lineWidth = 1;
      g.beginPath();
      for (let i = from; i < to; i++) {
        const x = this.xOf(i + 0.5);
        if (i === from) g.moveTo(x, y(data[i])); else g.lineTo(x, y(data[i]));
      }
      g.stroke();
      if (this.width / this.count >= DOTS_FROM) {
        for (let i = from; i < to; i++) g.fillRect(this.xOf(i + 0.5) - 1.5, y(data[i]) - 1.5, 3, 3);
      }
      return;
    }
    // Many samples: the lowest and highest of each column, each column reaching the one
    // before so that the trace has no gaps.
    const pairs = overview(from, to - from, columns);
    const span = (to - from) / columns;
    let previous = (pairs[0] + pairs[1]) / 2;
    for (let c = 0; c < columns; c++) {
      const left = this.xOf(from + c * span);
      const low = Math.min(pairs[2 * c], previous);
      const high = Math.max(pairs[2 * c + 1], previous);
      previous = (pairs[2 * c] + pairs[2 * c + 1]) / 2;
      const peak = y(high);
      g.fillRect(left, peak, Math.max(1 / ratio, this.xOf(from + (c + 1) * span) - left),
        Math.max(1 / ratio, y(low) - peak));
    }
  }

  drawSelection(g) {
    const left = this.xOf(this.selection.first);
    g.fillStyle = 'rgba(255, 255, 255, 0.18)';
    g.fillRect(left, RULER, this.xOf(this.selection.last + 1) - left, this.height - RULER);
  }

  drawLoop(g) {
    const left = this.xOf(this.loop.start);
    const right = this.xOf(this.loop.end + 1);
    g.fillStyle = 'rgba(255, 210, 80, 0.12)';
    g.fillRect(left, RULER, right - left, this.height - RULER);
    this.marker(g, left, '#ffd250', 'S');
    this.marker(g, right, '#ff7050', 'E');
  }

  // The marker's line, its letter, and a grip on the ruler that shows it can be dragged;
  // outside the view, an arrow at the nearer edge pointing to it.
  marker(g, x, colour, label) {
    g.fillStyle = colour;
    g.font = 'bold 12px system-ui, sans-serif';
    g.textBaseline = 'top';
    if (x < 0 || x > this.width) {
      const edge = x < 0 ? 2 : this.width - 2;
      const inward = x < 0 ? 1 : -1;
      const middle = RULER + 10;
      g.beginPath();
      g.moveTo(edge, middle);
      g.lineTo(edge + 8 * inward, middle - 6);
      g.lineTo(edge + 8 * inward, middle + 6);
      g.fill();
      g.fillText(label, x < 0 ? edge + 11 : edge - 19, middle - 6);
      return;
    }
    g.fillRect(Math.round(x) - 1, RULER, 2, this.height - RULER);
    g.beginPath();
    g.moveTo(x - 6, RULER - 8);
    g.lineTo(x + 6, RULER - 8);
    g.lineTo(x, RULER);
    g.fill();
    g.fillText(label, Math.round(x) + 4, RULER + 4);
  }

  // Each marker's handle: a focusable slider over the canvas as wide as the grab zone,
  // centred on the marker; two markers closer than that share the space between them.
  // A marker outside the view keeps its handle at the nearer edge.
  placeHandles() {
    const half = this.grabZone / 2;
    const shown = this.loop && this.length > 0;
    const at = shown ? { start: this.xOf(this.loop.start), end: this.xOf(this.loop.end + 1) } : {};
    const gap = shown ? Math.max(0, at.end - at.start) : Infinity;
    for (const [which, handle] of Object.entries(this.handles)) {
      handle.hidden = !shown;
      if (!shown) continue;
      const x = at[which];
      const outside = x < 0 || x > this.width;
      const centre = clamp(x, 0, this.width);
      const inner = Math.min(half, gap / 2);
      const left = which === 'start' ? centre - half : centre - inner;
      const right = which === 'start' ? centre + inner : centre + half;
      handle.style.left = `${outside ? clamp(centre - half, 0, this.width - 2 * half) : left}px`;
      handle.style.width = `${outside ? 2 * half : Math.max(right - left, half)}px`;
      handle.classList.toggle('outside', outside);
      const value = which === 'start' ? this.loop.start : this.loop.end;
      handle.setAttribute('aria-valuemin', '0');
      handle.setAttribute('aria-valuemax', String(Math.max(0, this.length - 1)));
      handle.setAttribute('aria-valuenow', String(value));
      handle.setAttribute('aria-valuetext', this.rate > 0
        ? `sample ${value}, ${((value * 1000) / this.rate).toFixed(2)} ms` : `sample ${value}`);
    }
  }

  drawSeam() {
    const g = this.seam.getContext('2d');
    const ratio = window.devicePixelRatio || 1;
    const width = this.seam.width / ratio;
    const height = this.seam.height / ratio;
    g.setTransform(1, 0, 0, 1, 0, 0);
    g.clearRect(0, 0, this.seam.width, this.seam.height);
    if (!this.loop || this.length === 0) return;
    g.setTransform(ratio, 0, 0, ratio, 0, 0);
    const data = samples();
    const before = data.subarray(Math.max(0, this.loop.end + 1 - SEAM_SAMPLES), this.loop.end + 1);
    const after = data.subarray(this.loop.start, Math.min(data.length, this.loop.start + SEAM_SAMPLES));
    const points = [...before, ...after];
    if (points.length < 2) return;
    const dx = width / (points.length - 1);
    g.strokeStyle = '#7fd1ff';
    g.lineWidth = 1;
    g.beginPath();
    points.forEach((v, i) => (i === 0 ? g.moveTo(0, (1 - v) * height / 2) : g.lineTo(i * dx, (1 - v) * height / 2)));
    g.stroke();
    g.fillStyle = '#ff7050';
    g.fillRect(Math.round((before.length - 0.5) * dx), 0, 1, height);
  }
}
