"""A fleet's season on Dask.

Every file is read and measured on a worker (one task per file, so a worker
holds one file's stems with their profiles at a time). The stems of one
harvester then go through one chain of tasks, file after file in delivery
order (the order of `paths`): a stem whose key the harvester delivered before
is passed over and counted, and the rest are added to the harvester's sums with
the calculation's own rules, in the calculation's stem order. What comes back
is small: per harvester its sums per class and week, its least-squares sums and
its table rows. The harvesters' partial results are merged pairwise (a tree).

Each harvester's sums are added one stem after another in the order
`hprtrevald-cli calc` adds them (each float sum added in double and rounded to
float, as the calculation does), so they are the calculation's sums to the
last digit for a calculation over that harvester's files, and its group's sums
in a calculation where the harvester is one of the groups. Sums over several
harvesters (per species class, per DBH class and per week for the whole fleet)
are merged in double from the harvesters' sums: the calculation rounds each of
those to float after every stem in file order across harvesters, which no
merge of partial results can repeat, so they agree with calc's to float
precision, not to the last digit.
"""

from __future__ import annotations

import os
from dataclasses import dataclass, field

import numpy as np
import pandas as pd

from . import _core
from ._core import HprError
from .api import check_settings

_K = _core.constants
_C, _D, _V, _W = _K["maxTrslg"] + 1, _K["maxDiaCl"] + 1, _K["maxVolCl"] + 1, _K["maxWeek"] + 1
_MEASURED = _K["stageMeasured"]
_SELECTED = _K["stageSelected"]

# The calculation's sums of one group, with their shapes.
_SUM_SHAPES = {
    "SumPredStd": (_C, _D), "SumPredStdDev": (_C, _D), "SumPredNo": (_C, _D),
    "SumMchnPredStd": (_D,), "SumMchnPredStdDev": (_D,), "SumMchnPredNo": (_D,), "SumMchnPredVol": (_D,),
    "SumMchnPredStdV": (_V,), "SumMchnPredStdDevV": (_V,), "SumMchnPredNoV": (_V,), "SumMchnPredVolV": (_V,),
    "SumPredVol_DBH": (_D,), "SumPredNoStms_DBH": (_D,), "SumPredVol_Accept_DBH": (_D,),
    "SumPredVol_Week": (_W,), "SumPredNoStms_Week": (_W,), "SumPredVol_Accept_Week": (_W,),
}
# Sums over the whole fleet: the species, DBH-class and week sums.
_FLEET_SUMS = ["SumPredStd", "SumPredStdDev", "SumPredNo", "SumPredVol_DBH", "SumPredNoStms_DBH",
               "SumPredVol_Accept_DBH", "SumPredVol_Week", "SumPredNoStms_Week", "SumPredVol_Accept_Week"]
_TABLE_SUMS = ["selected", "analysed", "volume", "acceptable_volume", "sum_sd", "sum_deviation"]
_ROW_COLUMNS = ["stemKey", "stage", "accepted", "dbh", "m3sub", "PredDiamStdDevAud", "PredDiamStdDevReference",
                "PredDiamStdDevLimit", "chartClass", "selectionClass", "year", "week"]


def measure_file(path: str, args: list[str]) -> dict:
    """Task: one file opened and calculated alone, as calc would with `args`.

    Returns the file's harvester and one compact row per stem (no profiles).
    """
    result = _core.run_workspace(list(args) + ["--", path], "calc")
    if result["error"] is not None:
        raise HprError(result["error"])
    groups = result["groups"]
    machine, name = groups[0] if groups else ("", "")
    stems = result.get("stems")
    if stems is None:
        rows = {c: np.zeros(0, np.int64) for c in _ROW_COLUMNS}
    else:
        rows = {c: np.asarray(stems[c]) for c in _ROW_COLUMNS if c in stems}
        rows["accepted"] = np.asarray(stems["Status"]) == "Acceptable stddev"
    rows["stemKey"] = rows["stemKey"].astype(np.int64)
    return {"path": path, "machine": machine, "name": name, "rows": rows,
            "messages": [text for _, text in result["messages"]]}


def machine_of(part: dict) -> tuple[str, str]:
    return part["machine"], part["name"]


