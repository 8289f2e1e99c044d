// The page: open a sample, see its header as `kwm -D` shows it with its waveform and
// loop, edit it with kwm's own options and save it through kwm's own conversion.
import {
  formatHolds, freshFolder, loadSamples, readFile, removeFolder, runKwm, samples, seamText, writeFile,
} from './toolkit.js';
import { WaveView } from './waveform.js';
import { workerConvert, workerRead, workerRemove, workerWrite } from './converter.js';
import { startMidi } from './midi.js';
import { startLibrary } from './library.js';

const $ = (id) => document.getElementById(id);

// The display's labels and the fields the page names them by.
const FIELD_OF_LABEL = {
  'Sample name': 'name', 'MIDI channel': 'channel', 'Sample number': 'number',
  Format: 'bits', Rate: 'rate', Length: 'length', 'Loop start': 'loopstart',
  'Loop end': 'loopend', 'Loop type': 'looptype', Channels: 'channels',
};
const LOOP_WORD = { 0: 'FWD', 1: 'ALT', 127: 'NO' };
const LABEL_WIDTH = 14;

let opened = 0;
// The queue: every file opened, each in its own folder with its own settings. The one
// selected is shown and edited; { name, folder, header (once loaded), edits (once
// edited) }.
let files = [];
let current = null;  // the selected file
let player = null;
let audio = null;

// What the tests watch: the last file saved, files opened, conversions under way.
const page = { saved: null, opened: 0, busy: 0, played: null };

// Work under way in the worker: after a moment the page says so (`working`), so that a
// long conversion of a large sample never looks like nothing happening.
let workingTimer = null;
function working(delta) {
  page.busy += delta;
  if (page.busy > 0 && workingTimer === null) {
    workingTimer = setTimeout(() => { $('working').hidden = false; }, 300);
  } else if (page.busy === 0) {
    clearTimeout(workingTimer);
    workingTimer = null;
    $('working').hidden = true;
  }
}
window.kwmPage = page;

// A message in the page's own terms, next to the control that caused it ('message' by
// the Open button, 'save-message' by Save, 'edit-message' by the fields): no command-line
// help pages, no folders of the page's own file system.
function pageTerms(text) {
  return text.replace(/\s*'kwm \?E'\s*for help\./, '')
    .replace(/\(([^()]*\/)([^()/]*)\)/g, '($2)');
}

function message(text, where = 'message') {
  for (const id of ['message', 'save-message', 'edit-message']) {
    if (id !== where && text !== '') $(id).textContent = '';
  }
  $(where).textContent = pageTerms(text);
}

// The lines of the display, "<label right-aligned in 14>: <value>".
function displayLines(output) {
  return output.split('\n')
    .filter((line) => line.slice(LABEL_WIDTH, LABEL_WIDTH + 2) === ': ' && line.slice(0, LABEL_WIDTH).trim() !== '')
    .map((line) => [line.slice(0, LABEL_WIDTH).trim(), line.slice(LABEL_WIDTH + 2)]);
}

// Label and value pairs as a definition list, each value with its field's data-field.
function showFields(list, lines, fieldOf = (label) => FIELD_OF_LABEL[label]) {
  list.replaceChildren();
  for (const [label, value] of lines) {
    const term = document.createElement('dt');
    term.textContent = label;
    const detail = document.createElement('dd');
    detail.textContent = value;
    if (fieldOf(label)) detail.dataset.field = fieldOf(label);
    list.append(term, detail);
  }
}

function showHeader(lines) { showFields($('header'), lines); }

// The form's fields, as a file's edits keep them.
const EDIT_FIELDS = ['crossfade', 'crossfade-ms', 'trim-loop', 'trim-first', 'trim-last', 'edit-name', 'edit-number', 'edit-channel', 'edit-loopstart', 'edit-loopend', 'edit-looptype', 'edit-bits',
  'edit-mono', 'edit-rate', 'edit-level', 'edit-db', 'edit-dither'];

function formEdits() {
  const edits = {};
  for (const id of EDIT_FIELDS) edits[id] = $(id).type === 'checkbox' ? $(id).checked : $(id).value;
  return edits;
}

function fillForm(edits) {
  for (const id of EDIT_FIELDS) {
    if ($(id).type === 'checkbox') $(id).checked = edits[id]; else $(id).value = edits[id];
  }
}

