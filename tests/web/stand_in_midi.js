// A Web MIDI access object that plays a sampler sending a dump with the handshake: on the
// Dump Request it sends the dump header, on each ACK the next message of the dump. It
// stops after `stallAfter` data packets, and keeps every message the page sent.
(() => {
  const listeners = new Set();
  const sampler = { dump: [], stallAfter: Infinity, received: [], next: 0 };
  const input = {
    id: 'sampler-in', name: 'Test sampler', type: 'input', state: 'connected', onmidimessage: null,
    addEventListener(type, f) { if (type === 'midimessage') listeners.add(f); },
    removeEventListener(type, f) { listeners.delete(f); },
  };
  function deliver(bytes) {
    setTimeout(() => {
      const event = { data: new Uint8Array(bytes), timeStamp: performance.now() };
      listeners.forEach((f) => f(event));
      if (input.onmidimessage) input.onmidimessage(event);
    }, 1);
  }
  function sendNext() {
    if (sampler.next < sampler.dump.length && sampler.next <= sampler.stallAfter) {
      deliver(sampler.dump[sampler.next++]);
    }
  }
  const output = {
    id: 'sampler-out', name: 'Test sampler', type: 'output', state: 'connected',
    send(data) {
      const bytes = Array.from(data);
      sampler.received.push(bytes);
      if (bytes[3] === 0x03) { sampler.next = 0; sendNext(); }  // Dump Request
      else if (bytes[3] === 0x7f) sendNext();                   // ACK
    },
  };
  navigator.requestMIDIAccess = async () => ({
    inputs: new Map([[input.id, input]]), outputs: new Map([[output.id, output]]),
    sysexEnabled: true, onstatechange: null,
  });
  window.testSampler = sampler;
})();
