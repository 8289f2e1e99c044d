// One instance of the WebAssembly module with kwm's runs on its in-memory file system; the
// page and the conversion worker each make their own.
import createKwmModule from './kwm.js';

export async function loadKwm() {
  let errorText = '';
  const kwm = await createKwmModule({
    print: () => {},
    printErr: (line) => { errorText += line + '\n'; },
  });
  const FS = kwm.FS;
  // What the module keeps between calls (the last run's output, the opened samples, the
  // transfers) is this instance's, made once here and handed to every call.
  const page = kwm._kwm_page_new();

  function withText(text, use) {
    const size = kwm.lengthBytesUTF8(text) + 1;
    const pointer = kwm._malloc(size);
    kwm.stringToUTF8(text, pointer, size);
    try { return use(pointer); } finally { kwm._free(pointer); }
  }

  // The line a failed run ends with, as kwm writes it.
  function errorLine(output) {
    const lines = (output + errorText).split('\n');
    return lines.find((line) => line.startsWith('Error: ') || line.startsWith('Runtime error: ')) ||
      lines.filter((line) => line.trim() !== '').pop() || 'Error';
  }

  // Runs kwm with the arguments in the folder; gives its exit status, what it wrote and
  // the message of a failure.
  function runKwm(folder, args) {
    FS.chdir(folder);
    errorText = '';
    const status = withText(args.join('\n'), (pointer) => kwm._kwm_run(page, pointer));
    const output = kwm.UTF8ToString(kwm._kwm_output(page));
    return { status, output, message: status === 0 ? '' : errorLine(output) };
  }

  function removeFolder(path) {
    if (!FS.analyzePath(path).exists) return;
    FS.chdir('/');  // a folder in use cannot go
    for (const name of FS.readdir(path)) {
      if (name !== '.' && name !== '..') FS.unlink(`${path}/${name}`);
    }
    FS.rmdir(path);
  }

  // A fresh empty folder for one file or one run.
  function freshFolder(path) {
    removeFolder(path);
    FS.mkdirTree(path);
    return path;
  }

  function clearErrors() { errorText = ''; }

  return { kwm, FS, page, withText, errorLine, clearErrors, runKwm, removeFolder, freshFolder };
}
