#!/usr/bin/python3
"""What a person sees when kwm and kwmrecv run in a terminal.

Each test runs a built program in a pseudo-terminal, feeds everything it writes to the
pyte VT emulator and looks at the emulated screen: characters and colours of the help
pages, and the progress bar over the banner's title line during a conversion or while a
dump arrives from a sampler. The output is fed one cell repaint at a time (each ends by
restoring the cursor), so the bar is seen at every step, whatever the speed of the
machine.

Usage: terminal_screens_test.py PATH_TO_KWM PATH_TO_KWMRECV PATH_TO_KWM_SERVE_DUMP [GROUP]
(kwm_serve_dump: the test support's sending sampler on a pseudo-terminal.)
Exit code 77 (reported as skipped) when pyte is not installed.
"""
import contextlib
import fcntl
import os
import select
import shutil
import struct
import subprocess
import sys
import tempfile
import termios
import time
import unittest

try:
    import pyte
except ImportError:
    print("skipped: the pyte VT emulator (python3-pyte) is not installed")
    sys.exit(77)

KWM = None  # these three are set from the command line
KWMRECV = None
SERVE_DUMP = None

TITLE = "│ KWM v1.03     Tessaloom" + " " * 53 + "│"
TOP = "┌" + "─" * 77 + "┐"
BOTTOM = "└" + "─" * 77 + "┘"
RULE = "─" * 79
RECV_TITLE = "│ KwmRecv v1.0       Receive sample by MIDI" + " " * 35 + "│"
RESTORE_CURSOR = b"\x1b8"


def run_in_terminal(args, cwd, columns=80, rows=60, env=None, timeout=60, program=None,
                    key_after_repaints=None):
    """Runs kwm (or `program`) with a pseudo-terminal as its standard input, output and
    error. key_after_repaints: (n, byte): the byte is typed once the program has done n
    cell repaints. Gives everything it wrote and its exit code."""
    master, slave = os.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))
    environment = {k: v for k, v in os.environ.items() if k != "NO_COLOR"}
    environment["TERM"] = "xterm"
    environment.update(env or {})
    process = subprocess.Popen([program or KWM] + args, cwd=cwd, env=environment,
                               stdin=slave, stdout=slave, stderr=slave,
                               start_new_session=True)
    os.close(slave)
    output = bytearray()
    deadline = time.monotonic() + timeout
    try:
        while time.monotonic() < deadline:
            ready, _, _ = select.select([master], [], [], 0.5)
            if not ready:
                if process.poll() is not None:
                    break
                continue
            try:
                chunk = os.read(master, 65536)
            except OSError:  # the terminal closed: the program has ended
                break
            if not chunk:
                break
            output += chunk
            if key_after_repaints and output.count(RESTORE_CURSOR) >= key_after_repaints[0]:
                os.write(master, key_after_repaints[1])
                key_after_repaints = None
    finally:
        os.close(master)
        if process.poll() is None:
            process.kill()
        process.wait()
    return bytes(output), process.returncode


def run_redirected(args, cwd):
    return subprocess.run([KWM] + args, cwd=cwd, stdin=subprocess.DEVNULL,
                          capture_output=True, timeout=60)


def new_screen(columns=80, rows=60):
    screen = pyte.Screen(columns, rows)
    return screen, pyte.ByteStream(screen)


def screen_after(output, columns=80, rows=60):
    screen, stream = new_screen(columns, rows)
    stream.feed(output)
    return screen


def repaint_steps(output):
    """The output cut after each cell repaint (which ends by restoring the cursor)."""
    pieces = output.split(RESTORE_CURSOR)
    for piece in pieces[:-1]:
        yield piece + RESTORE_CURSOR
    yield pieces[-1]


def line_text(screen, row):
    return "".join(screen.buffer[row][x].data for x in range(screen.columns)).rstrip()


def find_line(screen, text):
    for row in range(screen.lines):
        if line_text(screen, row) == text:
            return row
    raise AssertionError("no screen line reads %r:\n%s" % (text, "\n".join(screen.display)))


def is_plain(cell):
    return (cell.fg == "default" and cell.bg == "default" and not cell.bold
            and not cell.reverse)


