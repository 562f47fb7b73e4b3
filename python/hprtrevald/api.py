"""Reading, measuring and calculating on the program's own core, as pandas tables."""

from __future__ import annotations

import os
from dataclasses import dataclass, field
from typing import Iterable, Mapping

import numpy as np
import pandas as pd

from . import _core
from ._core import HprError

PathLike = "str | os.PathLike[str]"


def settings_args(settings: Mapping[str, object] | None) -> list[str]:
    """The command-line options of `settings`, a dict with the CLI's names.

    {"factor": "1.5", "pine": ["TALL"]} gives ["--factor", "1.5", "--pine",
    "TALL"]. A list repeats the option. Names are checked by the CLI's own
    parser, so an unknown name raises ValueError and every setting the CLI
    learns is taken here too.
    """
    args: list[str] = []
    for name, value in (settings or {}).items():
        option = name if name.startswith("--") else "--" + name
        values = value if isinstance(value, (list, tuple)) else [value]
        for v in values:
            if v is None or isinstance(v, bool):
                raise ValueError(f"setting {name!r} takes a text, not {v!r}")
            args += [option, str(v)]
    return args


def _paths(paths: "PathLike | Iterable[PathLike]") -> list[str]:
    """The files of `paths`; a folder raises HprError naming it."""
    files = [os.fspath(paths)] if isinstance(paths, (str, os.PathLike)) else [os.fspath(p) for p in paths]
    for path in files:
        if os.path.isdir(path):
            raise HprError(f"{path}: a folder, not a file: give the files in it, e.g. "
                           f"sorted(glob.glob({os.path.join(path, '*.hpr')!r}))")
    return files


def _frame(columns: Mapping[str, object]) -> pd.DataFrame:
    return pd.DataFrame({name: values for name, values in columns.items()})


def _tidy(table: Mapping[str, object]) -> pd.DataFrame:
    """A tidy table of the core: its category columns as pandas categoricals
    (an empty text: missing), its times as UTC datetime64."""
    frame = _frame(table["columns"])
    for name, order in table["categories"].items():
        values = frame[name].where(frame[name] != "")
        categories = list(dict.fromkeys(list(order) + [v for v in values.dropna()]))
        frame[name] = pd.Categorical(values, categories=categories)
    for name in table["times"]:
        frame[name] = pd.Series(frame[name].to_numpy().astype("datetime64[ms]")).dt.tz_localize("UTC")
    return frame


def _raise_on_error(result: dict) -> None:
    if result["error"] is not None:
        raise HprError(result["error"])


@dataclass
class HprDocument:
    """One production file as the reader gives it."""

    header: dict
    stems: pd.DataFrame
    logs: pd.DataFrame
    species: pd.DataFrame
    products: pd.DataFrame
    operators: pd.DataFrame
    objects: pd.DataFrame
    messages: list = field(default_factory=list)
    profiles: pd.DataFrame | None = None
    flat_sections: pd.DataFrame | None = None


def read(path: PathLike, include_felled: bool = False, settings: Mapping[str, object] | None = None) -> HprDocument:
    """Reads one production file (as `hprtrevald-cli read`): stems, logs, definitions,
    the diameter profiles and the flat sections.

    settings: the open's settings that shape the flat sections ("start-h",
    "min-dia", "profile-fallback"), as for calc. Raises HprError naming the
    file (and the line, where the reader knows it); a control-measurement file
    or a folder raises too. The GIL is released while the file is read.
    """
    (path,) = _paths(path)
    raw = _core.read_file(path, include_felled, settings_args(settings))
    return HprDocument(
        header=raw["header"],
        stems=_frame(raw["stems"]),
        logs=_frame(raw["logs"]),
        species=_frame(raw["species"]),
        products=_frame(raw["products"]),
        operators=_frame(raw["operators"]),
        objects=_frame(raw["objects"]),
        messages=list(raw["messages"]),
        profiles=_tidy(raw["profiles"]),
        flat_sections=_tidy(raw["flat_sections"]),
    )


_MEASURE_COLUMNS = [
    "stemKey", "trsl", "dbh", "FlatTriangleArea", "FlatTriangleAreaSumLength", "TriangleAreaPerCm",
    "PredDiamStdDevAud", "m3sub", "Status", "PredDiamStdDevReference", "PredDiamStdDevLimit",
    "selectionClass", "chartClass", "group", "groupKey", "machKey", "year", "week", "harvDate",
    "creationDate", "fromFirst", "stage", "isoYear", "accepted",
]
_STAGES = {0: "unlisted", 1: "listed", 2: "selected", 3: "no length", 4: "measured"}


