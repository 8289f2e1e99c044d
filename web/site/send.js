// Sending the queue to a sampler as kwmsend sends it: the module's sending session
// decides every message, resend and pause; the page carries the bytes and keeps time.
import { freshFolder, readFile, SEND, sending, writeFile } from './toolkit.js';

const SEND_FOLDER = '/work/send';
// kwmsend pauses 50 ms after a message's 0xF0 and after its 0xF7; Web MIDI sends a
// System Exclusive message whole, so the first pause comes before it.
const MESSAGE_PAUSE_MS = 50;
const now = () => performance.now() / 1000;
const sleep = (ms) => new Promise((resolve) => { setTimeout(resolve, ms); });

// Sends the files ({ name, folder, options: kwmsend's options for it alone }) with the
// options they share; onProgress gets the status after every action. Gives { done: a
// promise of the last status, cancel() }.
export function startSending({ output, input, files, options, onProgress }) {
  const folder = freshFolder(SEND_FOLDER);
  for (const file of files) writeFile(`${folder}/${file.name}`, readFile(`${file.folder}/${file.name}`));
  let wake = null;
  const listener = (event) => {
    sending.feed(event.data);
    if (wake) wake();
  };
  // One group of arguments a file after the shared ones, parted by empty lines.
  const groups = [options, ...files.map((f) => [...f.options, f.name])];
  const prepared = sending.prepare(folder, groups.map((g) => g.join('\n')).join('\n\n'));

  async function run() {
    if (!prepared) return sending.status();
    input.addEventListener('midimessage', listener);
    try {
      for (;;) {
        const action = sending.next(now());
        if (action === SEND.MESSAGE) {
          const bytes = sending.outbox();
          const paced = sending.paced();
          if (paced) await sleep(MESSAGE_PAUSE_MS);
          output.send(bytes);
          if (paced) await sleep(MESSAGE_PAUSE_MS);
          sending.sent(now());
        } else if (action === SEND.PAUSE) {
          await sleep(sending.pauseMs());
        } else if (action === SEND.AWAIT) {
          await new Promise((resolve) => {
            wake = resolve;
            setTimeout(resolve, Math.max(0, (sending.deadline() - now()) * 1000));
          });
          wake = null;
        } else {
          break;
        }
        onProgress(sending.status());
      }
    } finally {
      input.removeEventListener('midimessage', listener);
    }
    return sending.status();
  }

  return {
    done: run(),
    cancel() {
      sending.cancel();
      if (wake) wake();
    },
  };
}
