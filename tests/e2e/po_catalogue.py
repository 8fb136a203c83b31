"""The translations of one of the project's catalogues (po/LANG.po), read as a test needs
them: the expected texts come from the catalogue, the places from the screens' layout."""
import ast
import pathlib
import re

PO_FOLDER = pathlib.Path(__file__).resolve().parents[2] / "po"


def translations(language):
    """{source text: translation} of po/LANGUAGE.po, the header and obsolete entries left out;
    a text with a plural is its singular, and its translation the list of its forms."""
    entries, fields, key = {}, {}, None

    def close():
        if fields.get("msgid"):
            forms = sorted(k for k in fields if k.startswith("msgstr["))
            entries[fields["msgid"]] = fields["msgstr"] if "msgstr" in fields else [fields[k] for k in forms]

    for line in (PO_FOLDER / f"{language}.po").read_text(encoding="utf-8").splitlines():
        match = re.match(r'^(msgid|msgid_plural|msgstr(?:\[\d+\])?) (".*")$', line)
        if match:
            if match.group(1) == "msgid":
                close()
                fields = {}
            key = match.group(1)
            fields[key] = ast.literal_eval(match.group(2))
        elif line.startswith('"') and key:
            fields[key] += ast.literal_eval(line)
        elif not line.strip():
            key = None
    close()
    return entries


def fill(text, *args):
    """The text with its %d and %s filled in order, and %% as %."""
    values = iter(args)
    return re.sub(r"%([ds%])", lambda m: "%" if m.group(1) == "%" else str(next(values)), text)
