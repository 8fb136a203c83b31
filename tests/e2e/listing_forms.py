"""What --list-sources and --list-settings print, read in both forms: the tab-separated rows
as JSON would hold them, and a run of each form checked to say the same."""
import json

import launcher

SOURCES = ["kind", "id", "address", "vendor", "model", "serial", "driver", "formats"]
SETTINGS = ["name", "type", "value", "minimum", "maximum", "step", "unit", "choices", "access", "about"]
LISTS = {"formats", "choices"}
NUMBERS = {"minimum", "maximum", "step"}


def field(column, text):
    """A tab-separated field as JSON would hold it."""
    if column in LISTS:
        return text.split("|") if text else []
    if column in NUMBERS:
        return float(text) if text else None
    return text


def tab_separated(text, columns):
    """The rows of a tab-separated list, after checking its header, as JSON would hold them."""
    lines = text.splitlines()
    assert lines and lines[0].split("\t") == columns, lines[:1]
    rows = [line.split("\t") for line in lines[1:]]
    assert all(len(row) == len(columns) for row in rows), rows
    return [{column: field(column, value) for column, value in zip(columns, row)} for row in rows]


def json_lines(text):
    return [json.loads(line) for line in text.splitlines()]


def with_env(runner, env):
    """`runner`, then env(1) setting `env` for framegrab alone."""
    return [*runner, "env", *(f"{k}={v}" for k, v in (env or {}).items())]


class Listing:
    """framegrab's listing in both forms, checked to say the same; run by `runner`."""

    def lists(self, columns, *args, env=None, runner=()):
        def run(*more):
            result = launcher.run(*args, *more, runner=with_env(runner, env), text=True, cwd=self.root)
            self.assertEqual(result.stderr, "", "stderr is no terminal: an empty list goes unsaid")
            return result.stdout
        rows = json_lines(run("--json"))
        self.assertEqual(rows, tab_separated(run(), columns), "both forms say the same")
        self.assertTrue(all(list(row) == columns for row in rows), rows)
        return rows
