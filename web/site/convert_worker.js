// kwm's conversions off the page's main thread: a module of its own, with its own copy of
// the opened files, runs kwm for every check of the edits and every save, so that the
// page never freezes while a large sample converts.
import { loadKwm } from './kwm_module.js';

const { FS, runKwm: run, freshFolder, removeFolder } = await loadKwm();
const filesIn = (path) => FS.readdir(path).filter((n) => n !== '.' && n !== '..');

// Converts the source with kwm's options into the folder out, then shows the result as
// kwm -D shows it: { status, message, name, size, display }, and its bytes when asked
// (a check of the edits keeps them here: Play asks for them with read).
function convert({ folder, name, options, out, destination, withBytes }) {
  freshFolder(out);
  const converted = run(folder, [...options, name, `${out}/${destination}`]);
  if (converted.status !== 0) return { status: converted.status, message: converted.message };
  const [written] = filesIn(out);
  const shown = run(out, ['-D', written]);
  const path = `${out}/${written}`;
  const size = FS.stat(path).size;
  const bytes = withBytes ? FS.readFile(path) : undefined;
  return { status: 0, message: '', name: written, path, size, bytes, display: shown.output };
}

const OPERATIONS = {
  write({ path, bytes }) {
    FS.mkdirTree(path.slice(0, path.lastIndexOf('/')));
    FS.writeFile(path, bytes);
    return {};
  },
  remove({ folder }) { removeFolder(folder); return {}; },
  read({ path }) { return FS.analyzePath(path).exists ? { bytes: FS.readFile(path) } : {}; },
  convert,
};

self.onmessage = ({ data }) => {
  const reply = OPERATIONS[data.operation](data);
  self.postMessage({ id: data.id, ...reply }, reply.bytes ? [reply.bytes.buffer] : []);
};
self.postMessage({ ready: true });
