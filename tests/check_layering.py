"""Fails when a file under src/ includes a project file from a folder it may not use.

Every quoted include is read, whatever it names (a .hpp or a .h, a path from src/ or one
relative to the including file such as "../host/x.hpp"), and resolved as the compiler
does: beside the including file first, then from src/. The folder of the file it names is
checked against ALLOWED, the folders each folder may use. An include that names no file
there is a library's, and none of this check's business.

The folders form layers: app > card, preview, saving > ui > console, settings > machine >
frame > base, and format > media, pcx > frame; saving writes through format, machine's
grabber reads pictures through media and pcx. host/ (how Linux presents the emulated PC)
stands beside them on machine/, its cameras on frame/ and media/ too, and only app/ uses
it. Inside machine/ and host/ each folder is a layer of its own: a folder may use only
those listed for it.
"""
import os
import pathlib
import re
import sys

MACHINE = {"machine", "machine/bus", "machine/vga", "machine/files", "machine/grabber"}
HOST = {"host", "host/terminal", "host/caption", "host/ports", "host/signals", "host/window", "host/terminal/screen",
        "host/terminal/keys", "host/terminal/pictures", "host/terminal/session", "host/cameras", "host/web"}
ALLOWED = {
    "frame": set(),
    "pcx": {"frame"},
    "media": {"frame"},
    "format": {"frame", "pcx", "media"},
    "settings": {"machine", "machine/bus"},  # the card's default base
    "machine": {"frame"},
    "machine/bus": {"machine"},
    "machine/vga": {"machine", "machine/bus"},
    "machine/files": {"machine", "machine/vga"},
    "machine/grabber": {"machine", "machine/bus", "frame", "pcx", "media"},
    "console": MACHINE,
    "ui": {"console", "settings"} | MACHINE,
    "card": {"ui", "console", "settings", "frame"} | MACHINE,
    "preview": {"card", "ui", "console", "settings", "frame"} | MACHINE,
    "saving": {"card", "ui", "console", "settings", "frame", "pcx", "format"} | MACHINE,
    # The host presents the emulated PC on Linux; nothing of the program sees it but app/.
    "host": MACHINE,
    "host/signals": {"host"} | MACHINE,
    "host/ports": {"host"} | MACHINE,
    "host/caption": {"host"} | MACHINE,
    "host/terminal": {"host"} | MACHINE,
    "host/terminal/session": {"host", "host/signals", "host/terminal"} | MACHINE,
    "host/terminal/keys": {"host", "host/terminal"} | MACHINE,
    "host/terminal/pictures": {"host", "host/terminal", "host/terminal/keys"} | MACHINE,
    "host/terminal/screen": {"host", "host/terminal", "host/signals", "host/caption", "host/terminal/keys",
                             "host/terminal/pictures", "host/terminal/session"} | MACHINE,
    "host/window": {"host", "host/terminal/pictures"} | MACHINE,
    # Cameras hand the card pictures turned into grey by the same scaler as files.
    "host/cameras": {"host", "frame", "media"} | MACHINE,
    # The web server's snapshot is the PNG that U saves, through the same encoder.
    "host/web": {"host", "host/caption", "frame", "format"} | MACHINE,
    "app": {"preview", "saving", "card", "ui", "console", "settings", "frame", "format", "media"} | MACHINE | HOST,
}
# The ground floor: what every folder may use.
EVERYONE = {"base"}
ALLOWED["base"] = set()
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SOURCE_SUFFIXES = {".c", ".cc", ".cpp", ".cxx", ".h", ".hh", ".hpp", ".hxx", ".inc", ".ipp"}


def layer_of(folder: str) -> str:
    """The layer a folder path belongs to: the deepest folder that ALLOWED names."""
    parts = folder.split("/")
    for depth in range(len(parts), 0, -1):
        if "/".join(parts[:depth]) in ALLOWED:
            return "/".join(parts[:depth])
    return folder


def resolve(src: pathlib.Path, including: pathlib.Path, name: str):
    """The file a quoted include names, as the compiler finds it; None for a library's."""
    for base in (including.parent, src):
        candidate = pathlib.Path(os.path.normpath(base / name))
        if candidate.is_file():
            return candidate
    return None


def main(src: pathlib.Path) -> int:
    src = pathlib.Path(os.path.normpath(src.absolute()))
    bad = []
    unknown = set()
    for path in sorted(p for p in src.rglob("*") if p.suffix in SOURCE_SUFFIXES and p.is_file()):
        layer = layer_of(path.parent.relative_to(src).as_posix())
        if layer not in ALLOWED:
            unknown.add(layer)
            continue
        for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
            match = INCLUDE.match(line)
            target_file = resolve(src, path, match.group(1)) if match else None
            if target_file is None:
                continue
            where = f"{path.relative_to(src)}:{number}"
            if not target_file.is_relative_to(src):
                bad.append(f"{where}: {layer}/ may not include {match.group(1)}, from outside src/")
                continue
            target = layer_of(target_file.parent.relative_to(src).as_posix())
            if target != layer and target not in ALLOWED[layer] | EVERYONE:
                bad.append(f"{where}: {layer}/ may not include {target}/")
    bad += [f"{folder}/: a folder the layering does not know; add it to ALLOWED" for folder in sorted(unknown)]
    print("\n".join(bad) or "layering: every include points down")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(pathlib.Path(sys.argv[1])))