def new_harvester(machine: str, name: str, keep_stems: bool = False) -> dict:
    sums = {k: np.zeros(shape, np.float32) for k, shape in _SUM_SHAPES.items()}
    sums["AntStamTrslg"] = np.zeros(3, np.int64)
    sums["counts"] = np.array([0, 99999, 0], np.int64)  # observations, smallest and largest DBH
    sums["regression"] = np.zeros(5)  # SumY, SumYY, SumX, SumXX, SumXY of the trend line
    return {"machine": machine, "name": name, "sums": sums, "keys": np.zeros(0, np.int64),
            "table": {}, "files": [], "stems": [] if keep_stems else None}


def fold(state: dict, part: dict) -> dict:
    """Task: the next file of a harvester's chain added to its state."""
    rows = part["rows"]
    keys = rows["stemKey"]
    new = ~np.isin(keys, state["keys"], assume_unique=False)
    state["keys"] = np.union1d(state["keys"], keys)
    rows = {c: v[new] for c, v in rows.items()}
    stage = rows["stage"]
    selected = stage >= _SELECTED
    measured = stage == _MEASURED
    analysed = {c: rows[c][measured] for c in rows}
    _core.fold_stems(state["sums"], analysed)
    cls = rows["selectionClass"][selected]
    state["sums"]["AntStamTrslg"] += np.bincount(np.clip(cls, 1, 3) - 1, minlength=3)[:3]

    frame = pd.DataFrame({
        "year": rows["year"], "week": rows["week"],
        "selected": selected.astype(np.int64), "analysed": measured.astype(np.int64),
        "volume": np.where(measured, rows["m3sub"], 0.0),
        "acceptable_volume": np.where(measured & rows["accepted"], rows["m3sub"], 0.0),
        "sum_sd": np.where(measured, rows["PredDiamStdDevAud"], 0.0),
        "sum_deviation": np.where(measured, rows["PredDiamStdDevAud"] - rows["PredDiamStdDevReference"], 0.0),
    })
    for (year, week), sums in frame.groupby(["year", "week"], sort=True)[_TABLE_SUMS].sum().iterrows():
        cell = state["table"].setdefault((int(year), int(week)), np.zeros(len(_TABLE_SUMS)))
        cell += sums.to_numpy(dtype=float)
    if state["stems"] is not None:
        kept = pd.DataFrame(rows)
        kept.insert(0, "path", part["path"])
        kept.insert(0, "harvester", state["machine"])
        state["stems"].append(kept)
    state["files"].append({"path": part["path"], "machine": state["machine"], "stems": int(len(keys)),
                           "duplicates": int((~new).sum()), "selected": int(selected.sum()),
                           "analysed": int(measured.sum()), "messages": part["messages"]})
    return state


def partial(state: dict) -> dict:
    """Task: a harvester's state as a partial result, without its keys."""
    sums = state["sums"]
    return {"harvesters": {state["machine"]: {k: state[k] for k in ("name", "sums", "table", "files", "stems")}},
            "fleet": {k: sums[k].astype(np.float64) for k in _FLEET_SUMS + ["AntStamTrslg"]}}


def merge(a: dict, b: dict) -> dict:
    """Task: two partial results as one (their harvesters are disjoint)."""
    harvesters = dict(a["harvesters"])
    harvesters.update(b["harvesters"])
    return {"harvesters": harvesters, "fleet": {k: a["fleet"][k] + b["fleet"][k] for k in a["fleet"]}}


