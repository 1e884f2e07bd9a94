"""A small terminal reader: what an xterm-like terminal of 80x25 shows.

It understands the control sequences a full-screen text program sends
(cursor moves, erase, colours with brightness and blink, alternate screen,
UTF-8 text) and keeps, per cell, the character, the foreground and
background colour numbers (PC order: 0 black .. 7 light grey, 8-15 bright)
and the blink flag. An unknown sequence is recorded, so a test can fail on
output it does not understand.
"""

ANSI_TO_PC = [0, 4, 2, 6, 1, 5, 3, 7]  # ANSI colour index -> PC colour number


class Cell:
    __slots__ = ("ch", "fg", "bg", "blink")

    def __init__(self, ch=" ", fg=7, bg=0, blink=False):
        self.ch, self.fg, self.bg, self.blink = ch, fg, bg, blink

    def attr(self):
        """The PC attribute byte this cell shows."""
        return (0x80 if self.blink else 0) | (self.bg & 7) << 4 | (self.fg & 15)


class Terminal:
    def __init__(self, columns=80, rows=25):
        self.columns, self.rows = columns, rows
        self.unknown = []
        self.bells = 0
        self.alternate = False
        self._pending = b""
        self.reset()

    def reset(self):
        self.x = self.y = 0
        self.fg, self.bg, self.bold, self.blink = 7, 0, False, False
        self.wrap_pending = False
        self.cells = [[Cell() for _ in range(self.columns)] for _ in range(self.rows)]

    # -- reading ---------------------------------------------------------
    def text(self, y):
        """Row y (from 1) as a string."""
        return "".join(c.ch for c in self.cells[y - 1])

    def screen_text(self):
        return "\n".join(self.text(y) for y in range(1, self.rows + 1))

    def cell(self, x, y):
        return self.cells[y - 1][x - 1]

    def find(self, needle):
        """(x, y) from 1 of the first occurrence of needle, or None."""
        for y in range(1, self.rows + 1):
            i = self.text(y).find(needle)
            if i >= 0:
                return i + 1, y
        return None

    # -- feeding ---------------------------------------------------------
    def feed(self, data: bytes):
        data = self._pending + data
        self._pending = b""
        i, n = 0, len(data)
        while i < n:
            b = data[i]
            if b == 0x1B:
                end = self._escape(data, i)
                if end is None:
                    self._pending = data[i:]
                    return
                i = end
            elif b < 0x20 or b == 0x7F:
                self._control(b)
                i += 1
            else:
                length = 1 if b < 0x80 else 2 if b >= 0xC0 and b < 0xE0 else 3 if b < 0xF0 else 4
                if i + length > n:
                    self._pending = data[i:]
                    return
                self._put(data[i:i + length].decode("utf-8", errors="replace"))
                i += length

    def _control(self, b):
        if b == 7:
            self.bells += 1
        elif b == 8:
            self.x = max(0, self.x - 1)
            self.wrap_pending = False
        elif b == 10:
            self._line_feed()
        elif b == 13:
            self.x = 0
            self.wrap_pending = False

    def _line_feed(self):
        if self.y == self.rows - 1:
            self.cells.pop(0)
            self.cells.append([Cell() for _ in range(self.columns)])
        else:
            self.y += 1
        self.wrap_pending = False

    def _put(self, ch):
        if self.wrap_pending:
            self.x = 0
            self._line_feed()
        fg = self.fg + (8 if self.bold and self.fg < 8 else 0)
        self.cells[self.y][self.x] = Cell(ch, fg, self.bg, self.blink)
        if self.x == self.columns - 1:
            self.wrap_pending = True
        else:
            self.x += 1

    def _escape(self, data, i):
        n = len(data)
        if i + 1 >= n:
            return None
        kind = data[i + 1]
        if kind == ord("["):
            j = i + 2
            while j < n and not (0x40 <= data[j] <= 0x7E):
                j += 1
            if j >= n:
                return None
            self._csi(data[i + 2:j].decode("latin-1"), chr(data[j]))
            return j + 1
        if kind == ord("]"):
            j = i + 2
            while j < n and data[j] != 7 and not (data[j] == 0x1B and j + 1 < n and data[j + 1] == ord("\\")):
                j += 1
            if j >= n:
                return None
            return j + 1 if data[j] == 7 else j + 2
        if kind in b"()":
            return i + 3 if i + 2 < n else None
        if kind == ord("7"):
            self._saved = (self.x, self.y)
            return i + 2
        if kind == ord("8"):
            self.x, self.y = getattr(self, "_saved", (0, 0))
            return i + 2
        if kind in b"=>":
            return i + 2
        self.unknown.append(data[i:i + 2])
        return i + 2

    def _csi(self, params, final):
        private = params.startswith("?")
        if private:
            params = params[1:]
        values = [int(p) if p.isdigit() else 0 for p in params.split(";")] if params else []

        def arg(k, default):
            return values[k] if len(values) > k and values[k] else default

        self.wrap_pending = False if final not in "m" else self.wrap_pending
        if private:
            if final in "hl" and 1049 in values:
                self.alternate = final == "h"
                if self.alternate:
                    self.reset()
            return
        if final in "Hf":
            self.y = min(self.rows, arg(0, 1)) - 1
            self.x = min(self.columns, arg(1, 1)) - 1
        elif final == "A":
            self.y = max(0, self.y - arg(0, 1))
        elif final == "B":
            self.y = min(self.rows - 1, self.y + arg(0, 1))
        elif final == "C":
            self.x = min(self.columns - 1, self.x + arg(0, 1))
        elif final == "D":
            self.x = max(0, self.x - arg(0, 1))
        elif final == "G":
            self.x = min(self.columns, arg(0, 1)) - 1
        elif final == "d":
            self.y = min(self.rows, arg(0, 1)) - 1
        elif final == "J":
            mode = arg(0, 0)
            rows = range(self.rows) if mode >= 2 else range(self.y, self.rows) if mode == 0 else range(0, self.y + 1)
            for r in rows:
                for c in range(self.columns):
                    if mode == 0 and r == self.y and c < self.x or mode == 1 and r == self.y and c > self.x:
                        continue
                    self.cells[r][c] = Cell(" ", self.fg, self.bg, False)
        elif final == "K":
            mode = arg(0, 0)
            span = range(self.x, self.columns) if mode == 0 else range(0, self.x + 1) if mode == 1 else range(self.columns)
            for c in span:
                self.cells[self.y][c] = Cell(" ", self.fg, self.bg, False)
        elif final == "X":
            for c in range(self.x, min(self.columns, self.x + arg(0, 1))):
                self.cells[self.y][c] = Cell(" ", self.fg, self.bg, False)
        elif final == "m":
            self._sgr(values or [0])
        elif final in "hlrtsuq":
            pass
        else:
            self.unknown.append(("CSI", params, final))

    def _sgr(self, values):
        k = 0
        while k < len(values):
            v = values[k]
            if v == 0:
                self.fg, self.bg, self.bold, self.blink = 7, 0, False, False
            elif v == 1:
                self.bold = True
            elif v == 22:
                self.bold = False
            elif v in (5, 6):
                self.blink = True
            elif v == 25:
                self.blink = False
            elif 30 <= v <= 37:
                self.fg = ANSI_TO_PC[v - 30]
            elif v == 39:
                self.fg = 7
            elif 40 <= v <= 47:
                self.bg = ANSI_TO_PC[v - 40]
            elif v == 49:
                self.bg = 0
            elif 90 <= v <= 97:
                self.fg = ANSI_TO_PC[v - 90] + 8
            elif 100 <= v <= 107:
                self.bg = ANSI_TO_PC[v - 100] + 8
            elif v in (38, 48) and k + 2 < len(values) and values[k + 1] == 5:
                n = values[k + 2]
                colour = ANSI_TO_PC[n] if n < 8 else ANSI_TO_PC[n - 8] + 8 if n < 16 else 7
                if v == 38:
                    self.fg = colour
                else:
                    self.bg = colour
                k += 2
            elif v in (2, 3, 4, 7, 8, 23, 24, 27, 28):
                pass
            else:
                self.unknown.append(("SGR", v))
            k += 1
