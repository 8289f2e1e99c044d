// The page: open a sample, see its header as `kwm -D` shows it with its waveform and
// loop, edit it with kwm's own options and save it through kwm's own conversion.
import {
  filesIn, freshFolder, loadSamples, readFile, removeFolder, runKwm, samples, writeFile,
} from './toolkit.js';
import { WaveView } from './waveform.js';
import { startMidi } from './midi.js';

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
let current = null;  // { folder, name, header, mono, queue: [{ name, bytes }] }
let player = null;
let audio = null;

const page = { saved: null, opened: 0 };
window.kwmPage = page;

function message(text) { $('message').textContent = text; }

// The lines of the display, "<label right-aligned in 14>: <value>".
function displayLines(output) {
  return output.split('\n')
    .filter((line) => line.slice(LABEL_WIDTH, LABEL_WIDTH + 2) === ': ' && line.slice(0, LABEL_WIDTH).trim() !== '')
    .map((line) => [line.slice(0, LABEL_WIDTH).trim(), line.slice(LABEL_WIDTH + 2)]);
}

function showHeader(lines) {
  const list = $('header');
  list.replaceChildren();
  for (const [label, value] of lines) {
    const term = document.createElement('dt');
    term.textContent = label;
    const detail = document.createElement('dd');
    detail.textContent = value;
    if (FIELD_OF_LABEL[label]) detail.dataset.field = FIELD_OF_LABEL[label];
    list.append(term, detail);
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
  const mono = $('edit-mono');
  mono.replaceChildren();
  mono.disabled = header.channels < 2;
  if (header.channels >= 2) {
    for (let c = 1; c <= header.channels; c++) mono.add(new Option(`Channel ${c}`, String(c)));
    mono.add(new Option('Mix of all', 'MIX'));
  }
}

function loopOf(header) {
  return header.loopType === 127 || header.length === 0 ? null
    : { start: header.loopStart, end: header.loopEnd };
}

function showQueue() {
  $('queue').replaceChildren(...current.queue.map((file, i) => {
    const item = document.createElement('li');
    item.textContent = i === 0 ? `${file.name} (open)` : file.name;
    return item;
  }));
}

// Opens the file in its own folder; a file kwm refuses leaves what was open as it was.
function openInFolder(folder, name, queue) {
  const shown = runKwm(folder, ['-D', name]);
  const loaded = shown.status === 0 ? loadSamples(folder, name, -1) : null;
  if (shown.status !== 0 || loaded.message) {
    message(shown.status !== 0 ? shown.message : loaded.message);
    removeFolder(folder);
    return;
  }
  if (current) removeFolder(current.folder);
  stop();
  current = { folder, name, header: loaded.header, mono: '1', queue };
  message('');
  showQueue();
  showHeader(displayLines(shown.output));
  fillEdits(loaded.header);
  view.show(loaded.header.length, loopOf(loaded.header), loaded.header.rate);
  $('save').disabled = false;
  page.opened += 1;
}

// The first file opens; all of them make the queue sent to the sampler.
function openBytes(files) {
  const [{ name, bytes }] = files;
  const folder = freshFolder(`/work/open${++opened}`);
  writeFile(`${folder}/${name}`, bytes);
  openInFolder(folder, name, files);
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

// The processing options, in kwm's order (rate, level, dither); each as one group.
function processingGroups() {
  const h = current.header;
  const groups = [];
  const rate = $('edit-rate').value.trim();
  if (rate !== '' && rate !== String(h.rate)) groups.push(['/RATE', rate]);
  const level = $('edit-level').value;
  const db = $('edit-db').value.trim();
  if (level === '/GAIN') groups.push(['/GAIN', db === '' ? '0' : db]);
  if (level === '/NORMALIZE') groups.push(db === '' ? ['/NORMALIZE'] : ['/NORMALIZE', db]);
  if ($('edit-dither').checked) groups.push(['/DITHER']);
  return groups;
}

// The options of kwm for every field changed from what the file holds, as groups of an
// option and its values.
function optionGroups() {
  const h = current.header;
  const args = [];
  const changed = (id, original) => $(id).value.trim() !== String(original);
  if ($('edit-name').value !== h.name) args.push('/NAME', textArgument($('edit-name').value));
  if (changed('edit-number', h.number)) args.push('/NUMBER', $('edit-number').value.trim());
  if (changed('edit-channel', h.channel)) args.push('/CHANNEL', $('edit-channel').value.trim());
  if (changed('edit-loopstart', h.loopStart)) args.push('/LOOPSTART', $('edit-loopstart').value.trim());
  if (changed('edit-loopend', h.loopEnd)) args.push('/LOOPEND', $('edit-loopend').value.trim());
  if ($('edit-looptype').value !== (LOOP_WORD[h.loopType] || 'FWD')) args.push('/LOOPTYPE', $('edit-looptype').value);
  if (changed('edit-bits', h.bits)) args.push('/FORMAT', $('edit-bits').value.trim());
  if (h.channels > 1) args.push('/MONO', $('edit-mono').value);
  const groups = [];
  for (let i = 0; i < args.length; i += 2) groups.push([args[i], args[i + 1]]);
  return [...groups, ...processingGroups()];
}

function optionArguments() {
  return optionGroups().flat();
}

// What a dump carries not: a name; the MIDI panel gives the number and the channel.
const NOT_SENT = new Set(['/NAME', '/NUMBER', '/CHANNEL']);

// The queue and the edits as kwmsend's options.
function sendPlan() {
  if (!current) return null;
  const options = optionGroups().filter((group) => !NOT_SENT.has(group[0])).flat();
  return { files: current.queue, options };
}

// kwm's conversion of the open file with the edits into the chosen format, in the folder.
function convert(folder) {
  const base = current.name.replace(/\.[^.]*$/, '');
  const format = $('save-format').value;
  freshFolder(folder);
  const run = runKwm(current.folder, [...optionArguments(), current.name, `${folder}/${base}.${format}`]);
  message(run.message);
  if (run.status !== 0) return null;
  const [name] = filesIn(folder);
  return { name, bytes: readFile(`${folder}/${name}`) };
}

function checkEdits() {
  if (!current) return;
  convert('/work/check');
  const start = Number($('edit-loopstart').value);
  const end = Number($('edit-loopend').value);
  const looped = $('edit-looptype').value !== 'NO';
  view.setLoop(looped && Number.isInteger(start) && Number.isInteger(end) ? { start, end } : null);
}

function save() {
  if (!current) return;
  const saved = convert('/work/saved');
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
  const loaded = loadSamples(current.folder, current.name, choice === 'MIX' ? 0 : Number(choice));
  if (loaded.message) { message(loaded.message); return; }
  view.show(loaded.header.length, view.loop, loaded.header.rate);
  checkEdits();
}

function stop() {
  if (player) player.stop();
  player = null;
}

function play(looped) {
  if (!current) return;
  stop();
  const rate = current.header.rate;
  const data = samples();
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
  if (looped && view.loop) {
    player.loop = true;
    player.loopStart = view.loop.start / bufferRate;
    player.loopEnd = (view.loop.end + 1) / bufferRate;
  }
  player.connect(audio.destination);
  player.start();
}

const view = new WaveView($('waveform'), $('seam'), $('scroll'), (loop, done) => {
  $('edit-loopstart').value = loop.start;
  $('edit-loopend').value = loop.end;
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
$('save').addEventListener('click', save);
$('zoom-in').addEventListener('click', () => view.zoom(0.5));
$('zoom-out').addEventListener('click', () => view.zoom(2));
$('zoom-all').addEventListener('click', () => view.whole());
$('play').addEventListener('click', () => play(false));
$('play-loop').addEventListener('click', () => play(true));
$('stop').addEventListener('click', stop);

document.body.dataset.ready = 'true';
// A received dump opens like a file, from its own copy.
startMidi((folder, name) => openBytes([{ name, bytes: readFile(`${folder}/${name}`) }]), sendPlan);
