// The WebAssembly module: kwm itself run on an in-memory file system, the samples of the
// opened file, and the receiving and sending sides of a MIDI sample dump.
import { loadKwm } from './kwm_module.js';

const {
  kwm, FS, page, withText, errorLine, clearErrors, runKwm, removeFolder, freshFolder,
} = await loadKwm();
export { freshFolder, removeFolder, runKwm };

export function writeFile(path, bytes) { FS.writeFile(path, bytes); }
export function readFile(path) { return FS.readFile(path); }
export function filesIn(path) { return FS.readdir(path).filter((n) => n !== '.' && n !== '..'); }

// Reads the samples of the file (mono: the channel from 1, 0 the mix, -1 the first).
export function loadSamples(folder, name, mono) {
  FS.chdir(folder);
  clearErrors();
  const status = withText(name, (pointer) => kwm._kwm_load(page, pointer, mono));
  if (status !== 0) return { message: errorLine(kwm.UTF8ToString(kwm._kwm_output(page))) };
  const header = JSON.parse(kwm.UTF8ToString(kwm._kwm_loaded_header(page)));
  return { header, message: '' };
}

// The samples as floats, a view into the module's memory valid until the next load.
export function samples() {
  const count = kwm._kwm_sample_count(page);
  return new Float32Array(kwm.HEAPF32.buffer, kwm._kwm_samples(page), count);
}

// Minimum and maximum per column of the samples from first, pairs.
export function overview(first, count, columns) {
  const pointer = kwm._kwm_overview(page, first, count, columns);
  return new Float32Array(kwm.HEAPF32.buffer, pointer, 2 * columns);
}

// Which edits the format keeps: { texts, midiFields, loop }, as kwm's option check says.
export function formatHolds(format) {
  return JSON.parse(withText(format, (pointer) => kwm.UTF8ToString(kwm._kwm_format_holds(page, pointer))));
}

// The seam figure of the forward loop from start to end (inclusive), as kwm prints it.
export function seamText(start, end) {
  return kwm.UTF8ToString(kwm._kwm_seam(page, start, end));
}

let feedBuffer = 0;
let feedSize = 0;

// The bytes in the module's memory, in a buffer kept for the next ones.
function inModule(bytes) {
  if (bytes.length > feedSize) {
    if (feedBuffer) kwm._free(feedBuffer);
    feedSize = Math.max(bytes.length, 1024);
    feedBuffer = kwm._malloc(feedSize);
  }
  kwm.HEAPU8.set(bytes, feedBuffer);
  return feedBuffer;
}

function outbox() {
  const size = kwm._kwm_receive_outbox_size(page);
  return size === 0 ? null : Uint8Array.from(kwm.HEAPU8.subarray(kwm._kwm_receive_outbox(page), kwm._kwm_receive_outbox(page) + size));
}

// The receiving side of a dump, in the folder; each call gives the bytes to send (or null).
export const receiving = {
  start(folder, channel, number, now) {
    FS.chdir(folder);
    kwm._kwm_receive_start(page, channel, number, now);
    return outbox();
  },
  feed(bytes, now) {
    kwm._kwm_receive_feed(page, inModule(bytes), bytes.length, now);
    return outbox();
  },
  tick(now) { kwm._kwm_receive_tick(page, now); return outbox(); },
  cancel() { kwm._kwm_receive_cancel(page); return outbox(); },
  status() { return JSON.parse(kwm.UTF8ToString(kwm._kwm_receive_status(page))); },
};

// What the sending side asks the page to do next.
export const SEND = { MESSAGE: 1, PAUSE: 2, AWAIT: 3, DONE: 4 };

// The sending side: kwmsend's arguments (options, then the files in the folder), then
// the actions one by one; see web/bindings/send_session.hpp.
export const sending = {
  // The arguments one a line, in groups parted by an empty line: the shared options, then
  // each file's own options and its name.
  prepare(folder, lines) {
    FS.chdir(folder);
    return withText(lines, (pointer) => kwm._kwm_send_prepare(page, pointer)) === 1;
  },
  next(now) { return kwm._kwm_send_next(page, now); },
  outbox() {
    const at = kwm._kwm_send_outbox(page);
    return Uint8Array.from(kwm.HEAPU8.subarray(at, at + kwm._kwm_send_outbox_size(page)));
  },
  paced() { return kwm._kwm_send_paced(page) === 1; },
  pauseMs() { return kwm._kwm_send_pause_ms(page); },
  deadline() { return kwm._kwm_send_deadline(page); },
  sent(now) { kwm._kwm_send_sent(page, now); },
  feed(bytes) { kwm._kwm_send_feed(page, inModule(bytes), bytes.length); },
  cancel() { kwm._kwm_send_cancel(page); },
  status() { return JSON.parse(kwm.UTF8ToString(kwm._kwm_send_status(page))); },
};

// The messages the library session gives after a call, each its own copy.
function libraryMessages() {
  const messages = [];
  const count = kwm._kwm_library_message_count(page);
  for (let i = 0; i < count; i++) {
    const at = kwm._kwm_library_message(page, i);
    messages.push(Uint8Array.from(kwm.HEAPU8.subarray(at, at + kwm._kwm_library_message_size(page, i))));
  }
  return messages;
}

// The sampler's library with kwmrecv's steps: its names, its backup into a folder of the
// module's file system; see web/bindings/library_session.hpp. Each call gives the
// messages to send, in order.
export const library = {
  start(backup, channel, slots, type, folder, now) {
    const started = withText(slots, (s) => withText(type, (t) => withText(folder, (f) => (
      kwm._kwm_library_start(page, backup ? 1 : 0, channel, s, t, f, now)))));
    return { started: started === 1, messages: libraryMessages() };
  },
  feed(bytes, now) {
    kwm._kwm_library_feed(page, inModule(bytes), bytes.length, now);
    return libraryMessages();
  },
  tick(now) { kwm._kwm_library_tick(page, now); return libraryMessages(); },
  cancel() { kwm._kwm_library_cancel(page); return libraryMessages(); },
  status() { return JSON.parse(kwm.UTF8ToString(kwm._kwm_library_status(page))); },
};
