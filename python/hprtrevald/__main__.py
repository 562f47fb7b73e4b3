"""python3 -m hprtrevald season [--scheduler ADDRESS] [--csv FILE] [SETTINGS] FILES...

SETTINGS are hprtrevald-cli's options (--factor 1.5, --pine TALL, ...; see
`hprtrevald-cli --help`). A folder stands for its .hpr files in name order.
Prints the table per harvester and week, then each harvester's trend line.

  --scheduler ADDRESS  the Dask scheduler to run on (default: a local cluster
                       of two worker processes for the run)
  --csv FILE           also write the table to FILE
  -h, --help           this help

Exit status: 0 done, 1 a file could not be read, 2 wrong usage.
"""

import os
import sys

USAGE = __doc__.strip().splitlines()[0]


def _files(names):
    for name in names:
        if os.path.isdir(name):
            yield from sorted(os.path.join(name, f) for f in os.listdir(name) if f.lower().endswith(".hpr"))
        else:
            yield name


def main(argv):
    if argv[:1] in (["-h"], ["--help"]) or argv[:2] in (["season", "-h"], ["season", "--help"]):
        print(__doc__.strip())
        return 0
    if not argv or argv[0] != "season":
        print("usage: " + USAGE, file=sys.stderr)
        return 2
    scheduler = csv = None
    settings, names = {}, []
    args = iter(argv[1:])
    for a in args:
        if a.startswith("--") and a != "--":
            value = next(args, None)
            if value is None:
                print(f"season: {a} needs a value\nusage: {USAGE}", file=sys.stderr)
                return 2
            if a == "--scheduler":
                scheduler = value
            elif a == "--csv":
                csv = value
            else:
                settings.setdefault(a[2:], []).append(value)
        elif a == "--":
            names += list(args)
        else:
            names.append(a)
    files = list(_files(names))
    if not files:
        print("season: no files given\nusage: " + USAGE, file=sys.stderr)
        return 2

    import pandas as pd

    from . import HprError, season
    from .api import check_settings

    try:
        check_settings(settings)
    except ValueError as e:
        print(f"season: {e}\nusage: {USAGE}", file=sys.stderr)
        return 2

    client = None
    try:
        if scheduler:
            from distributed import Client
            client = Client(scheduler)
        result = season(files, client=client, settings=settings)
    except (HprError, ValueError) as e:
        print(f"season: {e}", file=sys.stderr)
        return 1
    finally:
        if client is not None:
            client.close()
    if csv:
        result.table.to_csv(csv, index=False)
    with pd.option_context("display.max_rows", None, "display.width", 200):
        print(result.table.to_string(index=False))
        print()
        print(result.trends.to_string(index=False))
    dropped = int(result.files["duplicates"].sum())
    if dropped:
        print(f"\n{dropped} stems passed over: their key was delivered before by the same harvester")
    return 0


sys.exit(main(sys.argv[1:]))
