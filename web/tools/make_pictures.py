#!/usr/bin/env python3
"""The index's pictures of the programs, and the site's icons.

Every program runs natively, headless, on its session in web/shots/
(NAME.txt, the input script; NAME.stdin, the answers it is asked for, one a
line). A graphical program's picture is its graphics screen as a PNG (the
screen the script snaps to picture.bmp, else the one at the end); a console
program's is what its terminal shows at the end, drawn as an SVG in the
terminal's colours (the part that holds text, in the shape of the screen). Console programs run on a pseudo-terminal, so that
their text-screen calls draw as they do in the page, and each answer is
typed once the program has gone quiet waiting for it, where the page's
terminal would echo it.

    python3 web/tools/make_pictures.py BIN_DIR PROGRAMS_TSV SHOTS_DIR PICTURES_DIR OUT_DIR
"""

import os
import pty
import re
import select
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zlib

# The sixteen colours as the screen shows them, from the page's copy of what
# the C++ side defines.
def read_palette():
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "shared.js"), encoding="utf-8") as f:
        block = re.search(r"PALETTE = \[(.*?)\]", f.read(), re.S).group(1)
    return [tuple(bytes.fromhex(c)) for c in re.findall(r"'#([0-9a-f]{6})'", block)]


VGA = read_palette()
# ANSI colour numbers 0-7 name black, red, green, yellow, blue, magenta, cyan, white.
ANSI_TO_VGA = [0, 4, 2, 6, 1, 5, 3, 7]
COLUMNS, ROWS = 80, 25
CELL_WIDTH, CELL_HEIGHT = 8, 16
QUIET_SECONDS = 0.3
LONGEST_RUN_SECONDS = 30


def read_table(path):
    with open(path, encoding="utf-8") as f:
        lines = [line.rstrip("\n").split("\t") for line in f if line.strip()]
    header = lines[0]
    return [dict(zip(header, row)) for row in lines[1:]]


# PNG, four bits a pixel in the VGA palette.

def png_chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def encode_png(width, height, rows, palette):
    raw = bytearray()
    for row in rows:
        raw.append(0)
        for x in range(0, width, 2):
            raw.append(row[x] << 4 | (row[x + 1] if x + 1 < width else 0))
    header = struct.pack(">IIBBBBB", width, height, 4, 3, 0, 0, 0)
    plte = b"".join(bytes(c) for c in palette)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header) + png_chunk(b"PLTE", plte)
            + png_chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + png_chunk(b"IEND", b""))