function fillEdits(header) {
  $('edit-name').value = header.name;
  $('edit-number').value = header.number;
  $('edit-channel').value = header.channel;
  $('edit-loopstart').value = header.loopStart;
  $('edit-loopend').value = header.loopEnd;
  $('edit-looptype').value = LOOP_WORD[header.loopType] || 'FWD';
  $('edit-bits').value = header.bits;
  // Processing starts idle for every file: its own rate, its level, no dither.
  $('edit-rate').value = header.rate;
  $('edit-level').value = '';
  $('edit-db').value = '';
  $('edit-dither').checked = false;
  $('crossfade').checked = false;
  $('trim-loop').checked = false;
  $('trim-first').value = '';
  $('trim-last').value = '';
  // A file of several channels asks which one goes out (or the mix), as kwm asks /MONO.
  const mono = $('edit-mono');
  mono.replaceChildren();
  mono.disabled = header.channels < 2;
  if (header.channels >= 2) {
    mono.add(new Option('Choose a channel', ''));
    for (let c = 1; c <= header.channels; c++) mono.add(new Option(`Channel ${c}`, String(c)));
    mono.add(new Option('Mix of all', 'MIX'));
  }
}

function loopOf(header) {
  return header.loopType === 127 || header.length === 0 ? null
    : { start: header.loopStart, end: header.loopEnd };
}

// The queue: one item a file, its name in data-file; the selected one is edited.
function showQueue() {
  $('queue').replaceChildren(...files.map((file) => {
    const item = document.createElement('li');
    item.textContent = file.name;
    item.dataset.file = file.name;
    item.tabIndex = 0;
    item.setAttribute('role', 'option');
    item.setAttribute('aria-selected', String(file === current));
    const choose = () => { if (file !== current) select(file); };
    item.addEventListener('click', choose);
    item.addEventListener('keydown', (e) => { if (e.key === 'Enter' || e.key === ' ') { e.preventDefault(); choose(); } });
    return item;
  }));
}

// Shows the file: kwm's display of it, its samples, and its own edits. Gives kwm's
// message when kwm refuses it, and changes nothing then.
function show(file) {
  const shown = runKwm(file.folder, ['-D', file.name]);
  const loaded = shown.status === 0 ? loadSamples(file.folder, file.name, -1) : null;
  if (shown.status !== 0 || loaded.message) return shown.status !== 0 ? shown.message : loaded.message;
  if (current && current !== file) current.edits = formEdits();
  stop();
  current = file;
  file.header = loaded.header;
  showHeader(displayLines(shown.output));
  fillEdits(loaded.header);
  if (file.edits) fillForm(file.edits);
  file.edits = formEdits();
  view.show(loaded.header.length, loopOf(loaded.header), loaded.header.rate);
  if (file.edits['edit-mono'] && file.edits['edit-mono'] !== '1') changeMono();
  $('save').disabled = false;
  showQueue();
  checkEdits();
  return '';
}

function select(file) {
  const refused = show(file);
  if (refused) message(refused);
}

// Opens the files, each in its own folder: the first is shown, all make the queue sent to
// the sampler (or, joining, are added to it). A file kwm refuses leaves what was open as
// it was.
function openBytes(list, joining = false) {
  const added = list.map(({ name, bytes }) => {
    const folder = freshFolder(`/work/open${++opened}`);
    writeFile(`${folder}/${name}`, bytes);
    workerWrite(`${folder}/${name}`, bytes);
    return { name, folder, header: null, edits: null };
  });
  const refused = show(added[0]);
  if (refused) {
    message(refused);
    for (const file of added) { removeFolder(file.folder); workerRemove(file.folder); }
    return;
  }
  if (!joining) {
    for (const file of files) { removeFolder(file.folder); workerRemove(file.folder); }
  }
  files = joining ? [...files, ...added] : added;
  message('');
  showQueue();
  page.opened += 1;
}

async function openFiles(list) {
  const files = await Promise.all([...list].map(async (file) => (
    { name: file.name, bytes: new Uint8Array(await file.arrayBuffer()) })));
  if (files.length > 0) openBytes(files);
}

