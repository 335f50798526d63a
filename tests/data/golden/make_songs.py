#!/usr/bin/env python3
"""Writes the golden corpus's small soundtracks from their description here, byte by byte as a
soundtrack file is laid out: the 12288-byte header block, then each pattern block of 6144 bytes
compressed with the run-length code (0xEA marks a run). Built from the file layout alone, not
by the program's own writer, so a fault in that writer cannot hide in the corpus.

    make_songs.py DIRECTORY
"""
import struct
import sys
from pathlib import Path

HEADER_BYTES = 0x3000
PATTERN_BYTES = 6144
GO_TO, STOP = 0xFE, 0xFF
END_PATTERN = 0x0F  # command digit F
DRUMS = 0xF0  # the standard drum set


class Song:
    """A soundtrack as a fresh program holds it, with patterns added and cells set."""

    def __init__(self, title):
        h = bytearray(HEADER_BYTES)
        h[0:12] = b"TRK01/AQ.MR."
        h[0x0F:0x2F] = title.encode("ascii").ljust(32)
        h[0x2F:0x4F] = b"Golden corpus".ljust(32)
        h[0x4F:0x53] = struct.pack("<HBB", 2027, 1, 1)
        for p in range(64):
            h[0x53 + 16 * p:0x63 + 16 * p] = ("Pattern %02X" % p).encode("ascii").ljust(16)
        for index in range(2048):
            h[0xD53 + index] = 0x68  # velocity 104, no star
            h[0x1553 + index] = 0x40  # pan centre
        h[0x453] = STOP
        self.header = h
        self.patterns = []

    def add_patterns(self, count):
        for _ in range(count):
            self.patterns.append(bytearray(PATTERN_BYTES))
        self.header[0x0E] = len(self.patterns)

    def order(self, entries):
        """(entry, transpose-or-target) pairs from entry 0 on; a bare number means transpose 0."""
        for i, entry in enumerate(entries):
            value, second = entry if isinstance(entry, tuple) else (entry, 0)
            self.header[0x453 + i] = value
            self.header[0x4D3 + i] = second

    def instrument(self, pattern, track, value):
        self.header[0x553 + 32 * pattern + track] = value

    def velocity(self, pattern, track, value):
        self.header[0xD53 + 32 * pattern + track] = value

    def note(self, pattern, track, row, value):
        self.patterns[pattern][192 * track + 128 + row] = value

    def effect(self, pattern, track, row, effect, parameter=0):
        self.patterns[pattern][192 * track + row] = effect
        self.patterns[pattern][192 * track + 64 + row] = parameter

    def bytes(self):
        out = bytearray(self.header)
        for block in self.patterns:
            out += compress(block)
        return bytes(out)


def compress(block):
    """Every 0xEA as EA EA 00; runs of 1 to 3 other bytes as they are; 4 to 256 as EA b n-1."""
    out = bytearray()
    i = 0
    while i < len(block):
        b = block[i]
        if b == 0xEA:
            out += b"\xEA\xEA\x00"
            i += 1
            continue
        n = 1
        while i + n < len(block) and block[i + n] == b and n < 256:
            n += 1
        out += bytes([b]) * n if n <= 3 else bytes([0xEA, b, n - 1])
        i += n
    return out


def goto_loops():
    # Entry 1 and 2 repeat through the go-to at entry 3: exported with --loops 3.
    s = Song("Go-to loops")
    s.add_patterns(2)
    for row in range(0, 64, 16):
        s.note(0, 0, row, 49 + row // 16)
        s.note(1, 1, row + 8, 61 + row // 16)
    s.order([0, 1, 0, (GO_TO, 1)])
    return s


def illegal_jump():
    # A go-to whose target lies after it: the player stops with its message.
    s = Song("Illegal jump")
    s.add_patterns(1)
    s.note(0, 0, 0, 61)
    s.order([0, (GO_TO, 3), 0, STOP])
    return s


def goto_itself():
    # A go-to that names its own entry: sixteen steps in one row, then the message.
    s = Song("Go-to itself")
    s.add_patterns(1)
    s.note(0, 0, 0, 61)
    s.order([0, (GO_TO, 1)])
    return s


def end_pattern_steps(count):
    # `count` entries whose pattern ends at row 0 (End Pattern on track 5), then a pattern that
    # plays: fifteen skips are taken within one row, the sixteenth step is refused.
    s = Song("%d End Pattern steps" % count)
    s.add_patterns(2)
    s.effect(0, 5, 0, END_PATTERN)
    s.note(0, 0, 0, 40)
    s.note(1, 2, 0, 61)
    s.note(1, 2, 4, 0x61)  # cut
    s.order([0] * count + [1, STOP])
    return s


def out_of_channels():
    # Thirty tracks of thirty instruments, two drum tracks, then two tracks with the star: more
    # channels than MIDI has, so the allocation starts again from channel 0.
    s = Song("Out of channels")
    s.add_patterns(1)
    for track in range(32):
        s.instrument(0, track, DRUMS + track % 2 if track >= 30 else 3 * track)
        s.note(0, track, 0, 30 + track)
        s.note(0, track, 8, 0x61)
    s.velocity(0, 3, 0x80 | 90)
    s.order([0, STOP])
    return s


def transposed_drums():
    # One pattern played up five, down three and as it is: the melodic track moves, the drum
    # track keeps its keys.
    s = Song("Transposed drums")
    s.add_patterns(1)
    s.instrument(0, 1, DRUMS)
    for row in range(0, 64, 8):
        s.note(0, 0, row, 61)
        s.note(0, 1, row, 37)
    s.order([(0, 0x05), (0, 0x83), (0, 0x80), STOP])
    return s


def first_row_speed():
    # A speed digit on the first row (speed 3 from there), and a slower one half-way.
    s = Song("Speed on the first row")
    s.add_patterns(1)
    s.effect(0, 4, 0, 0x30)
    s.effect(0, 9, 32, 0xC0)
    for row in range(0, 64, 4):
        s.note(0, 0, row, 50 + row % 12)
    s.order([0, STOP])
    return s


SONGS = {
    "goto-loops": goto_loops,
    "illegal-jump": illegal_jump,
    "goto-itself": goto_itself,
    "fifteen-steps": lambda: end_pattern_steps(15),
    "sixteen-steps": lambda: end_pattern_steps(16),
    "out-of-channels": out_of_channels,
    "transposed-drums": transposed_drums,
    "first-row-speed": first_row_speed,
}


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_songs.py DIRECTORY")
    directory = Path(sys.argv[1])
    directory.mkdir(parents=True, exist_ok=True)
    for name, build in SONGS.items():
        (directory / (name + ".trk")).write_bytes(build().bytes())


if __name__ == "__main__":
    main()
