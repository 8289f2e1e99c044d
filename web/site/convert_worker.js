// kwm's conversions off the page's main thread: a module of its own, with its own copy of
// the opened files, runs kwm for every check of the edits and every save, so that the
// page never freezes while a large sample converts.
import createKwmModule from './kwm.js';

let errorText = '';
const kwm = await createKwmModule({
  print: () => {},
  printErr: (line) => { errorText += line + '\n'; },
});
const FS = kwm.FS;
const page = kwm._kwm_page_new();

function withText(text, use) {
  const size = kwm.lengthBytesUTF8(text) + 1;
  const pointer = kwm._malloc(size);
  kwm.stringToUTF8(text, pointer, size);
  try { return use(pointer); } finally { kwm._free(pointer); }
}

function errorLine(output) {
  const lines = (output + errorText).split('\n');
  return lines.find((line) => line.startsWith('Error: ') || line.startsWith('Runtime error: ')) ||
    lines.filter((line) => line.trim() !== '').pop() || 'Error';
}

function run(folder, args) {
  FS.chdir(folder);
  errorText = '';
  const status = withText(args.join('\n'), (pointer) => kwm._kwm_run(page, pointer));
  const output = kwm.UTF8ToString(kwm._kwm_output(page));
  return { status, output, message: status === 0 ? '' : errorLine(output) };
}

function removeFolder(path) {
  if (!FS.analyzePath(path).exists) return;
  FS.chdir('/');
  for (const name of FS.readdir(path)) {
    if (name !== '.' && name !== '..') FS.unlink(`${path}/${name}`);
  }
  FS.rmdir(path);
}

function freshFolder(path) {
  removeFolder(path);
  FS.mkdirTree(path);
}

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
