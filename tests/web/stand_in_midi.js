// A Web MIDI access object that plays a sampler. Sending a dump with the handshake: on the
// Dump Request it sends the dump header, on each ACK the next message of the dump, and
// stops after `stallAfter` data packets. Receiving one: it answers the dump header and
// each data packet as `script` says. With `slots` ({ number: { dump, name, cancels,
// stallAfter } }) it is a library: a name request gets the slot's name (none from an empty
// slot or one whose name is null), a Dump Request the slot's dump (a slot that cancels
// answers CANCEL, an empty slot nothing). It keeps every message the page sent, with the
// time.
(() => {
  const listeners = new Set();
  const sampler = {
    dump: [], stallAfter: Infinity, received: [], times: [], next: 0,
    // header: ACK, NAK, WAIT (then ACK), CANCEL, SILENT, LATE (ACK after lateMs); packets:
    // { packet number: NAK, WAIT or CANCEL } for its first copy, the others get an ACK
    // (none after a NAK or silence to the header); delayMs before each answer;
    // realTime: 0xF8 bytes before, inside and after every answer.
    script: { header: 'ACK', packets: {}, delayMs: 0, lateMs: 3200, realTime: false },
    answered: new Set(),
    slots: null,
  };
  const input = {
    id: 'sampler-in', name: 'Test sampler', type: 'input', state: 'connected', onmidimessage: null,
    addEventListener(type, f) { if (type === 'midimessage') listeners.add(f); },
    removeEventListener(type, f) { listeners.delete(f); },
  };
  function deliver(bytes, ms = 1) {
    setTimeout(() => {
      const event = { data: new Uint8Array(bytes), timeStamp: performance.now() };
      listeners.forEach((f) => f(event));
      if (input.onmidimessage) input.onmidimessage(event);
    }, ms);
  }
  function sendNext() {
    if (sampler.next < sampler.dump.length && sampler.next <= sampler.stallAfter) {
      deliver(sampler.dump[sampler.next++]);
    }
  }
  const SUB_ID = { ACK: 0x7f, NAK: 0x7e, WAIT: 0x7c, CANCEL: 0x7d };
  function answer(word, channel, number, ms) {
    const reply = [0xf0, 0x7e, channel, SUB_ID[word], number, 0xf7];
    const delay = ms + sampler.script.delayMs;
    if (!sampler.script.realTime) { deliver(reply, delay); return; }
    deliver([0xf8], delay);
    deliver([...reply.slice(0, 3), 0xf8, ...reply.slice(3), 0xf8], delay);
  }
  function take(bytes) {
    const s = sampler.script;
    const [channel, subId, number] = [bytes[2], bytes[3], bytes[4]];
    if (subId === 0x01) {
      const word = s.header === 'LATE' ? 'ACK' : s.header;
      if (word === 'SILENT') return;
      answer(word, channel, 0, s.header === 'LATE' ? s.lateMs : 0);
      if (word === 'WAIT') answer('ACK', channel, 0, 100);
      return;
    }
    if (s.header === 'NAK' || s.header === 'SILENT') return;
    const first = !sampler.answered.has(number);
    sampler.answered.add(number);
    const word = (first && s.packets[number]) || 'ACK';
    answer(word, channel, number, 0);
    if (word === 'WAIT') answer('ACK', channel, number, 100);
  }
  function nameOf(bytes) {
    const slot = sampler.slots[bytes[5] | (bytes[6] << 7)];
    if (!slot || slot.name === null) return;
    const text = Array.from(new TextEncoder().encode(slot.name));
    deliver([0xf0, 0x7e, bytes[2], 0x05, 0x03, bytes[5], bytes[6], 0, text.length, ...text, 0xf7]);
  }
  function dumpOf(bytes) {
    const slot = sampler.slots[bytes[4] | (bytes[5] << 7)];
    if (!slot) return;
    if (slot.cancels) { deliver([0xf0, 0x7e, bytes[2], 0x7d, 0, 0xf7]); return; }
    sampler.dump = slot.dump;
    sampler.stallAfter = slot.stallAfter === undefined ? Infinity : slot.stallAfter;
    sampler.next = 0;
    sendNext();
  }
  const output = {
    id: 'sampler-out', name: 'Test sampler', type: 'output', state: 'connected',
    send(data) {
      const bytes = Array.from(data);
      sampler.received.push(bytes);
      sampler.times.push(performance.now());
      if (sampler.slots && bytes[3] === 0x05 && bytes[4] === 0x04) nameOf(bytes);
      else if (sampler.slots && bytes[3] === 0x03) dumpOf(bytes);
      else if (bytes[3] === 0x03) { sampler.next = 0; sendNext(); }  // Dump Request
      else if (bytes[3] === 0x7f) sendNext();                   // ACK
      else if (bytes[3] === 0x01 || bytes[3] === 0x02) take(bytes);  // header, packet
    },
  };
  navigator.requestMIDIAccess = async () => ({
    inputs: new Map([[input.id, input]]), outputs: new Map([[output.id, output]]),
    sysexEnabled: true, onstatechange: null,
  });
  window.testSampler = sampler;
})();
