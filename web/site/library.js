// The library panel: the sampler's slots with their names, a backup of the slots chosen
// (kwmrecv's own steps in the module) into a folder the user picks or one .zip, and a
// restore of a backup into the slots its names start with (kwmsend /NUMBER FROM-NAME).
import { freshFolder, library, readFile, writeFile } from './toolkit.js';
import { midiPorts } from './midi.js';
import { startSending } from './send.js';
import { unzip, zipStored } from './zip.js';

const BACKUP_FOLDER = '/work/backup';
const RESTORE_FOLDER = '/work/restore';
const TICK_MS = 50;
const OUTCOME = { 2: 'complete', 3: 'failed', 4: 'aborted' };
const $ = (id) => document.getElementById(id);
const now = () => performance.now() / 1000;

let session = null;  // the names or the backup under way
let restoring = null;  // the restore under way: its sending session

function report(text, outcome) {
  $('library-report').textContent = text;
  if (outcome) $('library-report').dataset.outcome = outcome;
  else delete $('library-report').dataset.outcome;
}

// While the library uses MIDI, the MIDI panel's own transfers wait.
function busy(on) {
  for (const id of ['ask-names', 'backup', 'restore', 'receive', 'send']) $(id).disabled = on;
}

function cell(row, text) {
  const td = document.createElement('td');
  td.textContent = text;
  row.append(td);
  return td;
}

// The slot list: one row a slot, its number (with the checkbox that chooses it), its
// name and its status.
function showSlots(rows) {
  const checked = new Set(checkedSlots());
  const known = new Set([...$('slot-list').tBodies[0].rows].map((r) => Number(r.dataset.slot)));
  $('slot-list').tBodies[0].replaceChildren(...rows.map((slot) => {
    const row = document.createElement('tr');
    row.dataset.slot = slot.number;
    const first = cell(row, '');
    const label = document.createElement('label');
    const box = document.createElement('input');
    box.type = 'checkbox';
    box.checked = known.has(slot.number) ? checked.has(slot.number) : slot.status !== 'no answer';
    box.setAttribute('aria-label', `Slot ${slot.number}`);
    label.append(box, ` ${slot.number}`);
    first.append(label);
    cell(row, slot.name);
    cell(row, slot.status);
    return row;
  }));
}

function checkedSlots() {
  return [...$('slot-list').tBodies[0].rows]
    .filter((row) => row.querySelector('input').checked).map((row) => Number(row.dataset.slot));
}

// kwmrecv's closing table of a backup, as a table of the page.
function showTable(status) {
  const table = $('backup-table');
  const head = document.createElement('tr');
  for (const title of status.columns) {
    const th = document.createElement('th');
    th.scope = 'col';
    th.textContent = title;
    head.append(th);
  }
  table.tHead.replaceChildren(head);
  table.tBodies[0].replaceChildren(...status.rows.map((slot) => {
    const row = document.createElement('tr');
    cell(row, String(slot.number));
    if (slot.text) {
      cell(row, slot.text).colSpan = status.columns.length - 1;
    } else {
      [slot.name, slot.samples, slot.bits, slot.rate, slot.file].forEach((v) => cell(row, String(v)));
    }
    return row;
  }));
  table.caption.textContent = status.total;
  table.hidden = false;
}

// Where the backup's files go: a folder the user picked, or one .zip at the end.
async function backupTarget() {
  if (!window.showDirectoryPicker) return { zip: [] };
  try {
    return { folder: await window.showDirectoryPicker({ id: 'kwm-backup', mode: 'readwrite' }) };
  } catch (error) {
    return error.name === 'AbortError' ? null : { zip: [] };
  }
}

// A complete file into the target; the folder's copy takes its name only once written.
async function keep(target, name, bytes) {
  if (target.zip) { target.zip.push({ name, bytes }); return; }
  const handle = await target.folder.getFileHandle(name, { create: true });
  const writable = await handle.createWritable();
  await writable.write(bytes);
  await writable.close();
}

function download(name, bytes) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([bytes], { type: 'application/zip' }));
  link.download = name;
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 1000);
}

// Runs the names or the backup to its end; gives the last status.
function run(ports, backup, slots, target) {
  const folder = freshFolder(BACKUP_FOLDER);
  const send = (messages) => { for (const m of messages) ports.output.send(m); };
  const started = library.start(backup, Number($('channel').value), slots, $('backup-format').value, folder, now());
  send(started.messages);
  if (!started.started) return Promise.resolve(library.status());
  const kept = new Set();
  let writing = Promise.resolve();
  return new Promise((resolve) => {
    const step = () => {
      const status = library.status();
      if (backup) {
        for (const slot of status.rows) {
          if (slot.file && slot.status === 'saved' && !kept.has(slot.file)) {
            kept.add(slot.file);
            const bytes = readFile(`${folder}/${slot.file}`);
            writing = writing.then(() => keep(target, slot.file, bytes));
          }
        }
      }
      showSlots(mergeRows(status.rows, backup));
      $('library-progress').max = Math.max(1, status.length);
      $('library-progress').value = status.received;
      if (status.state === 1) return;
      ports.input.removeEventListener('midimessage', listener);
      clearInterval(timer);
      session = null;
      writing.then(() => resolve(status));
    };
    const listener = (event) => { if (session) { send(library.feed(event.data, now())); step(); } };
    const timer = setInterval(() => { if (session) { send(library.tick(now())); step(); } }, TICK_MS);
    session = {
      cancel() { send(library.cancel()); step(); },
    };
    ports.input.addEventListener('midimessage', listener);
  });
}

