#!/usr/bin/python3
"""Opening a 2,000,000-sample WAV in the page, drawing its overview included, timed in
headless Chromium from the file input's change to the next frame after the page has
the file open, against the built kwm converting the same file to KWM (wall time around
the process). Prints the medians and their ratio; asserts nothing.

    bench/web_open_bench.py [--site build-web/site] [--kwm build/kwm] [--rounds 5]

Needs the page built (scripts/web.sh --build) and kwm (cmake --build build --target kwm).
"""
import argparse
import math
import os
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, 'tests', 'web'))
from browser_test import serve, start_browser, wait_for, wav_bytes  # noqa: E402
from selenium.webdriver.common.by import By  # noqa: E402

SAMPLES = 2_000_000

# Stamps the change of the file input, then the first frame after the page opened it.
STAMP = """
window.benchTimes = null;
const before = window.kwmPage.opened;
document.getElementById('open').addEventListener('change', () => {
  const start = performance.now();
  const look = () => {
    if (window.kwmPage.opened > before) window.benchTimes = [start, performance.now()];
    else requestAnimationFrame(look);
  };
  requestAnimationFrame(look);
}, { capture: true, once: true });
"""


def page_seconds(driver, path):
    driver.execute_script(STAMP)
    driver.find_element(By.ID, 'open').send_keys(path)
    start, end = wait_for(driver, 'return window.benchTimes', 'the page to open the file', 120)
    driver.execute_script("document.getElementById('open').value = ''")
    return (end - start) / 1000


def kwm_seconds(kwm, folder, path):
    out = os.path.join(folder, 'OUT.KWM')
    if os.path.exists(out):
        os.remove(out)
    start = time.perf_counter()
    subprocess.run([kwm, path, out], check=True, stdout=subprocess.DEVNULL)
    return time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--site', default=os.path.join(ROOT, 'build-web/site'))
    parser.add_argument('--kwm', default=os.path.join(ROOT, 'build/kwm'))
    parser.add_argument('--rounds', type=int, default=5)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, 'BIG.WAV')
        with open(path, 'wb') as f:
            f.write(wav_bytes([(round(12000 * math.sin(i / 9.0)),) for i in range(SAMPLES)], 1, 44100))
        server = serve(args.site)
        driver = start_browser(os.path.join(folder, 'profile'))
        page, native = [], []
        try:
            driver.get('http://127.0.0.1:%d/' % server.server_address[1])
            wait_for(driver, 'return document.body.dataset.ready', 'the page')
            for _ in range(args.rounds):  # interleaved: a busy moment hits both alike
                page.append(page_seconds(driver, path))
                native.append(kwm_seconds(os.path.abspath(args.kwm), folder, path))
        finally:
            driver.quit()
            server.shutdown()
    p, n = statistics.median(page), statistics.median(native)
    print(f'{SAMPLES:,}-sample WAV, median of {args.rounds} rounds')
    print(f'page: open and draw      {p * 1000:8.1f} ms')
    print(f'kwm:  WAV>KWM conversion {n * 1000:8.1f} ms')
    print(f'ratio page / kwm         {p / n:8.2f}')
    return 0


if __name__ == '__main__':
    sys.exit(main())