// A text value as one argument: quoted when it holds blanks, as on the command line.
function textArgument(text) {
  if (text !== '' && !/\s/.test(text) && !/^['"]/.test(text)) return text;
  return text.includes("'") ? `"${text}"` : `'${text}'`;
}

// The options of kwm for every edit of the file that differs from what the file holds, as
// groups of an option and its values; processing last, in kwm's order (rate, level,
// dither). A file not yet shown or edited goes as it is.
function optionGroups(file = current) {
  const h = file.header;
  const e = file === current ? formEdits() : file.edits;
  if (!h || !e) return [];
  const groups = [];
  const value = (id) => String(e[id]).trim();
  // Fields the chosen format keeps not are left out (their controls are off).
  const holds = formatHolds($('save-format').value);
  if (holds.texts && e['edit-name'] !== h.name) groups.push(['/NAME', textArgument(e['edit-name'])]);
  if (holds.midiFields && value('edit-number') !== String(h.number)) groups.push(['/NUMBER', value('edit-number')]);
  if (holds.midiFields && value('edit-channel') !== String(h.channel)) groups.push(['/CHANNEL', value('edit-channel')]);
  if (value('edit-loopstart') !== String(h.loopStart)) groups.push(['/LOOPSTART', value('edit-loopstart')]);
  if (value('edit-loopend') !== String(h.loopEnd)) groups.push(['/LOOPEND', value('edit-loopend')]);
  if (e['edit-looptype'] !== (LOOP_WORD[h.loopType] || 'FWD')) groups.push(['/LOOPTYPE', e['edit-looptype']]);
  if (value('edit-bits') !== String(h.bits)) groups.push(['/FORMAT', value('edit-bits')]);
  if (h.channels > 1 && e['edit-mono'] !== '') groups.push(['/MONO', e['edit-mono']]);
  if (value('edit-rate') !== '' && value('edit-rate') !== String(h.rate)) groups.push(['/RATE', value('edit-rate')]);
  if (e.crossfade) groups.push(['/CROSSFADE', value('crossfade-ms')]);
  if (e['trim-loop']) groups.push(['/TRIM', 'LOOP']);
  else if (value('trim-first') !== '' && value('trim-last') !== '') groups.push(['/TRIM', value('trim-first'), value('trim-last')]);
  if (e['edit-level'] === '/GAIN') groups.push(['/GAIN', value('edit-db') === '' ? '0' : value('edit-db')]);
  if (e['edit-level'] === '/NORMALIZE') groups.push(value('edit-db') === '' ? ['/NORMALIZE'] : ['/NORMALIZE', value('edit-db')]);
  if (e['edit-dither']) groups.push(['/DITHER']);
  return groups;
}

function optionArguments() {
  return optionGroups().flat();
}

// A file of several channels goes nowhere before its channel is chosen.
function channelUnchosen(file) {
  const e = file === current ? formEdits() : file.edits;
  return file.header && file.header.channels > 1 && (!e || e['edit-mono'] === '');
}

const CHOOSE_CHANNEL = 'This sample has several channels: choose the channel to take, or the mix, first.';

// What kwmsend takes not from the edits: the name goes as the file holds it; the MIDI
// panel gives the number and the channel.
const NOT_SENT = new Set(['/NAME', '/NUMBER', '/CHANNEL']);

// The queue, each file with its own edits as kwmsend's options; null with the reason when
// a file cannot go yet.
function sendPlan() {
  if (!current) return null;
  const unchosen = files.find(channelUnchosen);
  if (unchosen) return { refused: `${CHOOSE_CHANNEL} (${unchosen.name})` };
  return {
    files: files.map((file) => ({
      name: file.name,
      folder: file.folder,
      options: optionGroups(file).filter((group) => !NOT_SENT.has(group[0])).flat(),
    })),
  };
}

// The fields the chosen format cannot keep are off, and a line by Save says why.
const FORMAT_NAMES = { SDS: 'an SDS file', WAV: 'a WAV file', AIFF: 'an AIFF file', FLAC: 'a FLAC file', SMP: 'an SMP file', KWM: 'a KWM file' };
function showFormatFields() {
  const format = $('save-format').value;
  const holds = formatHolds(format);
  const off = [];
  for (const [id, on, what] of [['edit-name', holds.texts, 'the name'], ['edit-number', holds.midiFields, 'the sample number'],
    ['edit-channel', holds.midiFields, 'the MIDI channel']]) {
    $(id).disabled = !on;
    $(id).title = on ? '' : `${FORMAT_NAMES[format] || format} keeps no ${what.slice(4)}`;
    if (!on) off.push(what);
  }
  const kind = FORMAT_NAMES[format] || format;
  $('format-note').textContent = off.length === 0 ? ''
    : `${kind[0].toUpperCase()}${kind.slice(1)} keeps no ${off.map((w) => w.slice(4)).join(', ').replace(/, ([^,]*)$/, ' or $1')}: ${off.length > 1 ? 'those fields are' : 'that field is'} off.`;
}

// The name a saved file downloads as: the user's own name with the new extension, in
// lower case unless the user's extension is all capitals (take.wav gives take.sds,
// Pad Take 1.wav gives Pad Take 1.sds, UPPER.WAV gives UPPER.SDS).
function downloadName(sourceName, format) {
  const dot = sourceName.lastIndexOf('.');
  const base = dot > 0 ? sourceName.slice(0, dot) : sourceName;
  const extension = dot > 0 ? sourceName.slice(dot + 1) : '';
  const capitals = extension !== '' && extension === extension.toUpperCase();
  return `${base}.${capitals ? format.toUpperCase() : format.toLowerCase()}`;
}

// kwm's conversion of the open file with the edits into the chosen format, run by the
// worker in the folder out: the result ({ name, bytes, display }) or null, its message
// shown by the control named by where. Only the latest of several conversions under
// way into the same folder counts: an earlier one gives null.
const conversions = {};
async function convert(out, where) {
  if (channelUnchosen(current)) {
    message(CHOOSE_CHANNEL, where);
    return null;
  }
  const file = current;
  const format = $('save-format').value;
  const destination = `${file.name.replace(/\.[^.]*$/, '')}.${format}`;
  const generation = (conversions[out] || 0) + 1;
  conversions[out] = generation;
  working(1);
  try {
    const run = await workerConvert({
      folder: file.folder, name: file.name, options: optionArguments(), out, destination, withBytes: out !== CHECK_FOLDER,
    });
    if (generation !== conversions[out] || file !== current) return null;
    message(run.message, where);
    if (run.status !== 0) return null;
    return { name: downloadName(file.name, format), bytes: run.bytes, size: run.size, path: run.path, display: run.display, format };
  } finally {
    working(-1);
  }
}

// The result panel: the sample as it will be saved or sent, as kwm -D shows the saved
// file, and the bytes it takes.
function showResult(result) {
  const lines = result ? displayLines(result.display) : [];
  if (result) lines.push(['Size', `${result.size} bytes (${result.format})`]);
  showFields($('result'), lines, (label) => (label === 'Size' ? 'size' : FIELD_OF_LABEL[label]));
}

let result = null;  // the latest check's result, which Play plays
const CHECK_FOLDER = '/work/check';

async function checkEdits() {
  if (!current) return;
  current.edits = formEdits();
  const start = Number($('edit-loopstart').value);
  const end = Number($('edit-loopend').value);
  const looped = $('edit-looptype').value !== 'NO';
  view.setLoop(looped && Number.isInteger(start) && Number.isInteger(end) ? { start, end } : null);
  showSeam(view.loop);
  if (channelUnchosen(current)) {
    result = null;
    showResult(null);
    message(CHOOSE_CHANNEL, 'edit-message');
    return;
  }
  const checked = await convert(CHECK_FOLDER, 'edit-message');
  if (checked || $('edit-message').textContent !== '') {
    result = checked;
    showResult(checked);
  }
}

async function save() {
  if (!current) return;
  const saved = await convert('/work/saved', 'save-message');
  if (!saved) return;
  page.saved = saved;
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([saved.bytes], { type: 'application/octet-stream' }));
  link.download = saved.name;
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 1000);
}

