#!/usr/bin/python3
"""Validates the JSON lines seqlens-cli writes against docs/seqlens-jsonl.schema.json.

    validate_jsonl.py CLI SCHEMA SOURCE_DIR

Runs the tool on the bundled example and on every file of the shared corpus
(when the folder is there), the example also with every hex dump, the MIDI
files also with the corpus instrument definition. Every line must be one JSON
object, events first, the summary last, each line ending in LF; the schema
checks the first twenty objects of every shape (kind, SysEx family and
field names) of each run. Needs python3-jsonschema (Debian's /usr/bin/python3).
"""
import glob
import json
import os
import subprocess
import sys

import jsonschema


def corpus_dir(source_dir):
    env = os.environ.get("SEQLENS_CORPUS")
    if env and os.path.isdir(env):
        return env
    d = os.path.abspath(source_dir)
    while d != os.path.dirname(d):
        candidate = os.path.join(os.path.dirname(d), "shared", "corpus")
        if os.path.isdir(candidate):
            return candidate
        d = os.path.dirname(d)
    return None


def main():
    cli, schema_path, source_dir = sys.argv[1:4]
    with open(schema_path, encoding="utf-8") as f:
        schema = json.load(f)
    jsonschema.Draft202012Validator.check_schema(schema)
    validator = jsonschema.Draft202012Validator(schema)

    runs = []
    example = os.path.join(source_dir, "examples", "example.mid")
    runs.append([example])
    runs.append(["--hex", "all", example])
    corpus = corpus_dir(source_dir)
    if corpus:
        ins = os.path.join(corpus, "keyboard-files", "JJazzLabSoundFontSynth_XG.ins")
        files = sorted(glob.glob(os.path.join(corpus, "test-midi-files", "*.mid")) +
                       glob.glob(os.path.join(corpus, "test-midi-files", "*.syx")) +
                       glob.glob(os.path.join(corpus, "keyboard-files", "*.sty")) +
                       glob.glob(os.path.join(corpus, "keyboard-files", "*.prs")))
        for path in files:
            runs.append([path])
            if path.endswith(".mid") and os.path.isfile(ins):
                runs.append(["--ins", ins, path])
    else:
        print("corpus not found: only the bundled example is validated")

    failures = 0
    for args in runs:
        result = subprocess.run([cli, "--format", "jsonl"] + args, capture_output=True)
        if result.returncode not in (0, 1):
            print(f"{args}: exit status {result.returncode}: {result.stderr!r}")
            failures += 1
            continue
        text = result.stdout.decode("utf-8")  # must be valid UTF-8
        if not text.endswith("\n"):
            print(f"{args}: the output does not end in a line feed")
            failures += 1
            continue
        lines = text[:-1].split("\n")
        seen = {}
        for number, line in enumerate(lines, 1):
            obj = json.loads(line)
            # Every line parses; the schema sees the first objects of each
            # shape (kind and fields), which keeps the run short on big files.
            shape = (obj.get("kind"), obj.get("family"), tuple(sorted(obj)))
            seen[shape] = seen.get(shape, 0) + 1
            errors = list(validator.iter_errors(obj)) if seen[shape] <= 20 else []
            is_summary = "summary" in obj
            if errors or is_summary != (number == len(lines)):
                failures += 1
                detail = errors[0].message if errors else "the summary must be the last line and only there"
                print(f"{args} line {number}: {detail}\n  {line[:300]}")
                break
    # The live command: a stream with every kind of line it writes.
    stream = bytes.fromhex("f0 43 10 4c 00 00 7e 00 f7 b0 65 00 b0 64 00 b0 06 02 b0 26 00 c0 05 e0 00 40"
                           "90 3c 40 3c 00 7f f7 fa" + " f8" * 30 + " f0 43 10 4c 02 01 00 01 90 3c 40 ff fe")
    result = subprocess.run([cli, "live", "--format", "jsonl", "-e", "all,system", "--hex", "all"],
                            input=stream, capture_output=True)
    lines = result.stdout.decode("utf-8")[:-1].split("\n")
    for number, line in enumerate(lines, 1):
        obj = json.loads(line)
        errors = list(validator.iter_errors(obj))
        if result.returncode != 0 or errors or ("summary" in obj) != (number == len(lines)):
            failures += 1
            print(f"live line {number}: {errors[0].message if errors else result.stderr!r}\n  {line[:300]}")
            break
    runs.append(["live"])
    print(f"{len(runs)} runs validated, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
