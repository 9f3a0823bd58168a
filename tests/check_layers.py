#!/usr/bin/env python3
"""Checks every #include "..." of the program's folders against the layer order.

The order is read from the table under "## Code map" in README.md: each row
names a layer number and its folders. A file may include files of its own
folder and of folders on a lower layer, never of a higher layer or of another
folder on its own layer, so the folders cannot include each other in a
cycle. Folders the table gives the layer "-" (tests, benchmarks, fuzz
targets) may include anything. An include that names no folder is a file
beside the one that includes it.

    check_layers.py SOURCE_DIR
Exits 1 and lists every include that breaks the order; 0 when there is none.
    check_layers.py --self-test SOURCE_DIR
Checks a small tree made from SOURCE_DIR's code map with an include that
looks up, one that looks sideways and one that looks down: only the first two
may be reported.
"""

import pathlib
import re
import sys
import tempfile

ROW = re.compile(r"^\|\s*(\d+|-)\s*\|([^|]*)\|")
FOLDER = re.compile(r"`([^`]+)/`")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)
SOURCES = (".h", ".hpp", ".cpp", ".cc", ".inc")


def layer_table(readme):
    """Folder -> layer number (None for folders that may include anything)."""
    text = readme.read_text(encoding="utf-8")
    start = text.find("\n## Code map")
    if start < 0:
        sys.exit(f"{readme}: no '## Code map' section")
    end = text.find("\n## ", start + 1)
    layers = {}
    for line in text[start:end if end > 0 else len(text)].splitlines():
        row = ROW.match(line)
        if not row:
            continue
        for folder in FOLDER.findall(row.group(2)):
            layers[folder] = None if row.group(1) == "-" else int(row.group(1))
    if not layers:
        sys.exit(f"{readme}: the code map lists no layers")
    return layers


def folder_of(relative, layers):
    """The longest folder of the table that holds `relative` (a/b/c.h), or None."""
    parts = relative.split("/")
    for n in range(len(parts) - 1, 0, -1):
        candidate = "/".join(parts[:n])
        if candidate in layers:
            return candidate
    return None


def check(root):
    """The includes of `root` that break the order, and how many were checked."""
    layers = layer_table(root / "README.md")
    faults = []
    checked = 0
    for folder, layer in sorted(layers.items()):
        if layer is None or not (root / folder).is_dir():
            continue
        for path in sorted((root / folder).rglob("*")):
            relative = path.relative_to(root).as_posix()
            if path.suffix not in SOURCES or folder_of(relative, layers) != folder:
                continue
            for target in INCLUDE.findall(path.read_text(encoding="utf-8", errors="replace")):
                checked += 1
                if "/" not in target:
                    continue  # a file beside this one
                other = folder_of(target, layers)
                if other is None:
                    faults.append(f"{relative}: includes \"{target}\", which lies in no folder of the code map")
                elif other != folder and (layers[other] is None or layers[other] >= layer):
                    where = "tests" if layers[other] is None else f"layer {layers[other]}"
                    faults.append(f"{relative} (layer {layer}): includes \"{target}\" ({other}/, {where})")
    return faults, checked, len(layers)


def self_test(source):
    with tempfile.TemporaryDirectory() as work:
        root = pathlib.Path(work)
        (root / "README.md").write_text((source / "README.md").read_text(encoding="utf-8"), encoding="utf-8")
        for folder, text in {"core": '#include "render/protocol.h"\n#include "core/text.h"\n',
                             "cli": '#include "app/logic/seqlens_dlg.h"\n#include "core/event.h"\n',
                             "tests": '#include "cli/main.h"\n'}.items():
            (root / folder).mkdir()
            (root / folder / "probe.cpp").write_text(text, encoding="utf-8")
        faults, checked, _ = check(root)
        expected = ['core/probe.cpp (layer 1): includes "render/protocol.h" (render/, layer 6)',
                    'cli/probe.cpp (layer 8): includes "app/logic/seqlens_dlg.h" (app/, layer 8)']
        if sorted(faults) != sorted(expected) or checked != 4:
            print("the check reported", faults, "of", checked, "includes; expected", expected, "of 4")
            return 1
        print("the check finds an include that looks up or sideways and passes one that looks down")
        return 0


def main():
    if len(sys.argv) > 2 and sys.argv[1] == "--self-test":
        return self_test(pathlib.Path(sys.argv[2]).resolve())
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    faults, checked, folders = check(root)
    for fault in faults:
        print(fault)
    print(f"{checked} includes checked against {folders} folders, {len(faults)} against the layer order")
    if checked == 0:
        print("no include found: the folders of the code map are not where this check looks")
        return 1
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
