#!/usr/bin/env python3
"""Writes the file texts a test source spells out as seeds of a fuzz target.

    literal_seeds.py TEST_SOURCE OUT_DIR PREFIX [HEADER_HEX] [MARKER]

Every run of adjacent C++ string literals (the way a fixture text is written,
one literal per line) that holds a line feed and, when MARKER is given, that
text, is one seed: HEADER_HEX decoded (the parameter bytes of the target)
followed by the text. Seeds are named PREFIX-<n>.seed.
"""
import os
import sys

ESCAPES = {"n": "\n", "r": "\r", "t": "\t", "0": "\0", "\\": "\\", '"': '"', "'": "'", "?": "?",
           "a": "\a", "b": "\b", "f": "\f", "v": "\v"}


def literal_runs(source):
    """The texts of the runs of adjacent string literals, decoded."""
    runs, current, i, n = [], None, 0, len(source)
    while i < n:
        c = source[i]
        if source.startswith("//", i):
            i = source.find("\n", i)
            i = n if i < 0 else i
        elif source.startswith("/*", i):
            i = source.find("*/", i + 2)
            i = n if i < 0 else i + 2
        elif c == "'":
            j = i + 1
            while j < n and source[j] != "'":
                j += 2 if source[j] == "\\" else 1
            i = j + 1
            current = None if current is None else runs.append(current)
        elif c == '"':
            text, j = [], i + 1
            while j < n and source[j] != '"':
                if source[j] == "\\" and j + 1 < n:
                    e = source[j + 1]
                    if e == "x":
                        k = j + 2
                        while k < n and source[k] in "0123456789abcdefABCDEF":
                            k += 1
                        text.append(chr(int(source[j + 2:k], 16) & 0xFF))
                        j = k
                        continue
                    text.append(ESCAPES.get(e, e))
                    j += 2
                else:
                    text.append(source[j])
                    j += 1
            current = ("" if current is None else current) + "".join(text)
            i = j + 1
        elif c.isspace():
            i += 1
        else:
            if current is not None:
                runs.append(current)
                current = None
            i += 1
    if current is not None:
        runs.append(current)
    return runs


def main():
    source_path, out_dir, prefix = sys.argv[1:4]
    header = bytes.fromhex(sys.argv[4]) if len(sys.argv) > 4 else b""
    marker = sys.argv[5] if len(sys.argv) > 5 else ""
    with open(source_path, encoding="utf-8") as f:
        source = f.read()
    os.makedirs(out_dir, exist_ok=True)
    count = 0
    for text in literal_runs(source):
        if "\n" not in text or marker not in text:
            continue
        with open(os.path.join(out_dir, "%s-%d.seed" % (prefix, count)), "wb") as out:
            out.write(header + text.encode("latin-1", "replace"))
        count += 1
    print("%d seeds from %s" % (count, source_path))


if __name__ == "__main__":
    main()
