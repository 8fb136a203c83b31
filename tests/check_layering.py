"""Fails when a file includes a project header from a folder above its own.

The folders form layers (app > card, preview, saving > ui > console > settings > machine >
format > media > pcx > frame > base), and host/ stands beside them: only app/ uses it. card,
preview and saving may use each other only downward as listed in ALLOWED.
Inside machine/ (the emulated PC) each device folder is a layer of its own, and so is each
folder of host/ (how Linux presents it): a folder may use only those listed for it.
"""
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
    "host/terminal/screen": {"host", "host/terminal", "host/signals", "host/caption", "host/terminal/keys", "host/terminal/pictures",
                             "host/terminal/session"} | MACHINE,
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
INCLUDE = re.compile(r'#include\s+"([a-z_/]+)/[a-z_0-9]+\.hpp"')


def layer_of(folder: str) -> str:
    """The layer a folder path belongs to: the deepest folder that ALLOWED names."""
    parts = folder.split("/")
    for depth in range(len(parts), 0, -1):
        if "/".join(parts[:depth]) in ALLOWED:
            return "/".join(parts[:depth])
    return folder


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
            if target != layer and target not in ALLOWED[layer] | EVERYONE:
                bad.append(f"{path.relative_to(src)}:{number}: {layer}/ may not include {target}/")
    bad += [f"{folder}/: a folder the layering does not know; add it to ALLOWED" for folder in sorted(unknown)]
    print("\n".join(bad) or "layering: every include points down")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(pathlib.Path(sys.argv[1])))
