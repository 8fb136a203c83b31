"""Fails when the catalogues are not in step with the sources: a text the sources look up
that po/framegrab.pot or a language's catalogue lacks, a translation missing or fuzzy, one
that no text uses any more, or one that msgfmt --check refuses.

Takes the project's folder. The texts are extracted afresh by po/extract.cmake (which
knows the functions that look texts up), each po/LANG.po is merged with them as msgmerge
does for translators, and msgfmt --check --statistics reads the result.
"""
import pathlib
import re
import subprocess
import sys
import tempfile


def run(*command):
    return subprocess.run(command, capture_output=True, text=True)


def texts_missing(catalogue, template):
    """msgcmp's complaint about the texts of `template` that `catalogue` lacks, or ''."""
    result = run("msgcmp", "--use-untranslated", str(catalogue), str(template))
    return result.stderr.strip() if result.returncode != 0 else ""


def main(root):
    root = pathlib.Path(root).resolve()
    po = root / "po"
    faults = []
    with tempfile.TemporaryDirectory(prefix="framegrab-catalogues-") as scratch:
        fresh = pathlib.Path(scratch) / "framegrab.pot"
        extracted = run("cmake", f"-DSOURCE_DIR={root}", f"-DOUTPUT={fresh}", "-P", str(po / "extract.cmake"))
        if extracted.returncode != 0:
            print(f"extracting the texts failed:\n{extracted.stdout}{extracted.stderr}")
            return 1
        committed = po / "framegrab.pot"
        if missing := texts_missing(committed, fresh):
            faults.append(f"po/framegrab.pot lacks texts of the sources:\n{missing}")
        if unused := texts_missing(fresh, committed):
            faults.append(f"po/framegrab.pot holds texts the sources no longer have:\n{unused}")
        for catalogue in sorted(po.glob("*.po")):
            name = f"po/{catalogue.name}"
            merged = pathlib.Path(scratch) / catalogue.name
            merge = run("msgmerge", "--quiet", "--no-fuzzy-matching", "--output-file", str(merged), str(catalogue),
                        str(fresh))
            if merge.returncode != 0:
                faults.append(f"{name}: msgmerge failed:\n{merge.stderr}")
                continue
            obsolete = run("msgattrib", "--only-obsolete", str(merged)).stdout
            if "#~ msgid" in obsolete:
                faults.append(f"{name}: translations of texts the sources no longer have:\n{obsolete}")
            checked = run("msgfmt", "--check", "--statistics", "--output-file", "/dev/null", str(merged))
            statistics = checked.stderr.strip()
            if checked.returncode != 0:
                faults.append(f"{name}: msgfmt --check refuses it:\n{statistics}")
            elif re.search(r"fuzzy|untranslated", statistics):
                faults.append(f"{name}: not every text has its translation: {statistics.splitlines()[-1]}")
            else:
                print(f"{name}: {statistics.splitlines()[-1]}")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
