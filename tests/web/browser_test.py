#!/usr/bin/python3
"""The page in headless Chromium against the built kwm: opening each format shows what
`kwm -D` shows, saving gives the bytes kwm writes, a refused file shows kwm's message,
a dump from a stand-in sampler over Web MIDI arrives exactly, and Cancel and Esc send the
CANCEL; sending to a stand-in sampler puts on the wire the messages of kwm's SDS file
(what kwmsend sends) whatever the sampler answers; FLAC files of the flac command open,
and saving as FLAC and resampling give kwm's bytes; the waveform zooms at the pointer and
its loop markers move by pointer and keys; axe-core (tests/web's npm package) finds no
serious or critical violation and every control has a label; Tab reaches every control
with a clear focus ring, and Enter and Space work it. Saves screenshots of a looped
sample at 1280x800 and at 500 px wide to docs/web-page.png and docs/web-page-narrow.png.

    tests/web/browser_test.py [--site build-web/site] [--kwm build/kwm] [--kwmsend build/kwmsend]
"""
import argparse
import base64
import functools
import http.server
import io
import math
import os
import re
import struct
import subprocess
import sys
import tempfile
import threading
import time
import zipfile

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.actions.action_builder import ActionBuilder
from selenium.webdriver.common.actions.wheel_input import ScrollOrigin
from selenium.webdriver.common.keys import Keys

from accessibility import axe_violations, close_dialog, describe, open_panel, panels, tab_stops, unnamed_controls

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
FIELD_OF_LABEL = {
    'Sample name': 'name', 'MIDI channel': 'channel', 'Sample number': 'number',
    'Format': 'bits', 'Rate': 'rate', 'Length': 'length', 'Loop start': 'loopstart',
    'Loop end': 'loopend', 'Loop type': 'looptype', 'Channels': 'channels',
}
FORMATS = ['SDS', 'WAV', 'AIFF', 'SMP', 'KWM', 'FLAC']
failures = []


def check(ok, what):
    print(('ok   ' if ok else 'FAIL ') + what)
    if not ok:
        failures.append(what)


def wav_bytes(frames, channels, rate, loop=None):
    """16-bit PCM WAV; loop (start, end) as a smpl chunk with inclusive frames."""
    data = b''.join(struct.pack('<' + 'h' * channels, *frame) for frame in frames)
    chunks = b'fmt ' + struct.pack('<IHHIIHH', 16, 1, channels, rate, rate * 2 * channels,
                                   2 * channels, 16)
    chunks += b'data' + struct.pack('<I', len(data)) + data
    if loop:
        smpl = struct.pack('<9I', 0, 0, 0, 60, 0, 0, 0, 1, 0)
        smpl += struct.pack('<6I', 0, 0, loop[0], loop[1], 0, 0)
        chunks += b'smpl' + struct.pack('<I', len(smpl)) + smpl
    return b'RIFF' + struct.pack('<I', 4 + len(chunks)) + b'WAVE' + chunks


def looped_tone():
    """LOOPED.WAV's samples: 3000 at 22050 Hz, looped from 700 to 2499."""
    return [(round(12000 * math.sin(i / 9.0) + 3000 * math.sin(i / 2.3)),) for i in range(3000)]


def make_fixtures(kwm, folder):
    tone = looped_tone()
    with open(os.path.join(folder, 'LOOPED.WAV'), 'wb') as f:
        f.write(wav_bytes(tone, 1, 22050, loop=(700, 2499)))
    stereo = [(round(9000 * math.sin(i / 7.0)), round(-5000 * math.sin(i / 3.0))) for i in range(1200)]
    with open(os.path.join(folder, 'STEREO.WAV'), 'wb') as f:
        f.write(wav_bytes(stereo, 2, 44100))
    with open(os.path.join(folder, 'BAD.WAV'), 'wb') as f:
        f.write(b'RIFF\x0c\x00\x00\x00WAVEjunk\x00\x00\x00\x00')
    for name, length, scale in [('SHORT.WAV', 200, 7000), ('SHORT2.WAV', 120, -4000)]:
        with open(os.path.join(folder, name), 'wb') as f:
            f.write(wav_bytes([(round(scale * math.sin(i / 5.0)),) for i in range(length)], 1, 32000))
    for ext in ['SDS', 'AIF', 'SMP', 'KWM']:
        kwm_run(kwm, folder, ['LOOPED.WAV', 'LOOPED.' + ext])
    # A take at 44.1 kHz, and FLAC files as the flac command writes them.
    take = [(round(14000 * math.sin(i / 11.0) + 2500 * math.sin(i / 1.7)),) for i in range(9000)]
    with open(os.path.join(folder, 'take 44k.wav'), 'wb') as f:
        f.write(wav_bytes(take, 1, 44100, loop=(1000, 8499)))
    for source, flac in [('take 44k.wav', 'take.flac'), ('STEREO.WAV', 'stereo.flac'),
                         ('LOOPED.WAV', 'looped.flac')]:
        subprocess.run(['flac', '--silent', '--force', '-o', flac, source], cwd=folder, check=True)
    return ['LOOPED.WAV', 'LOOPED.SDS', 'LOOPED.AIF', 'LOOPED.SMP', 'LOOPED.KWM', 'STEREO.WAV']


def kwm_run(kwm, folder, args):
    return subprocess.run([kwm] + args, cwd=folder, capture_output=True, text=True)


def display_fields(output):
    fields = {}
    for line in output.split('\n'):
        label = line[:14].strip()
        if line[14:16] == ': ' and label in FIELD_OF_LABEL:
            fields[FIELD_OF_LABEL[label]] = line[16:]
    return fields


def error_line(output):
    return next(line for line in output.split('\n') if line.startswith('Error: '))


def serve(site):
    class QuietHandler(http.server.SimpleHTTPRequestHandler):
        def log_message(self, *args):  # the checks are the output
            pass
    handler = functools.partial(QuietHandler, directory=site)
    server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def start_browser(profile):
    options = webdriver.ChromeOptions()
    options.binary_location = '/usr/bin/chromium'
    for flag in ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
                 '--disable-background-networking', '--disable-component-update', '--disable-sync',
                 '--user-data-dir=' + profile, '--window-size=1100,1400']:
        options.add_argument(flag)
    driver = webdriver.Chrome(service=Service('/usr/bin/chromedriver'), options=options)
    with open(os.path.join(ROOT, 'tests/web/stand_in_midi.js')) as f:
        driver.execute_cdp_cmd('Page.addScriptToEvaluateOnNewDocument', {'source': f.read()})
    driver.execute_cdp_cmd('Page.addScriptToEvaluateOnNewDocument', {'source': WITHOUT_MIDI})
    return driver


# Loaded with ?midi=none the page meets a browser without Web MIDI; with ?midi=refused one
# whose user refused the permission.
WITHOUT_MIDI = """(() => {
  const mode = new URLSearchParams(location.search).get('midi');
  const refuse = () => Promise.reject(new DOMException('Permission denied', 'NotAllowedError'));
  if (mode === 'none') Object.defineProperty(navigator, 'requestMIDIAccess', {value: undefined});
  if (mode === 'refused') Object.defineProperty(navigator, 'requestMIDIAccess', {value: refuse});
})();"""


def wait_for(driver, script, what, seconds=15):
    end = time.time() + seconds
    while time.time() < end:
        value = driver.execute_script(script)
        if value:
            return value
        time.sleep(0.05)
    raise AssertionError('timed out waiting for ' + what)


def open_file(driver, path):
    """Opens the file; gives the page's message (empty when it opened)."""
    before = driver.execute_script('return window.kwmPage.opened')
    driver.execute_script("document.getElementById('message').textContent = 'waiting'")
    driver.find_element(By.ID, 'open').send_keys(path)
    wait_for(driver, "return window.kwmPage.opened > %d || document.getElementById('message')"
             ".textContent !== 'waiting'" % before, 'the file to open')
    driver.execute_script("document.getElementById('open').value = ''")
    return text_of(driver, 'message')


def text_of(driver, id):
    # textContent: the element's text with every blank, as kwm wrote it
    return driver.execute_script('return document.getElementById(arguments[0]).textContent', id)


def page_fields(driver, panel='header'):
    return driver.execute_script(
        "const f = {}; document.querySelectorAll('#' + arguments[0] + ' [data-field]').forEach("
        "(e) => { f[e.dataset.field] = e.textContent; }); return f;", panel)


def settled(driver):
    """Waits until the page's conversions are done."""
    wait_for(driver, 'return window.kwmPage.busy === 0', 'the conversions', 30)


