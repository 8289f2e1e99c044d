#!/usr/bin/python3
"""The page in headless Chromium against the built kwm: opening each format shows what
`kwm -D` shows, saving gives the bytes kwm writes, a refused file shows kwm's message,
a dump from a stand-in sampler over Web MIDI arrives exactly, and Cancel and Esc send the
CANCEL; sending to a stand-in sampler puts on the wire the messages of kwm's SDS file
(what kwmsend sends) whatever the sampler answers; FLAC files of the flac command open,
and saving as FLAC and resampling give kwm's bytes. Saves a screenshot of a looped sample
to docs/web-page.png.

    tests/web/browser_test.py [--site build-web/site] [--kwm build/kwm] [--kwmsend build/kwmsend]
"""
import argparse
import base64
import functools
import http.server
import math
import os
import re
import struct
import subprocess
import sys
import tempfile
import threading
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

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


def make_fixtures(kwm, folder):
    tone = [(round(12000 * math.sin(i / 9.0) + 3000 * math.sin(i / 2.3)),) for i in range(3000)]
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


def page_fields(driver):
    return driver.execute_script(
        "const f = {}; document.querySelectorAll('[data-field]').forEach("
        "(e) => { f[e.dataset.field] = e.textContent; }); return f;")


def save(driver, fmt, edits=None):
    """Saves in the format after the edits (id: value); gives the bytes, or the message."""
    driver.execute_script(
        "window.kwmPage.saved = null;"
        "for (const [id, value] of Object.entries(arguments[0])) {"
        "  const e = document.getElementById(id);"
        "  if (e.type === 'checkbox') e.checked = value; else e.value = value;"
        "  e.dispatchEvent(new Event('change')); }"
        "document.getElementById('save').click();", dict(edits or {}, **{'save-format': fmt}))
    encoded = driver.execute_script(
        "const s = window.kwmPage.saved; if (!s) return null; let t = '';"
        "for (let i = 0; i < s.bytes.length; i += 8192) t += String.fromCharCode(...s.bytes.subarray(i, i + 8192));"
        "return btoa(t);")
    if encoded is None:
        return text_of(driver, 'message')
    return base64.b64decode(encoded)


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
    ('WAV', {'edit-number': '$10'}, ['/NUMBER', '$10']),
    ('SDS', {'edit-dither': True, 'edit-bits': '12'}, ['/FORMAT', '12', '/DITHER']),
    ('WAV', {'edit-level': '/NORMALIZE', 'edit-db': '-1'}, ['/NORMALIZE', '-1']),
]


def test_edits(driver, kwm, folder):
    for fmt, edits, options in EDIT_CASES:
        open_file(driver, os.path.join(folder, 'LOOPED.SDS'))
        ours = save(driver, fmt, edits)
        theirs = native_save(kwm, folder, 'LOOPED.SDS', fmt, options)
        check(ours == theirs, f'edits {" ".join(options)} into {fmt} as kwm does: {ours if isinstance(ours, str) else "bytes"}')


# FLAC files written by the flac command and resampling: the page shows what kwm -D shows
# and saves what kwm writes with the same options; a rate out of range gives kwm's message.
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
            theirs = native_save(kwm, folder, name, fmt, options)
            what = ours if isinstance(ours, str) else f'{len(ours)} bytes'
            refused = edits.get('edit-rate') == REFUSED_RATE
            check(ours == theirs and isinstance(ours, str) == refused, f'{name} {" ".join(options) or "as it is"} saved as {fmt} is what kwm writes ({what})')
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
    opened = driver.execute_script('return window.kwmPage.opened')
    driver.execute_script("document.getElementById('number').value = '0';"
                          "document.getElementById('receive').click()")
    wait_for(driver, 'return window.kwmPage.opened > %d' % opened, 'the dump', 60)
    ours = save(driver, 'WAV')
    theirs = native_save(kwm, folder, 'LOOPED.SDS', 'WAV')
    check(ours == theirs, 'a received dump saved as WAV has exactly the samples sent')
    report = text_of(driver, 'report')
    check(report.startswith('Sample 0: received 3000 samples'), 'the report tells the dump: ' + report)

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
        check(sent == wire(dump) + CLOSING, f'{what}: the wire holds what kwmsend sends')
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
    check(sent == edited + CLOSING, 'the edits go out as kwmsend sends them with the same options')

    # Two files queued go out as two numbers in one session.
    open_file(driver, os.path.join(folder, 'SHORT.WAV') + '\n' + os.path.join(folder, 'SHORT2.WAV'))
    start_send(driver, {})
    sent, _ = finished_send(driver)
    both = dump + kwmsend_dump(kwm, folder, 'SHORT2.WAV', NUMBER + 1, []) + CLOSING
    report = text_of(driver, 'report')
    check(sent == both and f'Sample {NUMBER}: SHORT.WAV' in report and f'Sample {NUMBER + 1}: SHORT2.WAV' in report,
          f'two files queued go out as samples {NUMBER} and {NUMBER + 1}: {report!r}')

    # A queue kwmsend refuses: its own message, and nothing on the wire.
    driver.execute_script("testSampler.received = []; document.getElementById('number').value = '16383';"
                          "document.getElementById('send').click();")
    sent, _ = finished_send(driver)
    theirs = error_line(subprocess.run([kwmsend, '/CHANNEL', str(CHANNEL), '/NUMBER', '16383', 'SHORT.WAV',
                                        'SHORT2.WAV'], cwd=folder, capture_output=True, text=True,
                                       stdin=subprocess.DEVNULL, timeout=10).stdout)
    check(sent == [] and text_of(driver, 'report') == theirs, f'a refused queue shows kwmsend\'s message ({theirs})')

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


def screenshot(driver, folder, path):
    open_file(driver, os.path.join(folder, 'LOOPED.WAV'))
    driver.execute_script('window.scrollTo(0, 0)')
    driver.save_screenshot(path)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--site', default=os.path.join(ROOT, 'build-web/site'))
    parser.add_argument('--kwm', default=os.path.join(ROOT, 'build/kwm'))
    parser.add_argument('--kwmsend', default=os.path.join(ROOT, 'build/kwmsend'))
    parser.add_argument('--screenshot', default=os.path.join(ROOT, 'docs/web-page.png'))
    args = parser.parse_args()
    args.kwm = os.path.abspath(args.kwm)
    args.kwmsend = os.path.abspath(args.kwmsend)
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
            test_receive(driver, args.kwm, folder)
            test_send(driver, args.kwm, args.kwmsend, folder)
            screenshot(driver, folder, args.screenshot)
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
