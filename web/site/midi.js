// The MIDI panel: ports chosen and remembered, a sample received over Web MIDI, and the
// queue sent. The state machines in the module answer every message; the page only
// carries bytes both ways and keeps time.
import { freshFolder, receiving } from './toolkit.js';
import { startSending } from './send.js';

const RECEIVE_FOLDER = '/work/received';
const TICK_MS = 50;
const $ = (id) => document.getElementById(id);
const now = () => performance.now() / 1000;

let access = null;
let transfer = null;  // receiving: { input, output, listener, timer }; sending: { sending }
const OUTCOME = { 2: 'complete', 3: 'failed', 4: 'aborted' };

function fillPorts(select, ports, key) {
  const remembered = localStorage.getItem(key);
  select.replaceChildren();
  ports.forEach((port) => select.add(new Option(port.name || port.id, port.id)));
  if ([...select.options].some((o) => o.value === remembered)) select.value = remembered;
  select.onchange = () => localStorage.setItem(key, select.value);
}

function showPorts() {
  fillPorts($('midi-out'), access.outputs, 'kwm.midi-out');
  fillPorts($('midi-in'), access.inputs, 'kwm.midi-in');
  const ready = access.outputs.size > 0 && access.inputs.size > 0;
  $('midi-status').textContent = ready ? 'MIDI ready.' : 'No MIDI input and output found.';
  $('receive').disabled = !ready || transfer !== null;
  $('send').disabled = !ready || transfer !== null;
}

function send(bytes) {
  if (bytes && transfer) transfer.output.send(bytes);
}

function progress(done, length) {
  $('progress').max = Math.max(1, length);
  $('progress').value = done || 0;
}

function reportOf(status) {
  const sample = status.number === status.asked
    ? `Sample ${status.number}` : `Sample ${status.number} (asked for ${status.asked})`;
  return `${sample}: received ${status.received} samples, ${status.packets} packets, ` +
    `${status.resends} resends asked for.`;
}

function finish(onReceived) {
  const status = receiving.status();
  progress(status.received, status.length);
  if (status.state === 1) return false;  // still running
  transfer.input.removeEventListener('midimessage', transfer.listener);
  clearInterval(transfer.timer);
  transfer = null;
  $('cancel').disabled = true;
  showPorts();
  $('report').dataset.outcome = OUTCOME[status.state] || 'failed';
  if (status.state === 2) {
    $('report').textContent = reportOf(status);
    onReceived(RECEIVE_FOLDER, status.file);
  } else {
    $('report').textContent = status.message;
  }
  return true;
}

function begin() {
  $('receive').disabled = true;
  $('send').disabled = true;
  $('cancel').disabled = false;
  delete $('report').dataset.outcome;
}

function startReceiving(onReceived) {
  const output = access.outputs.get($('midi-out').value);
  const input = access.inputs.get($('midi-in').value);
  if (!output || !input) return;
  const channel = Number($('channel').value);
  const number = Number($('number').value);
  if (!(channel >= 1 && channel <= 16) || !(number >= 0 && number <= 16383)) {
    $('report').textContent = 'Error: Channel 1 to 16, sample number 0 to 16383.';
    return;
  }
  const listener = (event) => {
    if (!transfer) return;
    send(receiving.feed(event.data, now()));
    finish(onReceived);
  };
  transfer = { input, output, listener, timer: 0 };
  begin();
  $('report').textContent = `Asking for sample ${number} on channel ${channel}...`;
  input.addEventListener('midimessage', listener);
  freshFolder(RECEIVE_FOLDER);
  send(receiving.start(RECEIVE_FOLDER, channel, number, now()));
  transfer.timer = setInterval(() => { send(receiving.tick(now())); finish(onReceived); }, TICK_MS);
}

// The queue (from sendPlan: every file with its own options as kwmsend takes them) goes
// out from the panel's sample number on its channel, as kwmsend sends several files.
async function sendQueue(sendPlan) {
  const output = access.outputs.get($('midi-out').value);
  const input = access.inputs.get($('midi-in').value);
  const plan = sendPlan();
  if (!output || !input) return;
  if (!plan || plan.refused) {
    $('report').textContent = plan ? plan.refused : 'Open a sample to send first.';
    return;
  }
  const options = ['/CHANNEL', $('channel').value.trim(), '/NUMBER', $('number').value.trim()];
  begin();
  $('report').textContent = `Sending ${plan.files.map((f) => f.name).join(', ')}...`;
  transfer = {
    sending: startSending({
      output, input, files: plan.files, options,
      onProgress: (status) => progress(status.sent, status.length),
    }),
  };
  const status = await transfer.sending.done;
  transfer = null;
  $('cancel').disabled = true;
  $('report').textContent = status.report.trimEnd();
  $('report').dataset.outcome = OUTCOME[status.outcome] || 'failed';
  showPorts();
}

function cancel(onReceived) {
  if (!transfer) return;
  if (transfer.sending) {
    transfer.sending.cancel();
    return;
  }
  send(receiving.cancel());
  finish(onReceived);
}

// The chosen output and input, while no transfer of this panel runs; null without them.
export function midiPorts() {
  if (!access || transfer) return null;
  const output = access.outputs.get($('midi-out').value);
  const input = access.inputs.get($('midi-in').value);
  return output && input ? { output, input } : null;
}

export async function startMidi(onReceived, sendPlan) {
  $('receive').addEventListener('click', () => startReceiving(onReceived));
  $('send').addEventListener('click', () => sendQueue(sendPlan));
  $('cancel').addEventListener('click', () => cancel(onReceived));
  document.addEventListener('keydown', (e) => { if (e.key === 'Escape') cancel(onReceived); });
  if (!navigator.requestMIDIAccess) {
    $('midi-status').textContent =
      'MIDI is unavailable: this browser has no Web MIDI (use Chrome, Edge or Opera).';
    return;
  }
  try {
    access = await navigator.requestMIDIAccess({ sysex: true });
  } catch (error) {
    $('midi-status').textContent =
      `MIDI is unavailable: access with SysEx was refused (${error.name || error}).`;
    return;
  }
  access.onstatechange = () => { if (!transfer) showPorts(); };
  showPorts();
}