// A backup's rows over the slot list's: the slots it did get their new status, the
// others keep theirs.
let listed = [];
function mergeRows(rows, backup) {
  if (!backup) { listed = rows; return rows; }
  const byNumber = new Map(listed.map((slot) => [slot.number, slot]));
  for (const slot of rows) byNumber.set(slot.number, slot);
  return [...byNumber.values()];
}

async function askNames() {
  const ports = midiPorts();
  if (!ports || session || restoring) { report(ports ? '' : 'Choose a MIDI output and input first.'); return; }
  busy(true);
  listed = [];
  $('slot-list').tBodies[0].replaceChildren();
  report(`Asking the names of slots ${$('slots').value.trim()}...`);
  const status = await run(ports, false, $('slots').value.trim());
  busy(false);
  report(status.message || `${status.rows.length} slots asked.`, OUTCOME[status.state]);
}

async function backUp() {
  const ports = midiPorts();
  if (!ports || session || restoring) { report(ports ? '' : 'Choose a MIDI output and input first.'); return; }
  const chosen = $('slot-list').tBodies[0].rows.length > 0 ? checkedSlots().join(',') : $('slots').value.trim();
  if (chosen === '') { report('Choose the slots to back up first.', 'failed'); return; }
  const target = await backupTarget();
  if (!target) return;
  busy(true);
  $('backup-table').hidden = true;
  report(`Backing up slots ${chosen}...`);
  const status = await run(ports, true, chosen, target);
  busy(false);
  if (status.rows.length > 0) showTable(status);
  if (target.zip && target.zip.length > 0) {
    const name = `KWM backup ${new Date().toISOString().slice(0, 10)}.zip`;
    const bytes = zipStored(target.zip);
    window.kwmPage.backup = { name, bytes, files: target.zip.map((f) => f.name) };
    download(name, bytes);
  } else if (target.zip) {
    window.kwmPage.backup = { name: '', bytes: null, files: [] };
  }
  report(status.message || status.total, OUTCOME[status.state]);
}

// The files of a drop: a folder's files (its subfolders too), a .zip's, or the files.
async function droppedFiles(items) {
  const entries = [...items].map((item) => item.webkitGetAsEntry && item.webkitGetAsEntry()).filter(Boolean);
  const files = [];
  const walk = async (entry) => {
    if (entry.isFile) {
      files.push(await new Promise((resolve, reject) => entry.file(resolve, reject)));
    } else if (entry.isDirectory) {
      const reader = entry.createReader();
      for (;;) {
        const batch = await new Promise((resolve, reject) => reader.readEntries(resolve, reject));
        if (batch.length === 0) break;
        for (const child of batch) await walk(child);
      }
    }
  };
  for (const entry of entries) await walk(entry);
  return files;
}

// Every file, a .zip opened into its files, with its bytes.
async function restoreFiles(list) {
  const files = [];
  for (const file of list) {
    const bytes = new Uint8Array(await file.arrayBuffer());
    const unpacked = /\.zip$/i.test(file.name) ? await unzip(bytes) : null;
    if (unpacked) files.push(...unpacked);
    else files.push({ name: file.name.slice(file.name.lastIndexOf('/') + 1), bytes });
  }
  return files.sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
}

// Sends each file to the slot its name starts with, as kwmsend /NUMBER FROM-NAME: a name
// without a number refuses the whole restore before anything is sent.
async function restore(list) {
  const ports = midiPorts();
  if (!ports || session || restoring) { report(ports ? '' : 'Choose a MIDI output and input first.'); return; }
  const files = await restoreFiles(list);
  if (files.length === 0) { report('No file to restore.', 'failed'); return; }
  const folder = freshFolder(RESTORE_FOLDER);
  for (const file of files) writeFile(`${folder}/${file.name}`, file.bytes);
  busy(true);
  report(`Restoring ${files.map((f) => f.name).join(', ')}...`);
  restoring = startSending({
    ...ports,
    files: files.map((file) => ({ name: file.name, folder, options: [] })),
    options: ['/CHANNEL', $('channel').value.trim(), '/NUMBER', 'FROM-NAME'],
    onProgress: (status) => {
      $('library-progress').max = Math.max(1, status.length);
      $('library-progress').value = status.sent;
    },
  });
  const status = await restoring.done;
  restoring = null;
  busy(false);
  report(status.report.trimEnd(), OUTCOME[status.outcome] || 'failed');
}

function cancel() {
  if (session) session.cancel();
  if (restoring) restoring.cancel();
}

export function startLibrary() {
  $('library-toggle').addEventListener('click', () => {
    const open = $('library').hidden;
    $('library').hidden = !open;
    $('library-toggle').setAttribute('aria-expanded', String(open));
    if (open) $('slots').focus();
  });
  $('ask-names').addEventListener('click', askNames);
  $('backup').addEventListener('click', backUp);
  $('restore').addEventListener('click', () => $('restore-files').click());
  $('restore-files').addEventListener('change', (e) => {
    const list = [...e.target.files];
    e.target.value = '';
    if (list.length > 0) restore(list);
  });
  const panel = $('library');
  panel.addEventListener('dragover', (e) => { e.preventDefault(); e.stopPropagation(); });
  panel.addEventListener('drop', async (e) => {
    e.preventDefault();
    e.stopPropagation();
    document.body.classList.remove('dropping');
    const dropped = [...e.dataTransfer.files];  // the drop's data last only this turn
    const fromFolders = droppedFiles(e.dataTransfer.items);
    const files = await fromFolders;
    restore(files.length > 0 ? files : dropped);
  });
  document.addEventListener('keydown', (e) => { if (e.key === 'Escape') cancel(); });
}