@dataclass
class SeasonResult:
    """A season: table per harvester and week, trend lines, files, sums.

    table: harvester, name, year, week (the week label's calendar year and
      ISO week of the file's creation date), selected and analysed (stems),
      volume and acceptable_volume (m³ under bark), acceptable_share (%),
      mean_sd (mean predicted diameter standard deviation, mm) and
      mean_deviation (mean deviation from the reference level, mm).
    trends: harvester, name, stems (observations), a (mm), b (mm per mm DBH):
      PredDiamStdDevAud = a + b · DBH, as calc's trend line of that harvester.
    files: path, harvester, stems, duplicates (stems passed over, their key
      delivered before by the same harvester), selected, analysed, messages.
    stems (with stems=True): harvester, path, then the columns of measure()
      that travel (stemKey, stage, accepted, dbh, m3sub, PredDiamStdDevAud,
      PredDiamStdDevReference, PredDiamStdDevLimit, chartClass,
      selectionClass, year, week) for every stem kept, duplicates left out.
    sums: harvester -> the calculation's sums of that harvester (as calc's
      group arrays). fleet: the species, DBH-class and week sums of the fleet.
    """

    table: pd.DataFrame
    trends: pd.DataFrame
    files: pd.DataFrame
    sums: dict
    fleet: dict = field(default_factory=dict)
    stems: pd.DataFrame | None = None


def _result(merged: dict) -> SeasonResult:
    rows, trends, files, stems = [], [], [], []
    for machine, h in sorted(merged["harvesters"].items()):
        for (year, week), v in sorted(h["table"].items()):
            s = dict(zip(_TABLE_SUMS, v))
            analysed = s["analysed"]
            rows.append({
                "harvester": machine, "name": h["name"], "year": year, "week": week,
                "selected": int(s["selected"]), "analysed": int(analysed), "volume": s["volume"],
                "acceptable_volume": s["acceptable_volume"],
                "acceptable_share": 100 * s["acceptable_volume"] / s["volume"] if s["volume"] > 0 else np.nan,
                "mean_sd": s["sum_sd"] / analysed if analysed else np.nan,
                "mean_deviation": s["sum_deviation"] / analysed if analysed else np.nan,
            })
        n = int(h["sums"]["counts"][0])
        a, b, _ = _core.trend_line(n, list(h["sums"]["regression"]))
        trends.append({"harvester": machine, "name": h["name"], "stems": n, "a": a, "b": b})
        files += [{**f, "harvester": f["machine"]} for f in h["files"]]
        stems += h.get("stems") or []
    table = pd.DataFrame(rows, columns=["harvester", "name", "year", "week", "selected", "analysed", "volume",
                                        "acceptable_volume", "acceptable_share", "mean_sd", "mean_deviation"])
    return SeasonResult(
        table=table,
        trends=pd.DataFrame(trends, columns=["harvester", "name", "stems", "a", "b"]),
        files=pd.DataFrame(files, columns=["path", "harvester", "stems", "duplicates", "selected", "analysed",
                                           "messages"]),
        sums={m: h["sums"] for m, h in merged["harvesters"].items()},
        fleet=merged["fleet"],
        stems=pd.concat(stems, ignore_index=True) if stems else None,
    )


def season(paths, client=None, settings=None, stems=False) -> SeasonResult:
    """The season of a fleet's files on a Dask cluster.

    paths: the files in delivery order. client: a distributed.Client; None
    starts a LocalCluster of two worker processes for the call. settings: a
    dict with the CLI's names, as for calc. A file that cannot be read raises
    HprError naming it. stems=True also brings back one row per stem kept
    (without profiles) as SeasonResult.stems.
    """
    paths = [os.fspath(p) for p in ([paths] if isinstance(paths, (str, os.PathLike)) else paths)]
    args = check_settings(settings)
    own = client is None
    if own:
        from distributed import Client, LocalCluster
        cluster = LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None)
        client = Client(cluster)
    try:
        if not paths:
            return _result({"harvesters": {}, "fleet": partial(new_harvester("", ""))["fleet"]})
        parts = client.map(measure_file, paths, args=args, pure=False)
        owners = client.gather(client.map(machine_of, parts, pure=False))
        chains: dict[str, object] = {}
        for part, (machine, name) in zip(parts, owners):
            state = chains.get(machine)
            if state is None:
                state = client.submit(new_harvester, machine, name, stems, pure=False)
            chains[machine] = client.submit(fold, state, part, pure=False)
        level = [client.submit(partial, s, pure=False) for s in chains.values()]
        while len(level) > 1:
            level = [client.submit(merge, level[i], level[i + 1], pure=False) if i + 1 < len(level) else level[i]
                     for i in range(0, len(level), 2)]
        return _result(level[0].result())
    finally:
        if own:
            client.close()
            cluster.close()