function changeMono() {
  const choice = $('edit-mono').value;
  const loaded = loadSamples(current.folder, current.name, choice === 'MIX' ? 0 : Number(choice || 1));
  if (loaded.message) { message(loaded.message, 'edit-message'); return; }
  view.show(loaded.header.length, view.loop, loaded.header.rate);
  checkEdits();
}

function stop() {
  if (player) player.stop();
  player = null;
}

// The samples Play plays: the result's as it will be saved or sent, read from its bytes;
// the waveform keeps showing the source's.
async function resultSamples() {
  const bytes = result && await workerRead(result.path);
  if (!bytes) return { data: Float32Array.from(samples()), rate: current.header.rate };
  const folder = freshFolder('/work/play');
  writeFile(`${folder}/${result.name}`, bytes);
  const loaded = loadSamples(folder, result.name, -1);
  const data = loaded.message ? new Float32Array(0) : Float32Array.from(samples());
  const choice = $('edit-mono').value;
  loadSamples(current.folder, current.name, choice === 'MIX' ? 0 : Number(choice || 1));
  removeFolder(folder);
  return { data, rate: loaded.message ? current.header.rate : loaded.header.rate, loop: loaded.header && loopOf(loaded.header) };
}

async function play(looped) {
  if (!current) return;
  stop();
  working(1);
  const { data, rate, loop } = await resultSamples().finally(() => working(-1));
  page.played = { length: data.length, rate };
  if (data.length === 0) return;
  audio = audio || new AudioContext();
  // Web Audio buffers hold 3,000 to 768,000 frames a second: other rates play through
  // the playback rate.
  const bufferRate = Math.min(768000, Math.max(3000, rate || 44100));
  const buffer = audio.createBuffer(1, data.length, bufferRate);
  buffer.copyToChannel(data, 0);
  player = audio.createBufferSource();
  player.buffer = buffer;
  player.playbackRate.value = (rate || bufferRate) / bufferRate;
  const playedLoop = result ? loop : view.loop;
  if (looped && playedLoop) {
    player.loop = true;
    player.loopStart = playedLoop.start / bufferRate;
    player.loopEnd = (playedLoop.end + 1) / bufferRate;
  }
  player.connect(audio.destination);
  player.start();
}