def write_wav(path, samples):
    """A 16-bit mono PCM WAV file: 44-byte header, then the samples."""
    data = b"".join(struct.pack("<h", (i * 37) % 30000 - 15000) for i in range(samples))
    header = (b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVE"
              + b"fmt " + struct.pack("<IHHIIHH", 16, 1, 1, 44100, 88200, 2, 16)
              + b"data" + struct.pack("<I", len(data)))
    with open(path, "wb") as f:
        f.write(header + data)


class TempDirTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="kwm-terminal-")

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)


class HelpPages(TempDirTest):
    def test_key_words_bright_white_and_rule_lines_dark_grey(self):
        output, code = run_in_terminal(["?"], self.dir)
        self.assertEqual(code, 0)
        screen = screen_after(output)
        buffer = screen.buffer

        def bright(cell):  # PC 15: bright white on black
            return cell.fg == "white" and cell.bold and cell.bg == "default"

        def dark_grey(cell):  # PC 8: bright black
            return cell.fg == "black" and cell.bold and cell.bg == "default"

        # The box: every character bright white, text as written.
        top = find_line(screen, TOP)
        for row, text in enumerate([TOP, TITLE], start=top):
            self.assertEqual(line_text(screen, row), text)
        self.assertEqual(line_text(screen, top + 3), BOTTOM)
        for row in range(top, top + 4):
            self.assertTrue(all(bright(buffer[row][x]) for x in range(79)), row)

        # Heading words bright white, the rest of their line plain.
        for text, count in [("Usage         kwm  [/options]  sourcefile  [destfile]", 5),
                            ("Help          kwm ?   this page", 4)]:
            row = find_line(screen, text)
            self.assertTrue(all(bright(buffer[row][x]) for x in range(count)), text)
            self.assertTrue(all(is_plain(buffer[row][x]) for x in range(count, len(text))),
                            text)

        # Five rule lines, all dark grey; ordinary lines plain.
        rules = [row for row in range(screen.lines) if line_text(screen, row) == RULE]
        self.assertEqual(len(rules), 6)
        for row in rules:
            self.assertTrue(all(dark_grey(buffer[row][x]) for x in range(79)), row)
        row = find_line(screen, "              kwm ?D  display options")
        self.assertTrue(all(is_plain(buffer[row][x]) for x in range(80)))

    def test_option_page_highlights_the_option_words(self):
        output, code = run_in_terminal(["?E"], self.dir)
        self.assertEqual(code, 0)
        screen = screen_after(output)
        row = find_line(screen, "   /LOOPSTART pos  set loop start point"
                                "                  SDS KWM SMP WAV AIF FLA")
        cells = screen.buffer[row]
        self.assertTrue(all(cells[x].bold and cells[x].fg == "white" for x in range(13)))
        self.assertTrue(all(is_plain(cells[x]) for x in range(13, 70)))

    def test_plain_text_when_redirected_or_on_a_dumb_terminal(self):
        result = run_redirected(["?"], self.dir)
        self.assertEqual(result.returncode, 0)
        self.assertNotIn(b"\x1b", result.stdout)
        lines = result.stdout.decode("utf-8").split("\n")
        self.assertEqual(lines[:2], [TOP, TITLE])
        self.assertIn(RULE, lines)
        output, code = run_in_terminal(["?"], self.dir, env={"TERM": "dumb"})
        self.assertEqual(code, 0)
        self.assertNotIn(b"\x1b", output)


class HeaderDisplay(TempDirTest):
    def test_dotted_numbers_and_a_hostile_sample_name(self):
        write_wav(os.path.join(self.dir, "A.WAV"), 4410)
        # A sample name that would retitle the window and clear the screen if its bytes
        # reached the terminal as they are.
        name = "\x1b]0;owned\x07\x1b[2J"
        result = run_redirected(["/NAME", name, "a.wav", "a.kwm"], self.dir)
        self.assertEqual(result.returncode, 0, result.stdout)
        output, code = run_in_terminal(["-d", "a.kwm"], self.dir)
        self.assertEqual(code, 0)
        screen = screen_after(output)
        self.assertEqual(line_text(screen, 0), TOP)  # nothing cleared the screen
        self.assertNotEqual(screen.title, "owned")
        find_line(screen, "   Sample name: ←]0;owned•←[2J")
        for text in ["          Rate: ······44100 Hz", "        Length: ·······4410 samples",
                     "          Time: ········100 msec", "  MIDI channel: ··········1"]:
            row = find_line(screen, text)
            self.assertTrue(all(is_plain(screen.buffer[row][x]) for x in range(80)))


