"""Fails when a file includes a project header from a folder above its own.

The folders form layers (app > card, preview, pcx > ui > console > settings, machine >
format); card, preview and pcx may use each other only downward as listed in ALLOWED.
"""
import pathlib
import re
import sys

ALLOWED = {
    "format": set(),
    "settings": set(),
    "machine": {"format"},
    "console": {"machine"},
    "ui": {"console", "settings", "machine"},
    "card": {"ui", "console", "settings", "machine"},
    "preview": {"card", "ui", "console", "settings", "machine"},
    "pcx": {"card", "ui", "console", "settings", "machine", "format"},
    "app": {"preview", "pcx", "card", "ui", "console", "settings", "machine", "format"},
}
INCLUDE = re.compile(r'#include\s+"([a-z_]+)/')


def main(src: pathlib.Path) -> int:
    bad = []
    for path in sorted(src.rglob("*.[ch]pp")):
        layer = path.relative_to(src).parts[0]
        for number, line in enumerate(path.read_text().splitlines(), 1):
            match = INCLUDE.search(line)
            if match and match.group(1) != layer and match.group(1) not in ALLOWED[layer]:
                bad.append(f"{path.relative_to(src)}:{number}: {layer}/ may not include {match.group(1)}/")
    print("\n".join(bad) or "layering: every include points down")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(pathlib.Path(sys.argv[1])))
