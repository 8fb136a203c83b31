"""The translations of one of the project's catalogues (po/LANG.po), read as a test needs
them: the expected texts come from the catalogue, the places from the screens' layout."""
import ast
import pathlib
import re

PO_FOLDER = pathlib.Path(__file__).resolve().parents[2] / "po"


def translations(language):
    """{source text: translation} of po/LANGUAGE.po, the header and obsolete entries left out."""
    entries, key, current = {}, None, None
    fields = {}
    for line in (PO_FOLDER / f"{language}.po").read_text(encoding="utf-8").splitlines():
        match = re.match(r'^(msgid|msgstr) (".*")$', line)
        if match:
            key = match.group(1)
            fields[key] = ast.literal_eval(match.group(2))
            if key == "msgid":
                current = fields
        elif line.startswith('"') and key:
            fields[key] += ast.literal_eval(line)
        elif not line.strip() and current:
            if current.get("msgid"):
                entries[current["msgid"]] = current["msgstr"]
            fields, key, current = {}, None, None
    if current and current.get("msgid"):
        entries[current["msgid"]] = current["msgstr"]
    return entries


def fill(text, *args):
    """The text with its %d and %s filled in order, and %% as %."""
    values = iter(args)
    return re.sub(r"%([ds%])", lambda m: "%" if m.group(1) == "%" else str(next(values)), text)
