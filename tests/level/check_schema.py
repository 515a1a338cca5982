#!/usr/bin/env python3
"""Checks level files against the level schema, one line per file, in the order given:
"valid", "invalid <where>: <what>" or "unreadable <why>". Exits 77 when the jsonschema module
is missing, so the caller can skip.

    check_schema.py SCHEMA FILE...
"""
import json
import sys

try:
    import jsonschema
except ImportError:
    print("the python3 jsonschema module is not installed", file=sys.stderr)
    sys.exit(77)


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        schema = json.load(f)
    jsonschema.Draft202012Validator.check_schema(schema)
    validator = jsonschema.Draft202012Validator(schema)
    for path in sys.argv[2:]:
        try:
            with open(path, encoding="utf-8") as f:
                level = json.load(f)
        except (OSError, ValueError) as e:
            print("unreadable", type(e).__name__)
            continue
        error = next(iter(sorted(validator.iter_errors(level), key=lambda e: list(e.path))), None)
        if error is None:
            print("valid")
        else:
            where = "".join(f"[{p}]" if isinstance(p, int) else f".{p}" for p in error.path).lstrip(".")
            print("invalid", (where or "(top)") + ":", " ".join(error.message.split())[:200])


main()