// The seam figure of the loop shown, as kwm prints it; a forward loop only.
function showSeam(loop) {
  const forward = $('edit-looptype').value === 'FWD';
  $('seam-figure').textContent = !loop ? 'no loop' : forward ? seamText(loop.start, loop.end) : 'not a forward loop';
}

// Find loop: kwm's /AUTOLOOP on the sample as the edits make it (channel, rate), searching
// its sustained part; the loop found goes into the loop fields as a forward loop.
async function findLoop() {
  if (!current) return;
  if (channelUnchosen(current)) { message(CHOOSE_CHANNEL, 'edit-message'); return; }
  const kept = optionGroups().filter((g) => !['/LOOPSTART', '/LOOPEND', '/LOOPTYPE', '/CROSSFADE', '/TRIM'].includes(g[0]));
  const file = current;
  working(1);
  try {
    const run = await workerConvert({
      folder: file.folder, name: file.name, out: '/work/autoloop', destination: 'FOUND.KWM',
      options: [...kept.flat(), '/AUTOLOOP', $('autoloop-ms').value.trim() || '500'],
    });
    if (file !== current) return;
    message(run.message, 'edit-message');
    if (run.status !== 0) return;
    const fields = Object.fromEntries(displayLines(run.display).map(([label, value]) => [FIELD_OF_LABEL[label], value]));
    const number = (text) => (text || '').replace(/\D/g, '');
    $('edit-loopstart').value = number(fields.loopstart);
    $('edit-loopend').value = number(fields.loopend);
    $('edit-looptype').value = 'FWD';
    await checkEdits();
  } finally {
    working(-1);
  }
}

const view = new WaveView($('waveform'), $('seam'), $('scroll'), (loop, done) => {
  $('edit-loopstart').value = loop.start;
  $('edit-loopend').value = loop.end;
  showSeam(loop);
  if (done) checkEdits();
});

$('open').addEventListener('change', (e) => openFiles(e.target.files));
document.body.addEventListener('dragover', (e) => { e.preventDefault(); document.body.classList.add('dropping'); });
document.body.addEventListener('dragleave', () => document.body.classList.remove('dropping'));
document.body.addEventListener('drop', (e) => {
  e.preventDefault();
  document.body.classList.remove('dropping');
  openFiles(e.dataTransfer.files);
});
for (const id of ['edit-name', 'edit-number', 'edit-channel', 'edit-loopstart', 'edit-loopend', 'edit-looptype', 'edit-bits', 'edit-rate', 'edit-level', 'edit-db', 'edit-dither', 'save-format']) {
  $(id).addEventListener('change', checkEdits);
}
$('edit-mono').addEventListener('change', changeMono);
$('save-format').addEventListener('change', showFormatFields);
showFormatFields();
for (const id of ['crossfade', 'crossfade-ms', 'trim-loop', 'trim-first', 'trim-last']) $(id).addEventListener('change', checkEdits);
// A part chosen on the waveform is the part kept (/TRIM first last).
view.onSelected = ({ first, last }) => {
  $('trim-first').value = first;
  $('trim-last').value = last;
  checkEdits();
};
$('autoloop').addEventListener('click', findLoop);
$('save').addEventListener('click', save);
$('zoom-in').addEventListener('click', () => view.zoom(0.5));
$('zoom-out').addEventListener('click', () => view.zoom(2));
$('zoom-all').addEventListener('click', () => view.whole());
$('play').addEventListener('click', () => play(false));
$('play-loop').addEventListener('click', () => play(true));
$('stop').addEventListener('click', stop);

document.body.dataset.ready = 'true';
// A received dump opens like a file, from its own copy, and joins the queue.
startMidi((folder, name) => openBytes([{ name, bytes: readFile(`${folder}/${name}`) }], true), sendPlan);
startLibrary();
