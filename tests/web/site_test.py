#!/usr/bin/python3
"""The page as a published site, in headless Chromium: after one visit it opens, saves,
receives and sends with the server gone (the bytes and the messages those of kwm and
kwmsend); a new version served in its place is announced on the next visit, and the
notice's Reload button brings it up and drops the old version's cache.

    tests/web/site_test.py [--site build-web/site] [--kwm build/kwm]
"""
import argparse
import functools
import http.server
import os
import shutil
import sys
import tempfile
import threading
import time
import urllib.request

from selenium.common.exceptions import WebDriverException
from selenium.webdriver.common.by import By

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser_test as bt  # noqa: E402  (the browser, the fixtures and the checks)

check = bt.check


sys.path.insert(0, os.path.join(bt.ROOT, 'scripts'))
import web_site  # noqa: E402  (the site's version and the list of files it caches)


def serve(site, port=0):
    """The site on 127.0.0.1, at the port given (the same origin again after a stop)."""
    class QuietHandler(http.server.SimpleHTTPRequestHandler):
        def log_message(self, *args):
            pass
    server = http.server.ThreadingHTTPServer(('127.0.0.1', port), functools.partial(QuietHandler, directory=site))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def stop(server):
    server.shutdown()
    server.server_close()


def wait_for(driver, script, what, *args, seconds=30):
    """As browser_test's, through the page's own reloads."""
    end = time.time() + seconds
    while time.time() < end:
        try:
            value = driver.execute_script(script, *args)
            if value:
                return value
        except WebDriverException:
            pass  # the page is between two documents
        time.sleep(0.1)
    raise AssertionError('timed out waiting for ' + what)


def offline_caches(driver):
    """The page's caches: {name: number of entries}."""
    return driver.execute_async_script(
        "const done = arguments[arguments.length - 1];"
        "(async () => { const all = {};"
        "  for (const name of await caches.keys()) all[name] = (await (await caches.open(name)).keys()).length;"
        "  return all; })().then(done, (e) => done(String(e)));")


def kept_files(site):
    return len([f for f in web_site.site_files(site) if f != web_site.WORKER]) + 1  # and './'


def test_offline(driver, kwm, folder, site, server, version):
    """One visit, then the server gone: the page still opens, saves, receives and sends."""
    wait_for(driver, 'return navigator.serviceWorker.controller !== null', 'the offline worker')
    caches = offline_caches(driver)
    check(list(caches.values()) == [kept_files(site)] and all(version in name for name in caches),
          f'after one visit one cache named by the version keeps every file of the site: {caches}')
    url = 'http://127.0.0.1:%d/' % server.server_address[1]
    stop(server)
    try:
        urllib.request.urlopen(url, timeout=5)
        gone = False
    except OSError:
        gone = True
    check(gone, 'the server is gone')
    driver.refresh()
    wait_for(driver, 'return document.body.dataset.ready', 'the page offline')
    check(bt.text_of(driver, 'version') == version, 'offline, the page opens and shows its version')
    message = bt.open_file(driver, os.path.join(folder, 'LOOPED.WAV'))
    ours = bt.save(driver, 'SDS')
    check(message == '' and ours == bt.native_save(kwm, folder, 'LOOPED.WAV', 'SDS'),
          'offline, the page opens a file and saves what kwm writes')
    bt.test_receive(driver, kwm, folder)
    bt.open_file(driver, os.path.join(folder, 'SHORT.WAV'))
    bt.start_send(driver, {})
    sent, _ = bt.finished_send(driver)
    expected = bt.kwmsend_dump(kwm, folder, 'SHORT.WAV', bt.NUMBER, []) + [bt.name_message(bt.NUMBER, 'SHORT')] + bt.CLOSING
    check(sent == expected, 'offline, the page sends to the sampler what kwmsend sends')


def test_update(driver, kwm, folder, site, port, version):
    """A new version published at the same address: announced on the next visit, taken on
    the user's Reload."""
    new_version = version + '-next'
    web_site.stamp(site, new_version)
    server = serve(site, port)
    try:
        driver.refresh()
        wait_for(driver, 'return document.body.dataset.ready', 'the page')
        check(bt.text_of(driver, 'version') == version, 'the next visit opens the cached version')
        wait_for(driver, "return !document.getElementById('update-ready').hidden", 'the update notice')
        shown = driver.find_element(By.ID, 'update-ready').is_displayed()
        check(shown, 'the page tells that a new version is ready')
        driver.find_element(By.CSS_SELECTOR, '#update-ready button').click()
        wait_for(driver, "return document.body.dataset.ready && document.getElementById('version').textContent"
                 " === arguments[0]", 'the new version', new_version)
        check(driver.execute_script("return document.getElementById('update-ready').hidden"),
              'Reload brings up the new version, the notice gone')
        caches = offline_caches(driver)
        check(list(caches.values()) == [kept_files(site)] and all(new_version in name for name in caches),
              f'the new version\'s cache replaces the old one: {caches}')
        message = bt.open_file(driver, os.path.join(folder, 'LOOPED.WAV'))
        check(message == '' and bt.save(driver, 'WAV') == bt.native_save(kwm, folder, 'LOOPED.WAV', 'WAV'),
              'the new version opens and saves what kwm writes')
    finally:
        stop(server)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--site', default=os.path.join(bt.ROOT, 'build-web/site'))
    parser.add_argument('--kwm', default=os.path.join(bt.ROOT, 'build/kwm'))
    args = parser.parse_args()
    kwm = os.path.abspath(args.kwm)
    with tempfile.TemporaryDirectory() as folder:
        bt.make_fixtures(kwm, folder)
        # A copy: the update test publishes a new version of it.
        site = os.path.join(folder, 'site')
        shutil.copytree(args.site, site)
        version = web_site.project_version()
        server = serve(site)
        port = server.server_address[1]
        driver = bt.start_browser(os.path.join(folder, 'profile'))
        try:
            driver.get('http://127.0.0.1:%d/' % port)
            wait_for(driver, 'return document.body.dataset.ready', 'the page')
            check(bt.text_of(driver, 'version') == version, f'the page shows the version {version}')
            test_offline(driver, kwm, folder, site, server, version)
            test_update(driver, kwm, folder, site, port, version)
        finally:
            driver.quit()
    if bt.failures:
        print('%d failed' % len(bt.failures))
        return 1
    print('all passed')
    return 0


if __name__ == '__main__':
    sys.exit(main())