def _run(paths, settings, command: str) -> dict:
    return _core.run_workspace(settings_args(settings) + ["--"] + _paths(paths), command)


def _stems_frame(result: dict) -> pd.DataFrame:
    stems = result.get("stems")
    if stems is None:
        return pd.DataFrame(columns=_MEASURE_COLUMNS)
    frame = _frame(stems)[_MEASURE_COLUMNS]
    frame["stage"] = frame["stage"].map(_STAGES)
    return frame


def measure(paths, settings: Mapping[str, object] | None = None) -> pd.DataFrame:
    """One row per stem with its flat-section measures: the numbers of calc's sgData.

    Opens the files as `hprtrevald-cli calc` does with the same settings (a dict
    with the CLI's names) and runs the calculation once. Units: DBH in mm,
    triangle areas in mm² (per cm: mm²/cm), lengths in cm, standard deviations
    in mm, volume in m³ under bark. calc().tables["stems"] holds the same
    numbers as a tidy table. Raises HprError when a file cannot be read.
    """
    result = _run(paths, settings, "calc")
    _raise_on_error(result)
    return _stems_frame(result)


def _grid_frame(grid: dict) -> pd.DataFrame:
    frame = pd.DataFrame(grid["rows"], columns=range(grid["ColCount"])) if grid["rows"] else pd.DataFrame(
        columns=range(grid["ColCount"]))
    frame.attrs.update(ColCount=grid["ColCount"], RowCount=grid["RowCount"])
    return frame


def _series_frame(series: dict) -> pd.DataFrame:
    frame = pd.DataFrame({"x": series["x"], "y": series["y"], "label": series["label"]})
    frame.attrs.update(title=series["title"], legendTitle=series["legendTitle"])
    return frame


@dataclass
class CalcResult:
    """The outputs of "Run calculation", by the names of the output catalogue.

    grids: name -> DataFrame of the cell texts, rows 0 to the last used one
    (as calc's JSON); series: name -> DataFrame of x, y, label with the titles
    in .attrs; charts: name -> titles; memos: name -> lines; stems: measure().
    tables: the results as tidy tables, by what they hold ("stems",
    "groups", "flat_sections" and one per output: "acceptable_per_dbh_class_pct" ...).
    """

    grids: dict
    series: dict
    charts: dict
    memos: dict
    stems: pd.DataFrame
    groups: list
    messages: list
    log: list
    sums: dict
    tables: dict = field(default_factory=dict)


def calc(paths, settings: Mapping[str, object] | None = None) -> CalcResult:
    """The calculation's grids and series as `hprtrevald-cli calc` prints them."""
    result = _run(paths, settings, "calc")
    _raise_on_error(result)
    return CalcResult(
        grids={k: _grid_frame(v) for k, v in result["grids"].items()},
        series={k: _series_frame(v) for k, v in result["series"].items()},
        charts=dict(result["charts"]),
        memos={k: list(v) for k, v in result["memos"].items()},
        stems=_stems_frame(result),
        groups=list(result["groups"]),
        messages=list(result["messages"]),
        log=list(result["Memo1"]),
        sums={k: np.asarray(v) for k, v in result.get("sums", {}).items()},
        tables={k: _tidy(v) for k, v in result.get("tables", {}).items()},
    )


@dataclass
class HqcResult:
    """Control measurements: per stem, per measuring point, per group (the last row: all stems), and
    the deviations per diameter and length class of each group (group "" for all stems)."""

    stems: pd.DataFrame
    points: pd.DataFrame
    groups: pd.DataFrame
    grids: dict
    series: dict
    messages: list
    classes: pd.DataFrame = field(default_factory=pd.DataFrame)


def hqc(paths, settings: Mapping[str, object] | None = None) -> HqcResult:
    """The control-measurement tables of hqc files, as `hprtrevald-cli hqc` computes them."""
    result = _run(paths, settings, "hqc")
    _raise_on_error(result)
    tables = result["tables"]
    return HqcResult(
        stems=_frame(tables["stems"]),
        points=_frame(tables["points"]),
        groups=_frame(tables["groups"]),
        grids={k: _grid_frame(v) for k, v in result["grids"].items()},
        series={k: _series_frame(v) for k, v in result["series"].items()},
        messages=list(result["messages"]),
        classes=_frame(tables["classes"]),
    )


def check_settings(settings: Mapping[str, object] | None) -> list[str]:
    """The options of `settings`, after the CLI's parser accepted them (ValueError if not)."""
    args = settings_args(settings)
    _core.run_workspace(args + ["+"], "calc")  # a cancelled dialog: parses, opens nothing
    return args
