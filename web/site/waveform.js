// The waveform overview with its loop markers (dragged to move the loop, snapped to
// samples), zoom and scroll, and the loop seam: the samples before the loop end followed
// by those after the loop start.
import { overview, samples } from './toolkit.js';

const SEAM_SAMPLES = 64;
const GRAB_PIXELS = 6;

export class WaveView {
  constructor(canvas, seam, scroll, onLoopMoved) {
    this.canvas = canvas;
    this.seam = seam;
    this.scroll = scroll;
    this.onLoopMoved = onLoopMoved;
    this.length = 0;
    this.first = 0;
    this.count = 0;
    this.loop = null;  // { start, end } inclusive, or null
    this.dragging = null;
    canvas.addEventListener('pointerdown', (e) => this.grab(e));
    canvas.addEventListener('pointermove', (e) => this.drag(e));
    canvas.addEventListener('pointerup', (e) => this.release(e));
    canvas.addEventListener('wheel', (e) => { e.preventDefault(); this.zoom(e.deltaY < 0 ? 0.5 : 2); });
    scroll.addEventListener('input', () => { this.first = Number(scroll.value); this.draw(); });
  }

  show(length, loop) {
    this.length = length;
    this.first = 0;
    this.count = length;
    this.loop = loop;
    this.draw();
  }

  setLoop(loop) { this.loop = loop; this.draw(); }

  zoom(factor) {
    if (this.length === 0) return;
    const centre = this.first + this.count / 2;
    this.count = Math.min(this.length, Math.max(16, Math.round(this.count * factor)));
    this.first = Math.round(centre - this.count / 2);
    this.draw();
  }

  whole() { this.first = 0; this.count = this.length; this.draw(); }

  xOf(sample) { return ((sample - this.first) / this.count) * this.canvas.width; }

  sampleAt(event) {
    const box = this.canvas.getBoundingClientRect();
    const x = ((event.clientX - box.left) / box.width) * this.canvas.width;
    const sample = Math.round(this.first + (x / this.canvas.width) * this.count);
    return Math.min(this.length - 1, Math.max(0, sample));
  }

  grab(event) {
    if (!this.loop) return;
    const box = this.canvas.getBoundingClientRect();
    const x = ((event.clientX - box.left) / box.width) * this.canvas.width;
    for (const which of ['end', 'start']) {
      if (Math.abs(this.xOf(which === 'end' ? this.loop.end + 1 : this.loop.start) - x) <= GRAB_PIXELS) {
        this.dragging = which;
        this.canvas.setPointerCapture(event.pointerId);
        return;
      }
    }
  }

  drag(event) {
    if (!this.dragging) return;
    const sample = this.sampleAt(event);
    this.loop = { ...this.loop, [this.dragging]: this.dragging === 'end' ? Math.max(0, sample - 1) : sample };
    this.draw();
    this.onLoopMoved(this.loop, false);
  }

  release() {
    if (!this.dragging) return;
    this.dragging = null;
    this.onLoopMoved(this.loop, true);
  }

  draw() {
    this.first = Math.min(Math.max(0, this.first), Math.max(0, this.length - this.count));
    this.scroll.max = String(Math.max(0, this.length - this.count));
    this.scroll.step = String(Math.max(1, Math.round(this.count / 100)));
    this.scroll.value = String(this.first);
    const g = this.canvas.getContext('2d');
    const { width, height } = this.canvas;
    g.clearRect(0, 0, width, height);
    if (this.length === 0) return;
    // Fewer samples than pixels: one column a sample, stretched over the pixels.
    const columns = Math.min(width, this.count);
    const pairs = overview(this.first, this.count, columns);
    const y = (v) => (1 - v) * height / 2;
    g.fillStyle = '#7fd1ff';
    let previous = (pairs[0] + pairs[1]) / 2;
    for (let c = 0; c < width; c++) {
      const at = Math.floor((c * columns) / width);
      // Each column reaches the one before, so that the trace has no gaps.
      const low = Math.min(pairs[2 * at], previous);
      const high = Math.max(pairs[2 * at + 1], previous);
      previous = (pairs[2 * at] + pairs[2 * at + 1]) / 2;
      const top = y(high);
      g.fillRect(c, top, 1, Math.max(1, y(low) - top));
    }
    if (this.loop) {
      g.fillStyle = 'rgba(255, 210, 80, 0.12)';
      const left = this.xOf(this.loop.start);
      g.fillRect(left, 0, this.xOf(this.loop.end + 1) - left, height);
      this.marker(g, this.xOf(this.loop.start), '#ffd250', 'S');
      this.marker(g, this.xOf(this.loop.end + 1), '#ff7050', 'E');
    }
    this.drawSeam();
  }

  marker(g, x, colour, label) {
    g.fillStyle = colour;
    g.fillRect(Math.round(x) - 1, 0, 2, this.canvas.height);
    g.font = '12px sans-serif';
    g.fillText(label, Math.round(x) + 3, 12);
  }

  drawSeam() {
    const g = this.seam.getContext('2d');
    const { width, height } = this.seam;
    g.clearRect(0, 0, width, height);
    if (!this.loop) return;
    const data = samples();
    const before = data.subarray(Math.max(0, this.loop.end + 1 - SEAM_SAMPLES), this.loop.end + 1);
    const after = data.subarray(this.loop.start, Math.min(data.length, this.loop.start + SEAM_SAMPLES));
    const points = [...before, ...after];
    if (points.length < 2) return;
    const dx = width / (points.length - 1);
    g.strokeStyle = '#7fd1ff';
    g.beginPath();
    points.forEach((v, i) => (i === 0 ? g.moveTo(0, (1 - v) * height / 2) : g.lineTo(i * dx, (1 - v) * height / 2)));
    g.stroke();
    g.fillStyle = '#ff7050';
    g.fillRect(Math.round((before.length - 0.5) * dx), 0, 1, height);
  }
}