def save(driver, fmt, edits=None):
    """Saves in the format after the edits (id: value); gives the bytes, or the message."""
    driver.execute_script(
        "window.kwmPage.saved = null;"
        "for (const [id, value] of Object.entries(arguments[0])) {"
        "  const e = document.getElementById(id);"
        "  if (e.type === 'checkbox') e.checked = value; else e.value = value;"
        "  e.dispatchEvent(new Event('change')); }"
        "document.getElementById('save').click();", dict(edits or {}, **{'save-format': fmt}))
    wait_for(driver, "return window.kwmPage.saved || document.getElementById('save-message').textContent",
             'the save', 30)
    settled(driver)
    encoded = driver.execute_script(
        "const s = window.kwmPage.saved; if (!s) return null; let t = '';"
        "for (let i = 0; i < s.bytes.length; i += 8192) t += String.fromCharCode(...s.bytes.subarray(i, i + 8192));"
        "return btoa(t);")
    if encoded is None:
        return text_of(driver, 'save-message')
    return base64.b64decode(encoded)


def in_page_terms(saved):
    """kwm's message as the page shows it: no command-line help page to point at (bytes
    pass unchanged)."""
    if isinstance(saved, bytes):
        return saved
    return re.sub(r"\s*'kwm \?E'\s*for help\.", '', saved)


def native_save(kwm, folder, source, fmt, options=()):
    out = tempfile.mkdtemp(dir=folder)
    destination = os.path.join(out, os.path.splitext(source)[0] + '.' + fmt)
    run = kwm_run(kwm, folder, list(options) + [source, destination])
    if run.returncode != 0:
        return error_line(run.stdout)
    with open(os.path.join(out, os.listdir(out)[0]), 'rb') as f:
        return f.read()


def sysex_messages(data):
    messages, start = [], 0
    for i, byte in enumerate(data):
        if byte == 0xF7:
            messages.append(list(data[start:i + 1]))
            start = i + 1
    return messages


def test_open_and_save(driver, kwm, folder, fixtures):
    for name in fixtures:
        message = open_file(driver, os.path.join(folder, name))
        shown = display_fields(kwm_run(kwm, folder, ['-D', name]).stdout)
        fields = page_fields(driver)
        check(message == '' and fields == shown, f'{name} shows the fields of kwm -D')
        options = ['/MONO', 'MIX'] if name == 'STEREO.WAV' else []
        edits = {'edit-mono': 'MIX'} if options else {}
        for fmt in FORMATS:
            ours = save(driver, fmt, edits)
            theirs = native_save(kwm, folder, name, fmt, options)
            check(ours == theirs, f'{name} saved as {fmt} is what kwm writes')


# Names as users' files have them; the page opens each as kwm opens it, by picker and by
# drop, and saves under the user's name with the new extension.
REAL_NAMES = [('take.wav', 'take.sds'), ('Pad Take 1.wav', 'Pad Take 1.sds'),
              ('\u00dcn\u00efcode.aif', '\u00dcn\u00efcode.sds'), ('UPPER.WAV', 'UPPER.SDS'),
              ('a.b.c.kwm', 'a.b.c.sds'), ('a.b.c.flac', 'a.b.c.sds')]
# The fixture each name's extension holds.
REAL_NAME_SOURCES = {'.wav': 'LOOPED.WAV', '.aif': 'LOOPED.AIF', '.kwm': 'LOOPED.KWM',
                     '.flac': 'looped.flac'}


def drop_file(driver, path):
    """Drops the file on the page as a file manager does; gives the page's message."""
    with open(path, 'rb') as f:
        encoded = base64.b64encode(f.read()).decode()
    before = driver.execute_script('return window.kwmPage.opened')
    driver.execute_script(
        "document.getElementById('message').textContent = 'waiting';"
        "const bytes = Uint8Array.from(atob(arguments[0]), (c) => c.charCodeAt(0));"
        "const files = new DataTransfer(); files.items.add(new File([bytes], arguments[1]));"
        "document.body.dispatchEvent(new DragEvent('drop', { dataTransfer: files, bubbles: true, cancelable: true }));",
        encoded, os.path.basename(path))
    wait_for(driver, "return window.kwmPage.opened > %d || document.getElementById('message')"
             ".textContent !== 'waiting'" % before, 'the file to open')
    return text_of(driver, 'message')


def test_real_names(driver, kwm, folder):
    for name, saved_as in REAL_NAMES:
        source = REAL_NAME_SOURCES[os.path.splitext(name)[1].lower()]
        with open(os.path.join(folder, source), 'rb') as f, open(os.path.join(folder, name), 'wb') as g:
            g.write(f.read())
        shown = display_fields(kwm_run(kwm, folder, ['-D', name]).stdout)
        for how, opener in [('picker', open_file), ('drop', drop_file)]:
            message = opener(driver, os.path.join(folder, name))
            check(message == '' and page_fields(driver) == shown, f'{name} opens by {how} as kwm -D shows it: {message}')
        ours = save(driver, 'SDS')
        saved = driver.execute_script('return window.kwmPage.saved && window.kwmPage.saved.name')
        check(ours == native_save(kwm, folder, name, 'SDS') and saved == saved_as,
              f'{name} saves kwm\'s bytes as {saved_as} ({saved})')


# Edits as the page takes them and the options kwm takes for them; one refused.
EDIT_CASES = [
    ('SDS', {'edit-number': '77', 'edit-channel': '5', 'edit-loopstart': '100',
             'edit-loopend': '1999'}, ['/NUMBER', '77', '/CHANNEL', '5', '/LOOPSTART', '100',
                                       '/LOOPEND', '1999']),
    ('KWM', {'edit-name': 'Grand Piano', 'edit-looptype': 'ALT', 'edit-bits': '12'},
     ['/NAME', "'Grand Piano'", '/LOOPTYPE', 'ALT', '/FORMAT', '12']),
    # WAV keeps no sample number: the field is off, and the save is kwm's without it.
    ('WAV', {'edit-number': '$10'}, []),
    ('SDS', {'edit-dither': True, 'edit-bits': '12'}, ['/FORMAT', '12', '/DITHER']),
    ('WAV', {'edit-level': '/NORMALIZE', 'edit-db': '-1'}, ['/NORMALIZE', '-1']),
]


def test_edits(driver, kwm, folder):
    for fmt, edits, options in EDIT_CASES:
        open_file(driver, os.path.join(folder, 'LOOPED.SDS'))
        ours = save(driver, fmt, edits)
        theirs = native_save(kwm, folder, 'LOOPED.SDS', fmt, options)
        theirs = in_page_terms(theirs)
        check(ours == theirs, f'edits {" ".join(options)} into {fmt} as kwm does: {ours if isinstance(ours, str) else "bytes"}')
        if fmt == 'WAV' and 'edit-number' in edits:
            off = driver.execute_script("return document.getElementById('edit-number').disabled")
            note = text_of(driver, 'format-note')
            check(off and note == 'A WAV file keeps no name, sample number or MIDI channel: those fields are off.',
                  f'fields WAV keeps not are off, with the reason by Save: {note!r}')
        if isinstance(theirs, bytes):
            check_result_panel(driver, kwm, folder, fmt, theirs)


def check_result_panel(driver, kwm, folder, fmt, saved):
    """The result panel shows what kwm -D shows of the saved file, and its size; Play
    plays the result."""
    out = tempfile.mkdtemp(dir=folder)
    with open(os.path.join(out, 'RESULT.' + fmt), 'wb') as f:
        f.write(saved)
    shown = display_fields(kwm_run(kwm, out, ['-D', 'RESULT.' + fmt]).stdout)
    shown['size'] = f'{len(saved)} bytes ({fmt})'
    fields = page_fields(driver, 'result')
    check(fields == shown, f'the result panel shows the {fmt} file as kwm -D does: {fields} {shown}')
    driver.execute_script("window.kwmPage.played = null; document.getElementById('play').click();")
    played = wait_for(driver, 'return window.kwmPage.played', 'Play')
    driver.execute_script("document.getElementById('stop').click();")
    length = int(re.sub(r'\D', '', shown['length'].split('samples')[0]))
    check(played and played['length'] == length, f'Play plays the result ({played}, {length} samples)')


