"""hprTrevald for Python: harvester production files (hpr) and control
measurements (hqc) read and analysed by the program's own core, as pandas
tables, and a fleet's season computed on a Dask cluster.

    read(path)                   the document: stems, logs, definitions, profiles, flat sections
    measure(paths, settings)     one row per stem: calc's raw-data numbers
    calc(paths, settings)        the calculation: .tables (tidy: stems, groups,
                                 one per output), and the window's grids and series
    hqc(paths, settings)         the control-measurement tables
    season(paths, client, settings)   per harvester and week, on Dask

Settings are a dict with the names of hprtrevald-cli's options, e.g.
{"factor": "1.5", "start-h": "250", "pine": ["TALL"], "group": "week"}.
"""

from ._core import HprError
from .api import CalcResult, HprDocument, HqcResult, calc, hqc, measure, read, settings_args
from .season import SeasonResult, season

__all__ = ["HprError", "read", "measure", "calc", "hqc", "season", "settings_args", "HprDocument",
           "CalcResult", "HqcResult", "SeasonResult"]
