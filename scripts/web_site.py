#!/usr/bin/env python3
"""The page as a site to publish.

    web_site.py stamp SITE [--version VERSION]   writes the version into the page and the
        offline worker (its cache name and the files it keeps), from CMakeLists.txt's
        project version unless VERSION is given
    web_site.py version                          prints the project version
    web_site.py package SITE OUT                 writes OUT/kwm-page-<version>.zip, the
        stamped site's files at the top of the archive

Exit status 0 on success, 2 with one "Error: ..." line on failure.
"""
import argparse
import hashlib
import os
import re
import sys
import tempfile
import zipfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
WORKER = 'sw.js'
# The line of the worker the build writes: what it keeps and under which cache name.
WORKER_LINE = re.compile(r'^const SITE = .*;$', re.MULTILINE)
# The element of the page that shows the version.
VERSION_ELEMENT = re.compile(r'(<[^>]*\bid="version"[^>]*>)[^<]*')


class SiteError(Exception):
    pass


def project_version():
    with open(os.path.join(ROOT, 'CMakeLists.txt'), encoding='utf-8') as f:
        found = re.search(r'project\([^)]*\bVERSION\s+([0-9][0-9.]*)', f.read())
    if not found:
        raise SiteError('no project version in CMakeLists.txt')
    return found.group(1)


def site_files(site):
    """The site's files, relative, in a fixed order."""
    files = []
    for folder, _, names in os.walk(site):
        for name in names:
            files.append(os.path.relpath(os.path.join(folder, name), site).replace(os.sep, '/'))
    return sorted(files)


def read(path):
    with open(path, 'rb') as f:
        return f.read()


def usual_mode():
    """What a new file's permissions are under the user's umask."""
    mask = os.umask(0)
    os.umask(mask)
    return 0o666 & ~mask


def write(path, data):
    """Writes through a temporary file beside it: the old file or the new one, never half."""
    handle, temporary = tempfile.mkstemp(dir=os.path.dirname(path) or '.')
    try:
        with os.fdopen(handle, 'wb') as f:
            f.write(data)
        os.chmod(temporary, os.stat(path).st_mode & 0o777 if os.path.exists(path) else usual_mode())
        os.replace(temporary, path)
    except BaseException:
        os.unlink(temporary)
        raise


def stamp(site, version):
    page_path, worker_path = os.path.join(site, 'index.html'), os.path.join(site, WORKER)
    for path in [page_path, worker_path]:
        if not os.path.isfile(path):
            raise SiteError(f'no {os.path.basename(path)} in {site}')
    page, worker = read(page_path).decode('utf-8'), read(worker_path).decode('utf-8')
    if not VERSION_ELEMENT.search(page):
        raise SiteError('index.html has no element with id "version"')
    if not WORKER_LINE.search(worker):
        raise SiteError(f'{WORKER} has no line "const SITE = ...;"')
    write(page_path, VERSION_ELEMENT.sub(lambda m: m.group(1) + version, page, count=1).encode('utf-8'))

    # The cache is named by the version and a digest of every file it keeps: any change
    # to the site, even under the same version, makes a new worker that replaces the old.
    files = [f for f in site_files(site) if f != WORKER]
    digest = hashlib.sha256()
    for name in files:
        digest.update(name.encode('utf-8') + b'\0' + read(os.path.join(site, name)) + b'\0')
    line = 'const SITE = { version: %s, build: %s, files: [%s] };' % (
        quote(version), quote(version + '-' + digest.hexdigest()[:12]),
        ', '.join(quote(f) for f in ['./'] + files))
    write(worker_path, WORKER_LINE.sub(lambda _: line, worker, count=1).encode('utf-8'))


def quote(text):
    return "'" + text.replace('\\', '\\\\').replace("'", "\\'") + "'"


def package(site, out, version):
    if not os.path.isfile(os.path.join(site, 'index.html')):
        raise SiteError(f'no built site in {site}')
    os.makedirs(out, exist_ok=True)
    path = os.path.join(out, f'kwm-page-{version}.zip')
    handle, temporary = tempfile.mkstemp(dir=out, suffix='.zip')
    os.close(handle)
    try:
        with zipfile.ZipFile(temporary, 'w', zipfile.ZIP_DEFLATED) as archive:
            for name in site_files(site):
                # A fixed time: the same site makes the same archive.
                entry = zipfile.ZipInfo(name, date_time=(1980, 1, 1, 0, 0, 0))
                entry.compress_type = zipfile.ZIP_DEFLATED
                entry.external_attr = 0o644 << 16
                archive.writestr(entry, read(os.path.join(site, name)))
        os.chmod(temporary, usual_mode())
        os.replace(temporary, path)
    except BaseException:
        os.unlink(temporary)
        raise
    return path


def main():
    parser = argparse.ArgumentParser(description='Stamps and packages the built page.')
    commands = parser.add_subparsers(dest='command', required=True)
    stamping = commands.add_parser('stamp')
    stamping.add_argument('site')
    stamping.add_argument('--version')
    packaging = commands.add_parser('package')
    packaging.add_argument('site')
    packaging.add_argument('out')
    commands.add_parser('version')
    args = parser.parse_args()
    try:
        if args.command == 'stamp':
            stamp(args.site, args.version or project_version())
        elif args.command == 'version':
            print(project_version())
        else:
            print('Packaged ' + package(args.site, args.out, project_version()))
    except (SiteError, OSError) as error:
        print(f'Error: {error}', file=sys.stderr)
        return 2
    return 0


if __name__ == '__main__':
    sys.exit(main())
