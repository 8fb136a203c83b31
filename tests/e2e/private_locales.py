"""Locales of a test's own: localedef writes them into a folder of the test's (LOCPATH),
never into the system's, so that a test runs under en_US.UTF-8 or fr_FR.UTF-8 whatever
the machine has installed."""
import pathlib
import subprocess


def make_locales(folder, *names):
    """Makes each locale NAME (LANG.CHARSET, as en_US.UTF-8) in `folder` and returns the
    variable that points the C library there."""
    folder = pathlib.Path(folder)
    folder.mkdir(parents=True, exist_ok=True)
    for name in names:
        language, charset = name.split(".")
        subprocess.run(["localedef", "-i", language, "-f", charset, str(folder / name)], check=True,
                       capture_output=True)
    return {"LOCPATH": str(folder)}


# What a test unsets so that only the locale it gives counts.
LOCALE_VARIABLES = ("LANGUAGE", "LC_ALL", "LC_MESSAGES", "LC_CTYPE", "LANG")
