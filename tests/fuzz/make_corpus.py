#!/usr/bin/python3
"""Writes the seed corpus of the fuzz targets into tests/fuzz/corpus/: a valid test, files cut short,
trailing bytes, length bytes above a field's capacity, and counts at and beyond every limit."""

import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def short_string(data, capacity):
    data = data[:capacity]
    return bytes([len(data)]) + data + bytes(capacity - len(data))


def record(total, ask, question=b"q", answers=(b"a", b"b", b"c", b"d"), correct=1):
    return (struct.pack("<ii", total, ask) + short_string(question, 255)
            + b"".join(short_string(a, 128) for a in answers) + bytes([correct, 0, 0, 0]))


def test(total, ask, records=None):
    count = total if records is None else records
    return b"".join(record(total, ask, f"Вопрос {k}\r\nстрока".encode("cp1251"),
                           tuple(f"Ответ {k}.{n}".encode("cp1251") for n in range(1, 5)), (k - 1) % 4 + 1)
                    for k in range(1, count + 1))


def main():
    with open(os.path.join(HERE, "..", "..", "examples", "sample.tst"), "rb") as f:
        sample = f.read()
    long_lengths = bytearray(test(4, 2))
    long_lengths[8] = 255
    long_lengths[784 + 264] = 250  # Answer1 of record 1 claims more than 128 bytes
    seeds = {
        "valid-sample": sample,
        "valid-4-of-2": test(4, 2),
        "empty": b"",
        "one-record": test(4, 2, 1),
        "header-cut-short": test(4, 2)[:784 + 300],
        "fewer-records-than-total": test(10, 5, 3) + test(10, 5, 1)[:100],
        "trailing-bytes": test(4, 2) + b"\xff" * 500,
        "length-above-capacity": bytes(long_lengths),
        "largest": test(300, 150),
        "total-301": test(301, 1, 3),
        "ask-151": test(302, 151, 3),
        "ask-0": test(4, 0),
        "ask-negative": test(4, -1),
        "total-below-twice-ask": test(20, 11),
        "total-negative": test(-5, 1, 3),
        "total-huge": test(0x7FFFFFFF, 0x40000000, 3),
        "correct-answer-0-and-9": record(2, 1, correct=0) + record(2, 1, correct=9) + record(2, 1, correct=0),
        "counts-differ-by-record": record(2, 1) + test(4, 1, 3),
    }
    folder = os.path.join(HERE, "corpus")
    os.makedirs(folder, exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(folder, name + ".tst"), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
