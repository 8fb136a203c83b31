"""Fails when a file includes a project header from a folder above its own.

The folders form layers (app > card, preview, pcx > ui > console > settings, machine >
format); card, preview and pcx may use each other only downward as listed in ALLOWED.
Inside machine/, each device folder is a layer of its own: the shared pieces at machine/
itself sit below every device, and a device may use only the devices listed for it.
"""
import pathlib
import re
import sys

MACHINE = {"machine", "machine/bus", "machine/vga", "machine/files", "machine/card", "machine/terminal", "machine/window", "machine/status"}
ALLOWED = {
    "format": set(),
    "settings": set(),
    "machine": set(),
    "machine/bus": {"machine"},
    "machine/vga": {"machine", "machine/bus"},
    "machine/files": {"machine", "machine/vga"},
    "machine/card": {"machine", "machine/bus", "format"},
    "machine/terminal": {"machine", "machine/vga"},
    "machine/window": {"machine", "machine/vga", "machine/card"},
    "machine/status": {"machine"},
    "console": MACHINE,
    "ui": {"console", "settings"} | MACHINE,
    "card": {"ui", "console", "settings"} | MACHINE,
    "preview": {"card", "ui", "console", "settings"} | MACHINE,
    "pcx": {"card", "ui", "console", "settings", "format"} | MACHINE,
    "app": {"preview", "pcx", "card", "ui", "console", "settings", "format"} | MACHINE,
}
INCLUDE = re.compile(r'#include\s+"([a-z_/]+)/[a-z_0-9]+\.hpp"')


def layer_of(folder: str) -> str:
    """The layer a folder path belongs to: machine/ splits by device, the rest by top folder."""
    parts = folder.split("/")
    if parts[0] == "machine" and len(parts) > 1:
        return "/".join(parts[:2])
    return parts[0]


def main(src: pathlib.Path) -> int:
    bad = []
    unknown = set()
    for path in sorted(src.rglob("*.[ch]pp")):
        layer = layer_of(str(path.parent.relative_to(src)))
        if layer not in ALLOWED:
            unknown.add(layer)
            continue
        for number, line in enumerate(path.read_text().splitlines(), 1):
            match = INCLUDE.search(line)
            if not match:
                continue
            target = layer_of(match.group(1))
            if target != layer and target not in ALLOWED[layer]:
                bad.append(f"{path.relative_to(src)}:{number}: {layer}/ may not include {target}/")
    bad += [f"{folder}/: a folder the layering does not know; add it to ALLOWED" for folder in sorted(unknown)]
    print("\n".join(bad) or "layering: every include points down")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(pathlib.Path(sys.argv[1])))
