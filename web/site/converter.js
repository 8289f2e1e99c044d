// The page's side of the conversion worker (convert_worker.js): each call gives a promise
// of the worker's answer. Calls are answered in the order they were made.
const worker = new Worker(new URL('./convert_worker.js', import.meta.url), { type: 'module' });
const waiting = new Map();
let next = 0;
const ready = new Promise((resolve) => {
  worker.addEventListener('message', function first({ data }) {
    if (data.ready) { worker.removeEventListener('message', first); resolve(); }
  });
});
worker.addEventListener('message', ({ data }) => {
  if (data.id === undefined) return;
  waiting.get(data.id)(data);
  waiting.delete(data.id);
});

async function call(operation, fields, transfer = []) {
  await ready;
  const id = next++;
  return new Promise((resolve) => {
    waiting.set(id, resolve);
    worker.postMessage({ id, operation, ...fields }, transfer);
  });
}

// A copy of the file's bytes in the worker's file system.
export const workerWrite = (path, bytes) => call('write', { path, bytes: bytes.slice() });
export const workerRemove = (folder) => call('remove', { folder });
// kwm with the options converts the file name in folder into out/destination: gives
// { status, message, name, path, size, display } (display: kwm -D of the result), with
// bytes when job.withBytes.
export const workerConvert = (job) => call('convert', job);
// The bytes of a file in the worker's file system (undefined when there is none).
export const workerRead = async (path) => (await call('read', { path })).bytes;