def test_loop_tools(driver, kwm, kwmsend, folder):
    """Find loop, the seam figure, crossfade and trim: kwm's own figures and bytes."""
    open_file(driver, os.path.join(folder, 'LOOPED.WAV'))
    settled(driver)
    set_fields(driver, {'autoloop-ms': '20'})
    driver.find_element(By.ID, 'autoloop').click()
    time.sleep(0.1)
    settled(driver)
    found = driver.execute_script("return ['edit-loopstart', 'edit-loopend', 'edit-looptype']"
                                  ".map((id) => document.getElementById(id).value)")
    out = tempfile.mkdtemp(dir=folder)
    kwm_run(kwm, folder, ['/AUTOLOOP', '20', 'LOOPED.WAV', os.path.join(out, 'FOUND.KWM')])
    theirs = display_fields(kwm_run(kwm, out, ['-D', 'FOUND.KWM']).stdout)
    digits = lambda text: re.sub(r'\D', '', text)
    check(found == [digits(theirs['loopstart']), digits(theirs['loopend']), 'FWD'],
          f'Find loop sets the loop kwm /AUTOLOOP finds: {found}')
    seam = text_of(driver, 'seam-figure')
    shown = kwm_run(kwm, out, ['/SEAM', 'FOUND.KWM']).stdout
    kwm_seam = next(line[16:] for line in shown.split('\n') if line[:14].strip() == 'Loop seam')
    check(seam == kwm_seam, f'the seam figure is kwm\'s: {seam!r} {kwm_seam!r}')

    edits = {'crossfade': True, 'crossfade-ms': '2', 'trim-loop': True}
    options = ['/LOOPSTART', found[0], '/LOOPEND', found[1], '/CROSSFADE', '2', '/TRIM', 'LOOP']
    ours = save(driver, 'WAV', edits)
    check(ours == native_save(kwm, folder, 'LOOPED.WAV', 'WAV', options),
          f'crossfade and trim save kwm\'s bytes: {ours if isinstance(ours, str) else "bytes"}')
    start_send(driver, {})
    sent, _ = finished_send(driver)
    expected = kwmsend_dump(kwm, folder, 'LOOPED.WAV', NUMBER, options) + [name_message(NUMBER, 'LOOPED')] + CLOSING
    report = text_of(driver, 'report')
    check(sent == expected and 'Trimmed to' in report, f'crossfade and trim go out as kwmsend sends them: {report!r}')
    for id in ['crossfade', 'trim-loop']:
        driver.execute_script("const e = document.getElementById(arguments[0]); e.checked = false;"
                              "e.dispatchEvent(new Event('change'));", id)

    # A drag over the trace chooses the part kept: kwm's /TRIM first last.
    driver.find_element(By.ID, 'zoom-all').click()
    canvas = driver.find_element(By.ID, 'waveform')
    driver.execute_script('arguments[0].scrollIntoView({block: "center"})', canvas)
    width = canvas.size['width']
    ActionChains(driver).move_to_element_with_offset(canvas, -width // 4, 10).click_and_hold() \
        .move_by_offset(width // 4, 0).release().perform()
    settled(driver)
    first, last = driver.execute_script("return ['trim-first', 'trim-last'].map((id) => document.getElementById(id).value)")
    ours = save(driver, 'WAV')
    theirs = native_save(kwm, folder, 'LOOPED.WAV', 'WAV', ['/LOOPSTART', found[0], '/LOOPEND', found[1], '/TRIM', first, last])
    check(first != '' and int(first) < int(last) and ours == theirs,
          f'a part chosen on the waveform is kept as kwm /TRIM {first} {last} keeps it: {ours if isinstance(ours, str) else "bytes"}')
    set_fields(driver, {'trim-first': '', 'trim-last': ''})


def test_never_frozen(driver, folder):
    """Edits of a 2,000,000-sample file leave the main thread free: no task over 50 ms."""
    path = os.path.join(folder, 'LONG TAKE.wav')
    with open(path, 'wb') as f:
        f.write(wav_bytes([(round(8000 * math.sin(i / 11.0)),) for i in range(2000000)], 1, 44100))
    open_file(driver, path)
    settled(driver)
    driver.execute_script(
        "window.longTasks = [];"
        "window.longTaskObserver = new PerformanceObserver((list) => {"
        "  for (const e of list.getEntries()) window.longTasks.push(Math.round(e.duration)); });"
        "window.longTaskObserver.observe({ type: 'longtask' });")
    for edits in [{'edit-loopstart': '1000'}, {'edit-loopend': '900000'}, {'edit-bits': '12'},
                  {'edit-level': '/GAIN', 'edit-db': '-3'}, {'edit-looptype': 'ALT'}, {'edit-name': 'Long take'}]:
        set_fields(driver, edits)
        time.sleep(0.05)
    settled(driver)
    time.sleep(0.3)
    tasks = driver.execute_script('window.longTaskObserver.disconnect(); return window.longTasks')
    check(not tasks, f'editing a 2,000,000-sample file: no main-thread task over 50 ms ({tasks})')


# FLAC files written by the flac command and resampling: the page shows what kwm -D shows
# and saves what kwm writes with the same options, and its result panel shows that file; a
# rate out of range gives kwm's message.
REFUSED_RATE = '500'
FLAC_AND_RATE_CASES = [
    ('take.flac', {}, [], FORMATS),
    ('stereo.flac', {'edit-mono': 'MIX'}, ['/MONO', 'MIX'], ['FLAC', 'WAV']),
    ('take 44k.wav', {'edit-rate': '32000'}, ['/RATE', '32000'], ['WAV', 'FLAC', 'SDS']),
    ('take.flac', {'edit-rate': '22050', 'edit-bits': '12'}, ['/RATE', '22050', '/FORMAT', '12'],
     ['AIFF', 'FLAC']),
    ('take 44k.wav', {'edit-rate': '48000', 'edit-bits': '32'}, ['/RATE', '48000', '/FORMAT', '32'],
     ['WAV', 'FLAC']),
    ('take 44k.wav', {'edit-rate': '96000', 'edit-loopstart': '10'},
     ['/RATE', '96000', '/LOOPSTART', '10'], ['KWM']),
    ('take 44k.wav', {'edit-rate': REFUSED_RATE}, ['/RATE', REFUSED_RATE], ['WAV']),
]


def test_flac_and_rate(driver, kwm, folder):
    for name, edits, options, formats in FLAC_AND_RATE_CASES:
        message = open_file(driver, os.path.join(folder, name))
        shown = display_fields(kwm_run(kwm, folder, ['-D', name]).stdout)
        check(message == '' and page_fields(driver) == shown, f'{name} shows the fields of kwm -D: {message}')
        for fmt in formats:
            ours = save(driver, fmt, edits)
            theirs = in_page_terms(native_save(kwm, folder, name, fmt, options))
            what = ours if isinstance(ours, str) else f'{len(ours)} bytes'
            refused = edits.get('edit-rate') == REFUSED_RATE
            check(ours == theirs and isinstance(ours, str) == refused,
                  f'{name} {" ".join(options) or "as it is"} saved as {fmt} is what kwm writes ({what})')
            if not refused:
                check_result_panel(driver, kwm, folder, fmt, theirs)
    # The rate field takes part: the page offers it.
    check(driver.execute_script("return !document.getElementById('edit-rate').disabled"),
          'the rate field is enabled')


def test_refused(driver, kwm, folder):
    open_file(driver, os.path.join(folder, 'LOOPED.WAV'))
    before = page_fields(driver)
    message = open_file(driver, os.path.join(folder, 'BAD.WAV'))
    expected = error_line(kwm_run(kwm, folder, ['-D', 'BAD.WAV']).stdout)
    check(message == expected, f'a refused file shows kwm\'s message ({expected})')
    check(page_fields(driver) == before, 'a refused file leaves the open sample as it was')


def test_receive(driver, kwm, folder):
    with open(os.path.join(folder, 'LOOPED.SDS'), 'rb') as f:
        dump = sysex_messages(f.read())
    driver.execute_script('testSampler.dump = arguments[0]; testSampler.stallAfter = Infinity;', dump)
    open_file(driver, os.path.join(folder, 'SHORT.WAV') + '\n' + os.path.join(folder, 'SHORT2.WAV'))
    opened = driver.execute_script('return window.kwmPage.opened')
    driver.execute_script("document.getElementById('number').value = '0';"
                          "document.getElementById('receive').click()")
    wait_for(driver, 'return window.kwmPage.opened > %d' % opened, 'the dump', 60)
    ours = save(driver, 'WAV')
    theirs = native_save(kwm, folder, 'LOOPED.SDS', 'WAV')
    check(ours == theirs, 'a received dump saved as WAV has exactly the samples sent')
    report = text_of(driver, 'report')
    check(report.startswith('Sample 0: received 3000 samples'), 'the report tells the dump: ' + report)
    queue = driver.execute_script("return [...document.querySelectorAll('#queue li')].map((e) => e.dataset.file)")
    check(queue == ['SHORT.WAV', 'SHORT2.WAV', 'SAMPLE0.SDS'], f'a received sample joins the queue ({queue})')

    for how in ['cancel', 'Esc']:
        driver.execute_script('testSampler.received = []; testSampler.stallAfter = 3;'
                              "document.getElementById('receive').click()")
        wait_for(driver, 'return testSampler.received.length >= 4', 'three packets ACKed')
        if how == 'cancel':
            driver.find_element(By.ID, 'cancel').click()
        else:
            driver.find_element(By.TAG_NAME, 'body').send_keys(Keys.ESCAPE)
        sent = wait_for(driver, 'const r = testSampler.received; return r.length >= 5 && r;', 'the CANCEL')
        check(sent[-1] == [0xF0, 0x7E, 0x00, 0x7D, 0x03, 0xF7], f'{how} sends the CANCEL: {sent[-1]}')
        check(text_of(driver, 'report') == 'Aborted.', f'{how} reports Aborted.')


CHANNEL, NUMBER = 3, 5


def handshake(sub_id, number):
    return [0xF0, 0x7E, CHANNEL - 1, sub_id, number, 0xF7]


CLOSING = [handshake(0x7F, 0), handshake(0x7D, 0)]


def name_message(number, name):
    """The sample name kwmsend sends after a whole dump."""
    text = list(name.encode('ascii'))
    return [0xF0, 0x7E, CHANNEL - 1, 0x05, 0x03, number & 0x7F, number >> 7, 0, len(text)] + text + [0xF7]


def kwmsend_dump(kwm, folder, name, number, options):
    """The dump kwmsend sends for the file: the messages of kwm's SDS file of it on the
    same channel and number, less the empty closing packet kwm's files end with when the
    samples fill the last packet (kwmsend never sends a packet past the sample's end)."""
    out = tempfile.mkdtemp(dir=folder)
    run = kwm_run(kwm, folder, list(options) + ['/CHANNEL', str(CHANNEL), '/NUMBER', str(number),
                                                name, os.path.join(out, 'DUMP.SDS')])
    assert run.returncode == 0, run.stdout
    with open(os.path.join(out, 'DUMP.SDS'), 'rb') as f:
        messages = sysex_messages(f.read())
    header = messages[0]
    bits, length = header[6], header[10] | header[11] << 7 | header[12] << 14
    per_packet = 120 // ((bits + 6) // 7)
    return messages[:1 + -(-length // per_packet)]


# What the sampler answers, what goes on the wire then (from the dump header and packets
# of kwmsend's dump), and the last line of the report.
SEND_CASES = [
    ('ACK all', {}, lambda d: d, r'Transfer: closed loop, 0 resends, slowest answer \d+ ms\.'),
    ('NAK of packet 2', {'packets': {2: 'NAK'}}, lambda d: d[:4] + d[3:],
     r'Transfer: closed loop, 1 resend, slowest answer \d+ ms\.'),
    ('WAIT to packet 1, then ACK', {'packets': {1: 'WAIT'}}, lambda d: d,
     r'Transfer: closed loop, 0 resends, slowest answer \d+ ms\.'),
    ('0xF8 around and inside answers', {'realTime': True}, lambda d: d,
     r'Transfer: closed loop, 0 resends, slowest answer \d+ ms\.'),
    ('NAK of the header', {'header': 'NAK'}, lambda d: d,
     r'Transfer: open loop \(NAK to the dump header\)\.'),
    ('silence', {'header': 'SILENT'}, lambda d: d,
     r'Transfer: open loop \(no answer to the dump header\)\.'),
    ('CANCEL of the header', {'header': 'CANCEL'}, lambda d: d[:1], r'Error: Transmission refused\.'),
    ('CANCEL of packet 3', {'packets': {3: 'CANCEL'}}, lambda d: d[:5],
     r'Error: Transmission cancelled\.'),
    ('late answer to the header', {'header': 'LATE'}, lambda d: d,
     r'Transfer: open loop \(late answer\), closed loop from packet \d+, 0 resends, '
     r'slowest answer \d+ ms\.'),
]


def set_fields(driver, values):
    driver.execute_script(
        "for (const [id, value] of Object.entries(arguments[0])) {"
        "  const e = document.getElementById(id); e.value = value; e.dispatchEvent(new Event('change')); }",
        values)


def start_send(driver, script):
    driver.execute_script(
        "testSampler.dump = []; testSampler.received = []; testSampler.times = [];"
        "testSampler.answered = new Set();"
        "testSampler.script = Object.assign({ header: 'ACK', packets: {}, delayMs: 0,"
        "  lateMs: 3200, realTime: false }, arguments[0]);"
        "document.getElementById('channel').value = arguments[1];"
        "document.getElementById('number').value = arguments[2];"
        "document.getElementById('send').click();", script, str(CHANNEL), str(NUMBER))


def finished_send(driver):
    wait_for(driver, "return document.getElementById('report').dataset.outcome", 'the send', 30)
    return driver.execute_script('return [testSampler.received, testSampler.times]')


def test_send(driver, kwm, kwmsend, folder):
    open_file(driver, os.path.join(folder, 'SHORT.WAV'))
    dump = kwmsend_dump(kwm, folder, 'SHORT.WAV', NUMBER, [])
    for what, script, wire, last_line in SEND_CASES:
        start_send(driver, script)
        sent, times = finished_send(driver)
        report = text_of(driver, 'report')
        whole = report.split('\n')[-1].startswith('Transfer:')
        named = [name_message(NUMBER, 'SHORT')] if whole else []
        check(sent == wire(dump) + named + CLOSING, f'{what}: the wire holds what kwmsend sends')
        check(re.fullmatch(last_line, report.split('\n')[-1]) is not None, f'{what}: {report!r}')
        if script.get('header') == 'SILENT':
            gaps = [b - a for a, b in zip(times[1:], times[2:])]
            check(min(gaps) >= 95, f'{what}: open loop, 100 ms from message to message ({min(gaps):.0f})')

    # The edits the page shows go out as kwmsend's options.
    driver.execute_script(
        "for (const [id, value] of Object.entries(arguments[0])) {"
        "  const e = document.getElementById(id); e.value = value; e.dispatchEvent(new Event('change')); }",
        {'edit-loopstart': '10', 'edit-loopend': '150', 'edit-bits': '12'})
    start_send(driver, {})
    sent, _ = finished_send(driver)
    edited = kwmsend_dump(kwm, folder, 'SHORT.WAV', NUMBER, ['/LOOPSTART', '10', '/LOOPEND', '150', '/FORMAT', '12'])
    check(sent == edited + [name_message(NUMBER, 'SHORT')] + CLOSING,
          'the edits go out as kwmsend sends them with the same options')

    # Processing goes out as kwmsend's stages make it: the level, then the bits with dither.
    set_fields(driver, {'edit-loopstart': '0', 'edit-loopend': '199', 'edit-bits': '12', 'edit-level': '/NORMALIZE', 'edit-db': '-3'})
    driver.execute_script("const d = document.getElementById('edit-dither'); d.checked = true; d.dispatchEvent(new Event('change'));")
    start_send(driver, {})
    sent, _ = finished_send(driver)
    processed = kwmsend_dump(kwm, folder, 'SHORT.WAV', NUMBER, ['/LOOPSTART', '0', '/LOOPEND', '199', '/FORMAT', '12', '/NORMALIZE', '-3', '/DITHER'])
    report = text_of(driver, 'report')
    check(sent == processed + [name_message(NUMBER, 'SHORT')] + CLOSING and 'Dithered to 12 bits' in report,
          f'normalized and dithered, the dump is what kwmsend sends: {report!r}')
    driver.execute_script("const d = document.getElementById('edit-dither'); d.checked = false; d.dispatchEvent(new Event('change'));")
    set_fields(driver, {'edit-level': ''})

    # Two files queued, each with its own loop, go out as two numbers in one session,
    # each with its own loop and name, as kwmsend sends each with its own options.
    open_file(driver, os.path.join(folder, 'SHORT.WAV') + '\n' + os.path.join(folder, 'SHORT2.WAV'))
    set_fields(driver, {'edit-loopstart': '20', 'edit-loopend': '120'})
    driver.find_element(By.CSS_SELECTOR, '#queue li[data-file="SHORT2.WAV"]').click()
    set_fields(driver, {'edit-loopstart': '5', 'edit-loopend': '99', 'edit-looptype': 'FWD'})
    driver.find_element(By.CSS_SELECTOR, '#queue li[data-file="SHORT.WAV"]').click()
    kept = driver.execute_script("return [document.getElementById('edit-loopstart').value, document.getElementById('edit-loopend').value]")
    check(kept == ['20', '120'], f'selecting a queued file shows its own edits: {kept}')
    start_send(driver, {})
    sent, _ = finished_send(driver)
    both = (kwmsend_dump(kwm, folder, 'SHORT.WAV', NUMBER, ['/LOOPSTART', '20', '/LOOPEND', '120'])
            + [name_message(NUMBER, 'SHORT')]
            + kwmsend_dump(kwm, folder, 'SHORT2.WAV', NUMBER + 1, ['/LOOPSTART', '5', '/LOOPEND', '99', '/LOOPTYPE', 'FWD'])
            + [name_message(NUMBER + 1, 'SHORT2')] + CLOSING)
    report = text_of(driver, 'report')
    check(sent == both and f'Sample {NUMBER}: SHORT.WAV' in report and f'Sample {NUMBER + 1}: SHORT2.WAV' in report,
          f'two files queued go out as samples {NUMBER} and {NUMBER + 1}, each with its own loop and name: {report!r}')

    # A queue kwmsend refuses: its own message, and nothing on the wire.
    driver.execute_script("testSampler.received = []; document.getElementById('number').value = '16383';"
                          "document.getElementById('send').click();")
    sent, _ = finished_send(driver)
    theirs = error_line(subprocess.run([kwmsend, '/CHANNEL', str(CHANNEL), '/NUMBER', '16383', 'SHORT.WAV',
                                        'SHORT2.WAV'], cwd=folder, capture_output=True, text=True,
                                       stdin=subprocess.DEVNULL, timeout=10).stdout)
    check(sent == [] and text_of(driver, 'report') == theirs, f'a refused queue shows kwmsend\'s message ({theirs})')

    # Cancel in a queue: the report names the files that did not go out whole.
    open_file(driver, os.path.join(folder, 'SHORT.WAV') + '\n' + os.path.join(folder, 'SHORT2.WAV'))
    start_send(driver, {'delayMs': 100})
    wait_for(driver, 'return testSampler.received.length >= 3', 'two messages out')
    shown = text_of(driver, 'progress-text')
    driver.find_element(By.ID, 'cancel').click()
    finished_send(driver)
    report = text_of(driver, 'report')
    check(shown.startswith('File 1 of 2, ') and report.endswith('Aborted.\nNot sent: SHORT.WAV, SHORT2.WAV.'),
          f'a queue cut short: progress {shown!r}, report names the files not sent: {report!r}')

    open_file(driver, os.path.join(folder, 'LOOPED.WAV'))
    for how in ['cancel', 'Esc']:
        start_send(driver, {'delayMs': 100})
        wait_for(driver, 'return testSampler.received.length >= 4', 'three messages out')
        if how == 'cancel':
            driver.find_element(By.ID, 'cancel').click()
        else:
            driver.find_element(By.TAG_NAME, 'body').send_keys(Keys.ESCAPE)
        sent, _ = finished_send(driver)
        last_packet = [m for m in sent if m[3] == 0x02][-1][4]
        check(sent[-3:] == [handshake(0x7D, last_packet)] + CLOSING and text_of(driver, 'report') == 'Aborted.',
              f'{how} sends the CANCEL of the last packet, then the closing pair; Aborted.')


def audit(driver, what):
    """axe-core finds no serious or critical violation, and every control shown has a
    label; each violation's id, impact and nodes on failure."""
    found = axe_violations(driver)
    check(not found, f'axe-core: no serious or critical violation {what}' + describe(found))
    unnamed = unnamed_controls(driver)
    check(not unnamed, f'every control has a label (visible or aria) {what}: not {unnamed}')


def test_accessibility(driver, folder):
    """The page passes the audit with a sample open (and the notice of a new version), with
    each panel the page hides until asked opened by its control, at 500 px wide, and in
    the MIDI panel during a transfer."""
    check(driver.execute_script('return window.axe === undefined'), 'the page does not load axe-core itself')
    open_file(driver, os.path.join(folder, 'LOOPED.WAV'))
    settled(driver)
    # The notice of a new version shows too, as the service worker shows it.
    driver.execute_script("const notice = document.getElementById('update-ready'); if (notice) notice.hidden = false;")
    audit(driver, 'with a sample open')
    driver.execute_script("const notice = document.getElementById('update-ready'); if (notice) notice.hidden = true;")
    for panel, shown in panels(driver):
        if not shown:
            opened = open_panel(driver, panel)
            check(opened, f'the {panel} panel opens by its control')
            if opened:
                audit(driver, f'with the {panel} panel open')
                close_dialog(driver, panel)

    viewport(driver, 500, 900)
    show_waveform(driver, folder)
    settled(driver)
    audit(driver, 'at 500 px wide')
    driver.execute_cdp_cmd('Emulation.clearDeviceMetricsOverride', {})

    # The sampler answers slowly: the audit runs with the transfer under way.
    start_send(driver, {'delayMs': 300})
    wait_for(driver, 'return testSampler.received.length >= 2', 'the transfer to start')
    audit(driver, 'during a transfer')
    busy = driver.execute_script("return !document.getElementById('cancel').disabled")
    driver.find_element(By.ID, 'cancel').click()
    finished_send(driver)
    check(busy, 'the transfer was under way during its audit')


def press(driver, id, key):
    """Focuses the control and presses the key on it."""
    driver.execute_script("document.getElementById(arguments[0]).focus()", id)
    ActionChains(driver).send_keys(key).perform()


def test_keyboard(driver, folder):
    """Tab reaches every control the work needs, each showing a clear focus ring; Enter
    and Space work the buttons, the file picker and the queue."""
    open_file(driver, os.path.join(folder, 'SHORT.WAV') + '\n' + os.path.join(folder, 'LOOPED.WAV'))
    driver.find_element(By.CSS_SELECTOR, '#queue li[data-file="LOOPED.WAV"]').click()
    set_fields(driver, {'save-format': 'KWM'})  # a format that keeps every field: none is off
    settled(driver)
    driver.execute_script("window.scrollTo(0, 0); document.activeElement.blur()")
    count = driver.execute_script("return document.querySelectorAll('button, input, select, [tabindex]').length")
    stops = tab_stops(driver, count + 5)
    reached = {stop['id'] for stop in stops}
    wanted = ['open', 'edit-name', 'edit-number', 'edit-channel', 'edit-loopstart', 'edit-loopend', 'edit-looptype',
              'edit-bits', 'edit-level', 'edit-db', 'edit-dither', 'waveform', 'marker-start', 'marker-end',
              'queue:SHORT.WAV', 'queue:LOOPED.WAV', 'save-format', 'save', 'midi-out', 'number', 'channel', 'send']
    missed = [id for id in wanted if id not in reached]
    check(not missed, f'Tab reaches the controls: missed {missed} in {[stop["id"] for stop in stops]}')
    unringed = sorted({stop['id'] for stop in stops if not stop['shown']})
    check(not unringed, f'every control Tab reaches shows a clear focus ring: not {unringed}')

    driver.execute_script("window.pickerOpened = 0; document.getElementById('open').addEventListener('click',"
                          " (e) => { e.preventDefault(); window.pickerOpened += 1; })")
    press(driver, 'open', Keys.ENTER)
    press(driver, 'open', Keys.SPACE)
    check(driver.execute_script('return window.pickerOpened') == 2, 'Enter and Space on Open open the file picker')

    press(driver, 'zoom-in', Keys.ENTER)
    zoomed = wave_state(driver)['max']
    press(driver, 'zoom-all', Keys.SPACE)
    check(zoomed > 0 and wave_state(driver)['max'] == 0, 'Enter and Space work the zoom buttons')

    for file, name, key in [('SHORT.WAV', 'Enter', Keys.ENTER), ('LOOPED.WAV', 'Space', Keys.SPACE)]:
        driver.execute_script('document.querySelector(`#queue li[data-file="${arguments[0]}"]`).focus()', file)
        ActionChains(driver).send_keys(key).perform()
        selected = driver.execute_script("return document.querySelector('#queue [aria-selected=true]').dataset.file")
        check(selected == file, f'{name} on a queue item selects it: {selected}')
    settled(driver)

    driver.execute_script('window.kwmPage.saved = null; window.kwmPage.played = null')
    press(driver, 'save', Keys.ENTER)
    wait_for(driver, 'return window.kwmPage.saved', 'the save by Enter', 30)
    press(driver, 'play', Keys.SPACE)
    press(driver, 'stop', Keys.ENTER)
    check(driver.execute_script('return window.kwmPage.played') is not None, 'Enter saves, Space plays')

    driver.execute_script("testSampler.received = []; testSampler.script = { header: 'ACK', packets: {}, delayMs: 0,"
                          " lateMs: 3200, realTime: false }")
    press(driver, 'send', Keys.SPACE)
    sent, _ = finished_send(driver)
    check(len(sent) > 0 and text_of(driver, 'report').split('\n')[-1].startswith('Transfer:'),
          'Space on Send sends the queue')


# The stand-in sampler's library: slot, what it holds (a dump, or a dump it CANCELs), its
# name (None: it does not answer the name request) and its sample's length; slot 3 is
# empty. The names are a sampler's: blanks, characters no file name takes, none at all.
LIBRARY = [(2, 'dump', 'Grand Piano C3', 300), (4, 'cancel', 'Locked', 90),
           (5, 'dump', 'A/B: "Pads"?', 170), (6, 'dump', '', 130), (7, 'dump', 'Kick', 90)]
LIBRARY_SLOTS = '2-7'


def library_dumps(kwm, folder):
    """Each slot's SDS file (kwm's conversion of a tone, numbered as the slot)."""
    files = {}
    for number, _, _, length in LIBRARY:
        wav = f'SLOT{number}.WAV'
        with open(os.path.join(folder, wav), 'wb') as f:
            f.write(wav_bytes([(round((3000 + 900 * number) * math.sin(i / (2.0 + number))),)
                               for i in range(length)], 1, 22050, loop=(10, length - 1)))
        sds = f'SLOT{number}.SDS'
        assert kwm_run(kwm, folder, ['/NUMBER', str(number), wav, sds]).returncode == 0
        files[number] = sds
    return files


def kwmrecv_backup(kwmrecv, serve_library, folder, files, slots, fmt):
    """kwmrecv's backup of the slots from a sampler holding the same library: its output
    and the files it wrote ({name: bytes})."""
    args = []
    for number, kind, name, _ in LIBRARY:
        args += [str(number), kind, os.path.join(folder, files[number]), name]
    server = subprocess.Popen([serve_library] + args, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    try:
        device = server.stdout.readline().strip()
        out = tempfile.mkdtemp(dir=folder)
        run = subprocess.run([kwmrecv, '/NUMBER', slots, '/TYPE', fmt, os.path.join(out, 'BK')], cwd=folder,
                             capture_output=True, text=True, stdin=subprocess.DEVNULL, timeout=120,
                             env=dict(os.environ, KWM_MIDI_DEVICE=device))
    finally:
        server.stdin.close()
        server.wait(10)
    written = {}
    for name in os.listdir(os.path.join(out, 'BK')):
        with open(os.path.join(out, 'BK', name), 'rb') as f:
            written[name] = f.read()
    return run.stdout, written


def set_library(driver, dumps, stall=None):
    slots = {}
    for number, kind, name, _ in LIBRARY:
        slot = {'dump': dumps[number], 'name': name, 'cancels': kind == 'cancel'}
        if stall and stall[0] == number:
            slot['stallAfter'] = stall[1]
        slots[number] = slot
    driver.execute_script("testSampler.slots = arguments[0]; testSampler.received = [];"
                          "testSampler.script = { header: 'ACK', packets: {}, delayMs: 0, lateMs: 3200, realTime: false };"
                          "document.getElementById('channel').value = '1';", slots)


def slot_list(driver):
    return driver.execute_script(
        "return [...document.querySelectorAll('#slot-list tbody tr')].map((r) =>"
        " [...r.cells].map((c) => c.textContent.trim()).concat([r.querySelector('input').checked]))")


def backup_zip(driver, fmt):
    """Backs up the slots checked as a .zip: its files ({name: bytes}) and its bytes once
    the backup ended."""
    driver.execute_script(
        "window.showDirectoryPicker = undefined; window.kwmPage.backup = null;"
        "delete document.getElementById('library-report').dataset.outcome;"
        "document.getElementById('backup-format').value = arguments[0];"
        "document.getElementById('backup').click();", fmt)
    wait_for(driver, 'return window.kwmPage.backup', 'the backup', 60)
    encoded = driver.execute_script(
        "const b = window.kwmPage.backup; if (!b.bytes) return ''; let t = '';"
        "for (let i = 0; i < b.bytes.length; i += 8192) t += String.fromCharCode(...b.bytes.subarray(i, i + 8192));"
        "return btoa(t);")
    if not encoded:
        return {}, b''
    archive = base64.b64decode(encoded)
    with zipfile.ZipFile(io.BytesIO(archive)) as opened:
        check(opened.testzip() is None, 'the backup is a sound .zip (every CRC right)')
        return {info.filename: opened.read(info) for info in opened.infolist()}, archive


def drop_on_library(driver, paths):
    """Drops the files on the library panel as a file manager does."""
    files = []
    for path in paths:
        with open(path, 'rb') as f:
            files.append([os.path.basename(path), base64.b64encode(f.read()).decode()])
    driver.execute_script(
        "const files = new DataTransfer();"
        "for (const [name, data] of arguments[0]) files.items.add(new File([Uint8Array.from(atob(data), (c) => c.charCodeAt(0))], name));"
        "document.getElementById('library').dispatchEvent(new DragEvent('drop', { dataTransfer: files, bubbles: true, cancelable: true }));",
        files)


def dumps_on_wire(messages):
    """The dumps a restore put on the wire: (number, header fields, packet payloads, name)."""
    dumps = []
    for m in messages:
        if m[3] == 0x01:
            dumps.append([m[4] | m[5] << 7, m[6:20], [], None])
        elif m[3] == 0x02 and dumps:
            dumps[-1][2].append(m[5:125])
        elif m[3] == 0x05 and m[4] == 0x03 and dumps:
            dumps[-1][3] = bytes(m[9:-1]).decode('ascii')
    return dumps


def test_library(driver, kwm, kwmrecv, kwmsend, serve_library, folder):
    """The library panel against a stand-in sampler of numbered, named slots: the slot
    list, a backup of a range as kwmrecv makes it, its restore into an empty sampler as
    kwmsend /NUMBER FROM-NAME restores it, and Esc during a backup."""
    files = library_dumps(kwm, folder)
    dumps = {}
    for number, sds in files.items():
        with open(os.path.join(folder, sds), 'rb') as f:
            dumps[number] = sysex_messages(f.read())
    driver.find_element(By.ID, 'library-toggle').click()
    check(driver.find_element(By.ID, 'library').is_displayed(), 'the Library control opens the panel')

    # A list kwmrecv refuses: its own message.
    driver.execute_script("document.getElementById('slots').value = '7-2';"
                          "document.getElementById('ask-names').click()")
    refused = wait_for(driver, "return document.getElementById('library-report').dataset.outcome === 'failed'"
                       " && document.getElementById('library-report').textContent", 'the refusal')
    theirs = error_line(subprocess.run([kwmrecv, '/NUMBER', '7-2', 'BK'], cwd=folder, capture_output=True,
                                       text=True, stdin=subprocess.DEVNULL, timeout=10).stdout)
    check(refused == theirs, f'slots kwmrecv cannot read: its message ({refused})')

    set_library(driver, dumps)
    driver.execute_script("document.getElementById('slots').value = arguments[0];"
                          "document.getElementById('ask-names').click()", LIBRARY_SLOTS)
    wait_for(driver, "return document.getElementById('library-report').dataset.outcome", 'the names', 30)
    requests = driver.execute_script("return testSampler.received")
    expected = [[str(n), name, 'named', True] for n, _, name, _ in LIBRARY]
    expected.insert(1, ['3', '', 'no answer', False])
    check(slot_list(driver) == expected, f'the slot list: number, name, status ({slot_list(driver)})')
    check(requests == [[0xF0, 0x7E, 0, 0x05, 0x04, n, 0, 0xF7] for n in range(2, 8)],
          'the names are asked as kwmrecv asks them, slot after slot')

    # A backup of the range as a .zip: kwmrecv's files for the same slots and format.
    driver.execute_script("document.querySelector('#slot-list tr[data-slot=\"3\"] input').checked = true")
    zipped, archive = backup_zip(driver, 'WAV')
    output, written = kwmrecv_backup(kwmrecv, serve_library, folder, files, LIBRARY_SLOTS, 'WAV')
    check(sorted(zipped) == sorted(written) and all(zipped[n] == written[n] for n in written),
          f'the backup .zip holds kwmrecv\'s files, byte for byte ({sorted(zipped)} {sorted(written)})')
    table = driver.execute_script(
        "const t = document.getElementById('backup-table'); return [t.caption.textContent,"
        " [...t.tBodies[0].rows].map((r) => [...r.cells].map((c) => c.textContent))]")
    lines = output.split('\n')
    total = next(line for line in lines if line.startswith('Saved '))
    theirs = [re.match(r'\s*(\d+)  (.*)$', line).groups() for line in lines
              if re.match(r'\s+\d+  ', line)]
    ours = [(row[0], row[1] if len(row) == 2 else row[-1]) for row in table[1]]
    theirs = [(n, rest if rest in ('empty', 'cancelled by the sampler') else rest.split('  ')[-1].strip())
              for n, rest in theirs]
    check(table[0] == total and ours == theirs, f'the closing table is kwmrecv\'s: {table} {output!r}')
    check(slot_list(driver)[1][2] == 'empty' and slot_list(driver)[2][2] == 'cancelled',
          f'the slot list shows the empty and the cancelled slot ({slot_list(driver)})')

    # Where the browser offers a folder, the files go into the folder the user picks (here
    # the page's private file system stands for it).
    driver.execute_script(
        "window.kwmPage.backup = null; delete document.getElementById('library-report').dataset.outcome;"
        "window.showDirectoryPicker = async () => {"
        "  const root = await navigator.storage.getDirectory();"
        "  await root.removeEntry('picked', { recursive: true }).catch(() => {});"
        "  return root.getDirectoryHandle('picked', { create: true }); };"
        "document.getElementById('backup').click();")
    wait_for(driver, "return document.getElementById('library-report').dataset.outcome", 'the backup', 60)
    in_folder = driver.execute_async_script(
        "const done = arguments[arguments.length - 1]; (async () => {"
        "  const folder = await (await navigator.storage.getDirectory()).getDirectoryHandle('picked');"
        "  const files = {};"
        "  for await (const [name, handle] of folder.entries()) {"
        "    const bytes = new Uint8Array(await (await handle.getFile()).arrayBuffer()); let t = '';"
        "    for (let i = 0; i < bytes.length; i += 8192) t += String.fromCharCode(...bytes.subarray(i, i + 8192));"
        "    files[name] = btoa(t); }"
        "  return files; })().then(done);")
    in_folder = {name: base64.b64decode(data) for name, data in in_folder.items()}
    check(in_folder == written and driver.execute_script('return window.kwmPage.backup') is None,
          f'a backup into a folder the user picks holds kwmrecv\'s files, no .zip ({sorted(in_folder)})')

    # The .zip restored into an empty sampler: the same slots, names and samples, on the
    # wire as kwmsend /NUMBER FROM-NAME sends them.
    restored = tempfile.mkdtemp(dir=folder)
    for name, data in zipped.items():
        with open(os.path.join(restored, name), 'wb') as f:
            f.write(data)
    zip_path = os.path.join(folder, 'library backup.zip')
    with open(zip_path, 'wb') as f:
        f.write(archive)
    driver.execute_script("testSampler.slots = null; testSampler.dump = []; testSampler.received = [];"
                          "testSampler.answered = new Set();"
                          "delete document.getElementById('library-report').dataset.outcome;"
                          "document.getElementById('channel').value = arguments[0];", str(CHANNEL))
    driver.find_element(By.ID, 'restore-files').send_keys(zip_path)
    wait_for(driver, "return document.getElementById('library-report').dataset.outcome", 'the restore', 60)
    sent = driver.execute_script('return testSampler.received')
    wire = []
    for name in sorted(zipped):
        number = int(name[:3])
        wire += kwmsend_dump(kwm, restored, name, number, [])
        shown = name[4:-4] if len(name) > 7 else ''
        sampler_name = next(n for k, _, n, _ in LIBRARY if k == number)
        if sampler_name or shown:
            wire.append(name_message(number, sampler_name))
    check(sent == wire + CLOSING, f'the restore puts on the wire what kwmsend /NUMBER FROM-NAME sends: '
          f'{text_of(driver, "library-report")!r}')
    originals = [(n, list(dumps[n][0][6:20]), [m[5:125] for m in dumps[n][1:]], name)
                 for n, kind, name, _ in LIBRARY if kind == 'dump']
    got = [(n, list(fields), packets, name or '') for n, fields, packets, name in dumps_on_wire(sent)]
    check(got == originals, 'the restored slots hold the same numbers, names and samples')

    # Files dropped on the panel: a name without a number refuses the restore before
    # anything is sent.
    driver.execute_script("testSampler.received = [];"
                          "delete document.getElementById('library-report').dataset.outcome;")
    opened = driver.execute_script('return window.kwmPage.opened')
    drop_on_library(driver, [os.path.join(restored, sorted(zipped)[0]), os.path.join(folder, 'SHORT.WAV')])
    outcome = wait_for(driver, "return document.getElementById('library-report').dataset.outcome", 'the refusal')
    check(outcome == 'failed' and driver.execute_script('return testSampler.received') == [] and
          driver.execute_script('return window.kwmPage.opened') == opened and
          text_of(driver, 'library-report') == 'Error: No sample number at the start of the name (SHORT.WAV). Nothing was sent.',
          f'a name without a number: nothing sent ({text_of(driver, "library-report")})')

    # Esc while slot 5 comes: the complete sample stays, the partial one does not.
    set_library(driver, dumps, stall=(5, 3))
    driver.execute_script("window.showDirectoryPicker = undefined; window.kwmPage.backup = null;"
                          "document.getElementById('backup').click();")
    wait_for(driver, "const r = testSampler.received, at = r.findIndex((m) => m[3] === 0x03 && m[4] === 5);"
             "return at >= 0 && r.slice(at).some((m) => m[3] === 0x7f && m[4] === 2)", 'three packets of slot 5', 30)
    driver.find_element(By.TAG_NAME, 'body').send_keys(Keys.ESCAPE)
    wait_for(driver, 'return window.kwmPage.backup', 'the end of the backup', 30)
    kept = driver.execute_script('return window.kwmPage.backup.files')
    sent = driver.execute_script('return testSampler.received')
    check(kept == ['002 Grand Piano C3.WAV'] and text_of(driver, 'library-report') == 'Aborted.' and
          sent[-1] == [0xF0, 0x7E, 0, 0x7D, 3, 0xF7],
          f'Esc during a backup: the CANCEL, the complete sample kept, no partial one ({kept}, {sent[-1]})')


def test_without_midi(driver, kwm, folder, url):
    for mode, why in [('none', 'this browser has no Web MIDI'),
                      ('refused', 'access with SysEx was refused')]:
        driver.get(url + '?midi=' + mode)
        wait_for(driver, 'return document.body.dataset.ready', 'the page')
        status = wait_for(driver, "return document.getElementById('midi-status').textContent",
                          'the MIDI panel')
        check(status.startswith('MIDI is unavailable: ' + why), f'without MIDI ({mode}): {status}')
        open_file(driver, os.path.join(folder, 'LOOPED.WAV'))
        ours = save(driver, 'SDS')
        check(ours == native_save(kwm, folder, 'LOOPED.WAV', 'SDS'),
              f'without MIDI ({mode}) the page still opens and saves what kwm writes')


def rising_crossings(values):
    """The boundaries where the samples rise through zero: the one before below, the one after not."""
    return [b for b in range(1, len(values)) if values[b - 1] < 0 <= values[b]]


def viewport(driver, width, height, scale=1):
    driver.execute_cdp_cmd('Emulation.setDeviceMetricsOverride',
                           {'width': width, 'height': height, 'deviceScaleFactor': scale, 'mobile': False})


def wave_state(driver):
    """The waveform's place in the viewport, the view (first sample, scroll range), the
    page's scroll, the pointer's position and the loop fields."""
    return driver.execute_script(
        "const $ = (id) => document.getElementById(id), c = $('waveform'), r = c.getBoundingClientRect();"
        "return {left: r.left, top: r.top, width: r.width, height: r.height, drawn: c.width,"
        " first: Number($('scroll').value), max: Number($('scroll').max), page: window.scrollY,"
        " position: $('pointer-position').textContent, start: Number($('edit-loopstart').value),"
        " end: Number($('edit-loopend').value), grab: $('marker-start').getBoundingClientRect().width,"
        " message: $('message').textContent};")


def pointer_to(driver, x, y):
    actions = ActionBuilder(driver)
    actions.pointer_action.move_to_location(int(x), int(y))
    actions.perform()


def drag(driver, x, y, to_x):
    actions = ActionBuilder(driver)
    actions.pointer_action.move_to_location(int(x), int(y)).pointer_down()
    actions.pointer_action.move_to_location(int((x + to_x) / 2), int(y)).move_to_location(int(to_x), int(y))
    actions.pointer_action.pointer_up()
    actions.perform()


def wheel(driver, x, y, delta, modifier=None):
    actions = ActionChains(driver)
    if modifier:
        actions.key_down(modifier)
    actions.scroll_from_origin(ScrollOrigin.from_viewport(int(x), int(y)), 0, delta)
    if modifier:
        actions.key_up(modifier)
    actions.perform()
    # The page scrolls smoothly: wait until it stands still.
    still, last = 0, None
    for _ in range(60):
        time.sleep(0.05)
        now = driver.execute_script('return window.scrollY')
        still = still + 1 if now == last else 0
        last = now
        if still == 4:
            break


def show_waveform(driver, folder):
    open_file(driver, os.path.join(folder, 'LOOPED.WAV'))
    driver.execute_script("document.activeElement.blur();"
                          "document.getElementById('waveform').scrollIntoView({block: 'center'})")


def sample_of(position):
    return int(re.match(r'Sample (\d+) · ([\d.]+) ms$', position).group(1))


def test_waveform(driver, folder, screenshot):
    """The waveform across the window: the wheel zooms at the pointer with Ctrl or focus
    and otherwise scrolls the page, arrows and Shift+arrows move a focused marker, snapping
    to rising zero crossings, a wide grab zone at 500 px; screenshots at both widths."""
    crossings = rising_crossings([v for (v,) in looped_tone()])
    drawn = []
    for width, scale in [(1000, 2), (1280, 1)]:
        viewport(driver, width, 800, scale)
        show_waveform(driver, folder)
        s = wave_state(driver)
        drawn.append((s['width'], s['drawn'], scale))
    check(s['width'] > 1150 and all(pixels == round(width * scale) for width, pixels, scale in drawn),
          f'the waveform takes the window\'s width, drawn at its size times the pixel ratio: {drawn}')
    driver.find_element(By.ID, 'zoom-in').click()
    check(wave_state(driver)['first'] == 750, 'the zoom button zooms around the middle')
    driver.find_element(By.ID, 'zoom-all').click()

    # Ctrl and the wheel zoom in keeping the sample under the pointer where it is.
    x, y = s['left'] + 0.3 * s['width'] + 0.4, s['top'] + s['height'] / 2
    pointer_to(driver, x, y)
    before = wave_state(driver)['position']
    wheel(driver, x, y, -200, Keys.CONTROL)
    after = wave_state(driver)
    check(after['max'] > 0 and after['position'] == before and after['page'] == s['page'],
          f'Ctrl and the wheel zoom in around the pointer: {before} stays under it ({after["position"]})')
    sample = sample_of(before)
    check(before.endswith(f'{sample * 1000 / 22050:.2f} ms'), f'the pointer\'s position in samples and ms: {before}')

    # Without a modifier the wheel scrolls the page and leaves the view; focused, it zooms.
    wheel(driver, x, y, 150)
    scrolled = wave_state(driver)
    check(scrolled['page'] > after['page'] and (scrolled['first'], scrolled['max']) == (after['first'], after['max']),
          'the wheel alone scrolls the page and leaves the view as it was')
    y = scrolled['top'] + scrolled['height'] / 2
    driver.execute_script("document.getElementById('waveform').focus()")
    wheel(driver, x, y, -100)
    focused = wave_state(driver)
    check(focused['page'] == scrolled['page'] and focused['max'] > scrolled['max'],
          'the wheel over the focused waveform zooms')
    driver.find_element(By.ID, 'zoom-all').click()

    # Arrows move the focused marker a sample, Shift and arrows to the next or previous
    # rising zero crossing; the loop fields follow.
    presses = [('Right', False), ('Left', False), ('Left', False), ('Right', True), ('Left', True), ('Left', True)]
    for marker, field, past in [('marker-start', 'start', 0), ('marker-end', 'end', 1)]:
        driver.execute_script('document.getElementById(arguments[0]).focus()', marker)
        wrong = []
        for key, shift in presses:
            boundary = wave_state(driver)[field] + past
            right = key == 'Right'
            if shift:
                expected = min(c for c in crossings if c > boundary) if right else max(c for c in crossings if c < boundary)
            else:
                expected = boundary + (1 if right else -1)
            arrow = Keys.ARROW_RIGHT if right else Keys.ARROW_LEFT
            keys = ActionChains(driver)
            (keys.key_down(Keys.SHIFT).send_keys(arrow).key_up(Keys.SHIFT) if shift else keys.send_keys(arrow)).perform()
            moved = wave_state(driver)
            now = driver.execute_script('return document.getElementById(arguments[0]).getAttribute("aria-valuenow")', marker)
            if moved[field] + past != expected or now != str(moved[field]) or moved['message']:
                wrong.append((key, shift, expected - past, moved[field], now, moved['message']))
        check(not wrong, f'arrows move the {field} marker by a sample or to a rising zero crossing: {wrong}')

    # With snapping on, a dragged marker lands on the rising zero crossing nearest the pointer.
    show_waveform(driver, folder)
    driver.find_element(By.ID, 'snap-zero').click()
    s = wave_state(driver)
    y = s['top'] + s['height'] / 2
    for field, past, at, to in [('start', 0, 700, 1000.4), ('end', 1, 2500, 2000.4)]:
        drag(driver, s['left'] + at / 3000 * s['width'], y, s['left'] + to / 3000 * s['width'])
        boundary = wave_state(driver)[field] + past
        nearest = min(abs(c - to) for c in crossings)
        check(boundary in crossings and abs(boundary - to) <= nearest + 3000 / s['width'],
              f'snapping puts the dragged {field} marker on the nearest rising zero crossing ({boundary} for {to})')
    driver.find_element(By.ID, 'snap-zero').click()

    open_file(driver, os.path.join(folder, 'LOOPED.WAV'))
    driver.execute_script('window.scrollTo(0, 0)')
    s = wave_state(driver)
    pointer_to(driver, s['left'] + 0.62 * s['width'], s['top'] + s['height'] / 2)
    driver.save_screenshot(screenshot)

    # At 500 px wide a marker is grabbed from 10 px beside it and moves with the pointer.
    viewport(driver, 500, 900)
    show_waveform(driver, folder)
    s = wave_state(driver)
    y = s['top'] + s['height'] / 2
    per_pixel = 3000 / s['width']
    for field, past, at, beside, by in [('start', 0, 700, 10, 30), ('end', 1, 2500, -10, -30)]:
        x = s['left'] + at / 3000 * s['width'] + beside
        drag(driver, x, y, x + by)
        moved = wave_state(driver)[field] + past
        check(s['grab'] >= 24 and abs(moved - (at + by * per_pixel)) <= 2 * per_pixel,
              f'at 500 px the {field} marker is grabbed 10 px beside it (zone {s["grab"]} px): {at} to {moved}')
    open_file(driver, os.path.join(folder, 'LOOPED.WAV'))
    driver.execute_script('window.scrollTo(0, 0)')
    s = wave_state(driver)
    pointer_to(driver, s['left'] + 0.62 * s['width'], s['top'] + s['height'] / 2)
    driver.save_screenshot(screenshot.replace('.png', '-narrow.png'))
    driver.execute_cdp_cmd('Emulation.clearDeviceMetricsOverride', {})


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--site', default=os.path.join(ROOT, 'build-web/site'))
    parser.add_argument('--kwm', default=os.path.join(ROOT, 'build/kwm'))
    parser.add_argument('--kwmsend', default=os.path.join(ROOT, 'build/kwmsend'))
    parser.add_argument('--kwmrecv', default=os.path.join(ROOT, 'build/kwmrecv'))
    parser.add_argument('--serve-library', default=os.path.join(ROOT, 'build/kwm_serve_library'))
    parser.add_argument('--screenshot', default=os.path.join(ROOT, 'docs/web-page.png'))
    args = parser.parse_args()
    args.kwm = os.path.abspath(args.kwm)
    args.kwmsend = os.path.abspath(args.kwmsend)
    args.kwmrecv = os.path.abspath(args.kwmrecv)
    args.serve_library = os.path.abspath(args.serve_library)
    with tempfile.TemporaryDirectory() as folder:
        fixtures = make_fixtures(args.kwm, folder)
        server = serve(args.site)
        driver = start_browser(os.path.join(folder, 'profile'))
        try:
            url = 'http://127.0.0.1:%d/' % server.server_address[1]
            driver.get(url)
            wait_for(driver, 'return document.body.dataset.ready', 'the page')
            test_open_and_save(driver, args.kwm, folder, fixtures)
            test_real_names(driver, args.kwm, folder)
            test_flac_and_rate(driver, args.kwm, folder)
            test_edits(driver, args.kwm, folder)
            test_refused(driver, args.kwm, folder)
            test_never_frozen(driver, folder)
            test_receive(driver, args.kwm, folder)
            test_send(driver, args.kwm, args.kwmsend, folder)
            test_loop_tools(driver, args.kwm, args.kwmsend, folder)
            test_library(driver, args.kwm, args.kwmrecv, args.kwmsend, args.serve_library, folder)
            test_waveform(driver, folder, args.screenshot)
            test_accessibility(driver, folder)
            test_keyboard(driver, folder)
            test_without_midi(driver, args.kwm, folder, url)
            errors = [e for e in driver.get_log('browser') if e['level'] == 'SEVERE']
            check(not errors, 'no errors in the page\'s console: %s' % errors)
        finally:
            driver.quit()
            server.shutdown()
    if failures:
        print('%d failed' % len(failures))
        return 1
    print('all passed')
    return 0


if __name__ == '__main__':
    sys.exit(main())