def decode_bmp4(data):
    """The colour numbers of a 4-bit BMP such as the snapshots, top row first."""
    if data[:2] != b"BM":
        raise ValueError("not a BMP file")
    offset = struct.unpack_from("<I", data, 10)[0]
    width, height = struct.unpack_from("<ii", data, 18)
    bits = struct.unpack_from("<H", data, 28)[0]
    if bits != 4:
        raise ValueError(f"a snapshot has 4 bits a pixel, not {bits}")
    stride = ((width + 1) // 2 + 3) // 4 * 4
    rows = []
    for y in range(abs(height)):
        start = offset + y * stride
        row = []
        for x in range(width):
            byte = data[start + x // 2]
            row.append(byte >> 4 if x % 2 == 0 else byte & 0x0F)
        rows.append(row)
    if height > 0:
        rows.reverse()
    return width, abs(height), rows


# The terminal: enough of one to show what the programs write.

class Screen:
    def __init__(self):
        self.cells = [[(" ", 7, 0) for _ in range(COLUMNS)] for _ in range(ROWS)]
        self.row = self.column = 0
        self.fg, self.bg = 7, 0

    def feed(self, text):
        for match in re.finditer(r"\x1b\[([0-9;?]*)([A-Za-z])|\x1b.|[\s\S]", text):
            if match.group(2):
                self.control(match.group(1), match.group(2))
            elif not match.group(0).startswith("\x1b"):
                self.put(match.group(0))

    def control(self, numbers, final):
        values = [int(n) if n.isdigit() else 0 for n in numbers.split(";")] if numbers else []
        if final == "m":
            self.colours(values or [0])
        elif final in "Hf":
            row = values[0] if values else 1
            column = values[1] if len(values) > 1 else 1
            self.row = min(ROWS, max(1, row)) - 1
            self.column = min(COLUMNS, max(1, column)) - 1
        elif final == "J" and (values or [0])[0] == 2:
            self.cells = [[(" ", self.fg, self.bg) for _ in range(COLUMNS)] for _ in range(ROWS)]
        elif final == "K":
            for c in range(self.column, COLUMNS):
                self.cells[self.row][c] = (" ", self.fg, self.bg)

    def colours(self, values):
        for v in values:
            if v == 0:
                self.fg, self.bg = 7, 0
            elif 30 <= v <= 37:
                self.fg = ANSI_TO_VGA[v - 30]
            elif 90 <= v <= 97:
                self.fg = ANSI_TO_VGA[v - 90] + 8
            elif 40 <= v <= 47:
                self.bg = ANSI_TO_VGA[v - 40]

    def put(self, c):
        if c == "\r":
            self.column = 0
        elif c == "\n":
            self.line_feed()
        elif c == "\b":
            self.column = max(0, self.column - 1)
        elif c == "\t":
            self.column = min(COLUMNS - 1, (self.column // 8 + 1) * 8)
        elif c >= " ":
            if self.column >= COLUMNS:
                self.column = 0
                self.line_feed()
            self.cells[self.row][self.column] = (c, self.fg, self.bg)
            self.column += 1

    def line_feed(self):
        if self.row == ROWS - 1:
            self.cells.pop(0)
            self.cells.append([(" ", self.fg, self.bg) for _ in range(COLUMNS)])
        else:
            self.row += 1


def xml_text(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def colour(number):
    return "#%02x%02x%02x" % VGA[number]


def used_part(screen):
    """Columns and rows to show: what was written, at least 40 columns and a 4:3 shape."""
    rows = [r for r, row in enumerate(screen.cells) if any(cell[0] != " " or cell[2] != 0 for cell in row)]
    columns = [c for row in screen.cells for c, cell in enumerate(row) if cell[0] != " " or cell[2] != 0]
    width = min(COLUMNS, max(40, (max(columns) + 2) if columns else 0))
    height = min(ROWS, max(width * 3 * CELL_WIDTH // (4 * CELL_HEIGHT), (max(rows) + 1) if rows else 0))
    return width, height


def screen_svg(screen):
    columns, rows = used_part(screen)
    width, height = columns * CELL_WIDTH, rows * CELL_HEIGHT
    parts = [f'<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 {width} {height}" '
             f'width="{width}" height="{height}" font-family="DejaVu Sans Mono, Menlo, Consolas, monospace" '
             f'font-size="14" xml:space="preserve"><rect width="100%" height="100%" fill="#000"/>']
    for r, row in enumerate(screen.cells[:rows]):
        c = 0
        while c < columns:
            _, fg, bg = row[c]
            end = c
            while end < columns and row[end][1:] == (fg, bg):
                end += 1
            text = "".join(cell[0] for cell in row[c:end])
            x, y = c * CELL_WIDTH, r * CELL_HEIGHT
            if bg != 0:
                parts.append(f'<rect x="{x}" y="{y}" width="{(end - c) * CELL_WIDTH}" height="{CELL_HEIGHT}" '
                             f'fill="{colour(bg)}"/>')
            stripped = text.rstrip()
            if stripped.strip():
                parts.append(f'<text x="{x}" y="{y + 12}" fill="{colour(fg)}" '
                             f'textLength="{len(stripped) * CELL_WIDTH}">{xml_text(stripped)}</text>')
            c = end
    parts.append("</svg>\n")
    return "".join(parts)


# Running the programs.

def environment(work, script, snapshot):
    env = dict(os.environ, DOSDECK_VIDEO="headless", DOSDECK_INPUT=script, DOSDECK_DRIVE_C=os.path.join(work, "c"))
    if snapshot:
        env["DOSDECK_SNAPSHOT"] = snapshot
    return env


def graphics_picture(binary, script, answers, work):
    end = os.path.join(work, "end.bmp")
    result = subprocess.run([binary], cwd=work, input="".join(a + "\n" for a in answers).encode(),
                            env=environment(work, script, end), capture_output=True,
                            timeout=LONGEST_RUN_SECONDS)
    if result.returncode != 0:
        raise RuntimeError(f"ended with status {result.returncode}: {result.stderr.decode(errors='replace')}")
    snapped = os.path.join(work, "picture.bmp")
    with open(snapped if os.path.exists(snapped) else end, "rb") as f:
        width, height, rows = decode_bmp4(f.read())
    return encode_png(width, height, rows, VGA)


def console_transcript(binary, script, answers, work):
    master, slave = pty.openpty()
    os.set_blocking(master, False)
    process = subprocess.Popen([binary], cwd=work, stdin=slave, stdout=slave, stderr=subprocess.PIPE,
                               env=dict(environment(work, script, None), TERM="xterm"), close_fds=True)
    os.close(slave)
    transcript = bytearray()
    waiting = list(answers)
    started = time.monotonic()
    while time.monotonic() - started < LONGEST_RUN_SECONDS:
        ready, _, _ = select.select([master], [], [], QUIET_SECONDS)
        if ready:
            try:
                chunk = os.read(master, 4096)
            except OSError:
                break  # the program has ended and closed its side
            if not chunk:
                break
            transcript += chunk
            continue
        if process.poll() is not None:
            break
        # Quiet: the program waits for its next answer, or for the input to end.
        os.write(master, (waiting.pop(0) + "\n").encode() if waiting else b"\x04")
    else:
        process.kill()
        raise RuntimeError("did not end")
    status = process.wait()
    os.close(master)
    if status != 0:
        raise RuntimeError(f"ended with status {status}: {process.stderr.read().decode(errors='replace')}")
    return transcript.decode(errors="replace")


def console_picture(binary, script, answers, work):
    screen = Screen()
    screen.feed(console_transcript(binary, script, answers, work))
    return screen_svg(screen).encode()


# The icon: a small screen with a snake and its food.
ICON = [
    "................",
    ".FFFFFFFFFFFFFF.",
    ".F1111111111117.",
    ".F1111111111117.",
    ".F11AAAAA111117.",
    ".F11A111A11C117.",
    ".F11A111A111117.",
    ".F1111AAA111117.",
    ".F1111111111117.",
    ".F1111111111117.",
    ".F7777777777777.",
    "......7777......",
    ".....888888.....",
    "....88888888....",
    "................",
    "................",
]


def icon_rows(scale):
    rows = []
    for line in ICON:
        row = []
        for ch in line:
            row += [0 if ch == "." else int(ch, 16)] * scale
        rows += [row] * scale
    return rows


# A maskable icon may be cut to a circle of 80 % of its size: its artwork
# stays inside that circle, on the background colour to the edges.
MASKABLE_SIZE = 512
MASKABLE_CELL = 20


def maskable_icon_rows():
    margin = (MASKABLE_SIZE - 16 * MASKABLE_CELL) // 2
    blank = [0] * MASKABLE_SIZE
    art = [[0] * margin + row + [0] * margin for row in icon_rows(MASKABLE_CELL)]
    return [blank] * margin + art + [blank] * margin


def icon_svg():
    parts = ['<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16" shape-rendering="crispEdges">']
    for y, line in enumerate(ICON):
        for x, ch in enumerate(line):
            if ch != ".":
                parts.append(f'<rect x="{x}" y="{y}" width="1" height="1" fill="{colour(int(ch, 16))}"/>')
    parts.append("</svg>\n")
    return "".join(parts)


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def main(*folders):
    bin_dir, table, shots, pictures, out = (os.path.abspath(f) for f in folders)
    os.makedirs(out, exist_ok=True)
    failures = []
    for program in read_table(table):
        name = program["name"]
        script = os.path.join(shots, name + ".txt")
        answers_file = os.path.join(shots, name + ".stdin")
        answers = open(answers_file).read().splitlines() if os.path.exists(answers_file) else []
        work = tempfile.mkdtemp(prefix="dosdeck-picture-")
        try:
            for picture in ("CELLS12.bmp", "number.bmp"):
                shutil.copy(os.path.join(pictures, picture), work)
            binary = os.path.join(bin_dir, name)
            if program["kind"] == "console":
                write(os.path.join(out, name + ".svg"), console_picture(binary, script, answers, work))
            else:
                write(os.path.join(out, name + ".png"), graphics_picture(binary, script, answers, work))
        except (OSError, RuntimeError, ValueError, subprocess.TimeoutExpired) as error:
            failures.append(f"{name}: {error}")
        finally:
            shutil.rmtree(work, ignore_errors=True)
    write(os.path.join(out, "icon.svg"), icon_svg().encode())
    for size in (192, 512):
        write(os.path.join(out, f"icon-{size}.png"), encode_png(size, size, icon_rows(size // 16), VGA))
    write(os.path.join(out, "icon-maskable-512.png"),
          encode_png(MASKABLE_SIZE, MASKABLE_SIZE, maskable_icon_rows(), VGA))
    if failures:
        sys.exit("no picture of " + "; ".join(failures))


USAGE = "usage: python3 web/tools/make_pictures.py BIN_DIR PROGRAMS_TSV SHOTS_DIR PICTURES_DIR OUT_DIR"

if __name__ == "__main__":
    if sys.argv[1:] in (["--help"], ["-h"]):
        print(USAGE + "\n\n" + __doc__.strip())
        sys.exit(0)
    if len(sys.argv) != 6 or any(word.startswith("-") for word in sys.argv[1:]):
        print(f"make_pictures.py: takes the five folders\n{USAGE}", file=sys.stderr)
        sys.exit(2)
    main(*sys.argv[1:])