class BarOverTheBanner(TempDirTest):
    """What the groups of a progress bar over a banner's title line share."""
    BANNER_TITLE = TITLE

    def bar_history(self, output, lit, columns=80, rows=60):
        """Feeds the output repaint by repaint; after each, the set of lit bar cells
        (title columns 2 to 78). Gives the screen and the history of those sets."""
        screen, stream = new_screen(columns, rows)
        history = []
        title = None
        for step in repaint_steps(output):
            stream.feed(step)
            if title is None:
                title = self.find_title(screen)
                if title is None:
                    continue
            cells = set()
            for column in range(2, 79):
                row = title + (column - 1) // columns
                if lit(screen.buffer[row][(column - 1) % columns]):
                    cells.add(column)
            history.append(cells)
        return screen, history, title

    def find_title(self, screen):
        for row in range(screen.lines):
            if line_text(screen, row).startswith(self.BANNER_TITLE.rstrip(" │")):
                return row
        return None

    def check_fill_and_sweep(self, history):
        """The bar fills from the left, is seen part-way, reaches all 77 cells, and is
        swept back from the left until no cell is lit."""
        full = set(range(2, 79))
        for cells in history:
            if not cells:
                continue
            left, right = min(cells), max(cells)
            self.assertEqual(cells, set(range(left, right + 1)), "a gap in the bar")
            self.assertTrue(left == 2 or right == 78, "neither filling nor sweeping")
        sizes = [len(cells) for cells in history]
        self.assertTrue(any(0 < n < 77 and 2 in c for n, c in zip(sizes, history)),
                        "the bar was never seen part-way")
        peak = sizes.index(77)
        self.assertEqual(history[peak], full)
        self.assertEqual(sizes[:peak + 1], sorted(sizes[:peak + 1]), "the fill went back")
        after = sizes[peak:]
        self.assertEqual(after, sorted(after, reverse=True), "the sweep went back")
        self.assertTrue(any(0 < n < 77 and 78 in c for n, c in zip(after, history[peak:])),
                        "the sweep was never seen part-way")
        self.assertEqual(history[-1], set())

    def check_banner_intact(self, screen, title, columns=80):
        text = "".join(line_text(screen, row).ljust(columns)
                       for row in range(title, title + (79 + columns - 1) // columns))
        self.assertEqual(text[:79], self.BANNER_TITLE)
        for row in range(screen.lines):
            for x in range(columns):
                self.assertTrue(is_plain(screen.buffer[row][x]),
                                "cell %d,%d keeps a colour" % (row, x))


class ProgressBarOverTheBanner(BarOverTheBanner):
    SAMPLES = 400000  # 80 blocks of 5000 samples

    def convert(self, columns=80, rows=60, env=None):
        write_wav(os.path.join(self.dir, "BIG.WAV"), self.SAMPLES)
        output, code = run_in_terminal(["big.wav", "big.kwm"], self.dir, columns, rows, env)
        self.assertEqual(code, 0, output.decode("utf-8", "replace"))
        self.assertTrue(os.path.exists(os.path.join(self.dir, "BIG.KWM")))
        return output

    def test_title_line_fills_light_grey_on_blue_and_sweeps_back(self):
        output = self.convert()

        def lit(cell):  # PC 23: light grey on blue
            return cell.bg == "blue" and cell.fg == "white" and not cell.reverse

        screen, history, title = self.bar_history(output, lit)
        self.assertIsNotNone(title)
        self.assertEqual(line_text(screen, title - 1), TOP)
        self.assertEqual(line_text(screen, title + 1), BOTTOM)
        self.check_fill_and_sweep(history)
        self.check_banner_intact(screen, title)
        self.assertIn("Written     400000 samples", screen.display[title + 3])

    def test_no_color_lights_the_bar_in_reverse_video(self):
        output = self.convert(env={"NO_COLOR": "1"})

        def lit(cell):  # PC 112 on a display without colour
            return cell.reverse and cell.fg == "default" and cell.bg == "default"

        screen, history, title = self.bar_history(output, lit)
        self.check_fill_and_sweep(history)
        self.check_banner_intact(screen, title)

    def test_bar_follows_the_title_when_the_terminal_is_narrower_than_the_banner(self):
        # 60 columns: each 79-column banner line wraps onto a second screen line.
        output = self.convert(columns=60)

        def lit(cell):
            return cell.bg == "blue"

        screen, history, title = self.bar_history(output, lit, columns=60)
        self.check_fill_and_sweep(history)
        self.check_banner_intact(screen, title, columns=60)
        self.assertEqual(line_text(screen, title - 2) + line_text(screen, title - 1), TOP)
        self.assertEqual(line_text(screen, title + 2) + line_text(screen, title + 3), BOTTOM)

    def test_title_scrolled_off_a_tiny_terminal_is_left_alone(self):
        # Three lines: the title has scrolled away before the copy starts; no other line
        # may be painted in its place.
        output = self.convert(rows=3)
        screen, stream = new_screen(80, 3)
        for step in repaint_steps(output):
            stream.feed(step)
            for row in range(3):
                self.assertTrue(all(is_plain(screen.buffer[row][x]) for x in range(80)),
                                "\n".join(screen.display))
                self.assertNotIn("KWM v1.03", line_text(screen, row))


@contextlib.contextmanager
def serving_sampler(samples):
    """The sending sampler on a pseudo-terminal, serving one dump of 16-bit samples at
    MIDI speed; gives its device path."""
    server = subprocess.Popen([SERVE_DUMP, str(samples), "16"], stdin=subprocess.PIPE,
                              stdout=subprocess.PIPE)
    try:
        yield server.stdout.readline().decode("utf-8").strip()
    finally:
        server.stdin.close()  # it ends when its input closes
        try:
            server.wait(timeout=10)
        except subprocess.TimeoutExpired:
            server.kill()
            server.wait()
        server.stdout.close()


class ReceiveProgressOverTheBanner(BarOverTheBanner):
    """kwmrecv: its banner, the bar as the dump arrives, and what follows the banner."""
    BANNER_TITLE = RECV_TITLE

    @staticmethod
    def lit(cell):  # PC 71: light grey on red, as for every transfer over MIDI
        return cell.bg == "red" and cell.fg == "white" and not cell.reverse

    def receive(self, samples, key_after_repaints=None):
        with serving_sampler(samples) as device:
            return run_in_terminal(["sample.wav"], self.dir, program=KWMRECV,
                                   env={"KWM_MIDI_DEVICE": device}, timeout=120,
                                   key_after_repaints=key_after_repaints)

    def test_title_line_fills_light_grey_on_red_and_the_summary_follows(self):
        output, code = self.receive(3000)  # 75 packets, two or three seconds
        self.assertEqual(code, 0, output.decode("utf-8", "replace"))
        size = os.path.getsize(os.path.join(self.dir, "SAMPLE.WAV"))
        screen, history, title = self.bar_history(output, self.lit)
        self.assertEqual(title, 1)
        self.assertEqual(line_text(screen, 0), TOP)
        self.assertEqual(line_text(screen, 2), BOTTOM)
        self.check_fill_and_sweep(history)
        self.check_banner_intact(screen, title)
        self.assertEqual([line_text(screen, row) for row in range(3, 9)],
                         ["Sample           0",
                          "Received      3000 samples",
                          "                75 packets",
                          "                 0 resends asked for",
                          "Written   %8d bytes (SAMPLE.WAV)" % size,
                          ""])

    def test_esc_clears_the_bar_at_once_and_says_aborted(self):
        # Twenty seconds of dump; Esc once three cells of the bar are lit.
        output, code = self.receive(20000, key_after_repaints=(3, b"\x1b"))
        self.assertEqual(code, 1, output.decode("utf-8", "replace"))
        self.assertEqual(os.listdir(self.dir), [])
        screen, history, title = self.bar_history(output, self.lit)
        self.assertTrue(any(0 < len(cells) < 77 for cells in history), "no bar was seen")
        self.assertEqual(history[-1], set())
        self.check_banner_intact(screen, title)
        self.assertEqual([line_text(screen, row) for row in range(3, 5)], ["Aborted.", ""])


if __name__ == "__main__":
    if len(sys.argv) < 4:
        sys.exit("usage: terminal_screens_test.py PATH_TO_KWM PATH_TO_KWMRECV "
                 "PATH_TO_KWM_SERVE_DUMP [GROUP]")
    KWM, KWMRECV, SERVE_DUMP = (os.path.abspath(sys.argv.pop(1)) for _ in range(3))
    unittest.main(verbosity=2)
