"""A fleet's season on Dask.

The files are read and measured on the workers in batches: consecutive files
in delivery order (the order of `paths`) up to a bound in bytes, one task a
batch, so that many small files do not cost a task each and a worker holds one
file's stems with their profiles at a time plus its batch's compact rows.

The stems of one harvester then go through one chain of tasks, batch after
batch in delivery order: a stem whose key the harvester delivered before is
passed over and counted, and the rest are added to the harvester's fold, the
calculation's own sums (`_core.Fold`), in the calculation's stem order. So a harvester's sums are the calculation's to the last digit for a
calculation over that harvester's files, and its group's in a calculation
where the harvester is one of the groups. The harvesters' results are merged
pairwise (a tree); they are disjoint, so merging adds no rounding.

The sums over all harvesters (per species class, DBH class and week) are
rounded to float after every stem in file order across harvesters, which no
merge of partial results repeats. One more chain, the fleet's, therefore adds
each batch's kept stems (the harvester chains say which) in delivery order to
the fleet's sums: they are the calculation's over the same files to the last
digit wherever the files fit one calculation. That chain costs little: it adds
the compact rows of stems already measured, and carries only the sums.
"""

from __future__ import annotations

import os
from dataclasses import dataclass, field

import numpy as np
import pandas as pd

from . import _core
from ._core import HprError
from .api import _paths, check_settings

_K = _core.constants
_SELECTED = _K["stageSelected"]

# Sums over the whole fleet: the species, DBH-class and week sums.
_FLEET_SUMS = ["SumPredStd", "SumPredStdDev", "SumPredNo", "SumPredVol_DBH", "SumPredNoStms_DBH",
               "SumPredVol_Accept_DBH", "SumPredVol_Week", "SumPredNoStms_Week", "SumPredVol_Accept_Week", "weeks"]
# A harvester's sums: those of calc's group arrays.
_GROUP_SUMS = ["SumMchnPredStd", "SumMchnPredStdDev", "SumMchnPredNo", "SumMchnPredVol", "SumMchnPredStdV",
               "SumMchnPredStdDevV", "SumMchnPredNoV", "SumMchnPredVolV", "AntStam"]
_ROW_COLUMNS = ["stemKey", "stage", "accepted", "dbh", "m3sub", "PredDiamStdDevAud", "PredDiamStdDevReference",
                "PredDiamStdDevLimit", "chartClass", "selectionClass", "year", "isoYear", "week"]
BATCH_BYTES = 64 << 20


def batches(paths: list[str], limit: int) -> list[list[int]]:
    """Consecutive files (their indexes in `paths`) up to `limit` bytes a batch; a larger file alone."""
    out: list[list[int]] = []
    size = 0
    for i, path in enumerate(paths):
        try:
            n = os.path.getsize(path)
        except OSError:
            n = 0  # its task names what is wrong with it
        if not out or size + n > limit:
            out.append([])
            size = 0
        out[-1].append(i)
        size += n
    return out


def measure_file(index: int, path: str, args: list[str]) -> dict:
    """One file opened and calculated alone, as calc would with `args`.

    Returns the file's harvester and one compact row per stem (no profiles).
    """
    result = _core.run_workspace(list(args) + ["--", path], "calc")
    if result["error"] is not None:
        raise HprError(result["error"])
    groups = dict(result["groups"])
    stems = result.get("stems")
    if stems is None or not len(stems["machKey"]):
        machine = next(iter(groups), "")
        rows = {c: np.zeros(0, np.int64) for c in _ROW_COLUMNS}
    else:
        machine = stems["machKey"][0]
        rows = {c: np.asarray(stems[c]) for c in _ROW_COLUMNS}
    rows["stemKey"] = rows["stemKey"].astype(np.int64)
    return {"index": index, "path": path, "machine": machine, "name": groups.get(machine, ""), "rows": rows,
            "messages": [text for _, text in result["messages"]]}


def measure_batch(indexes: list[int], paths: list[str], args: list[str]) -> list[dict]:
    """Task: the files of a batch measured one after another."""
    return [measure_file(i, p, args) for i, p in zip(indexes, paths)]


def owners(batch: list[dict]) -> list[tuple[str, str]]:
    """Task: the harvester (machine key and name) of each file of a batch."""
    return [(part["machine"], part["name"]) for part in batch]


def new_fold():
    return _core.Fold()


def new_harvester(machine: str, name: str, keep_stems: bool = False) -> dict:
    # keys: the stem keys delivered, sorted; weeks_of: each one's ISO week-year * 100 + week.
    return {"machine": machine, "name": name, "fold": _core.Fold(), "keys": np.zeros(0, np.int64),
            "weeks_of": np.zeros(0, np.int64), "files": [], "stems": [] if keep_stems else None}


def _fold_file(state: dict, part: dict) -> np.ndarray:
    """A file's stems added to its harvester's state; returns which stems were kept."""
    rows = part["rows"]
    keys = rows["stemKey"]
    code = rows["isoYear"].astype(np.int64) * 100 + rows["week"]
    new = ~np.isin(keys, state["keys"])
    messages = list(part["messages"])
    # calc dates a stem delivered again with an earlier creation date by the earlier one; the season
    # has counted it in its first week already.
    at = np.searchsorted(state["keys"], keys[~new])
    earlier = int(((code[~new] > 0) & (code[~new] < state["weeks_of"][at])).sum())
    if earlier:
        messages.append(f"{earlier} stems delivered before with a later creation date stay in the week of "
                        "their first delivery (calc moves them to the earlier week)")
    merged = np.concatenate([state["keys"], keys[new]])
    order = np.argsort(merged, kind="stable")
    state["keys"] = merged[order]
    state["weeks_of"] = np.concatenate([state["weeks_of"], code[new]])[order]
    rows = {c: v[new] for c, v in rows.items()}
    stage = rows["stage"]
    selected = stage >= _SELECTED
    state["fold"].add(rows)
    if state["stems"] is not None:
        kept = pd.DataFrame(rows)
        kept.insert(0, "path", part["path"])
        kept.insert(0, "harvester", state["machine"])
        state["stems"].append(kept)
    state["files"].append({"index": part["index"], "path": part["path"], "machine": state["machine"],
                           "stems": int(len(keys)),
                           "duplicates": int((~new).sum()), "selected": int(selected.sum()),
                           "analysed": int((stage == _K["stageMeasured"]).sum()), "messages": messages})
    return new


def fold(previous, batch: list[dict], machine: str):
    """Task: a harvester's files of the next batch added to its state.

    `previous` is the state, or the previous step's (state, kept); returns
    (state, kept), kept saying by file index which of its stems were kept.
    """
    state = previous[0] if isinstance(previous, tuple) else previous
    kept = {part["index"]: _fold_file(state, part) for part in batch if part["machine"] == machine}
    return state, kept


def kept_of(step) -> dict:
    """Task: what a harvester's step kept, without its state (which carries the keys)."""
    return step[1]


def fold_fleet(fleet, batch: list[dict], *kept: dict):
    """Task: a batch's kept stems, in delivery order, added to the fleet's fold."""
    masks = {}
    for k in kept:
        masks.update(k)
    for part in batch:
        mask = masks[part["index"]]
        fleet.add({c: v[mask] for c, v in part["rows"].items()})
    return fleet


def partial(step) -> dict:
    """Task: a harvester's state as a partial result, without its keys."""
    state = step[0]
    keep = ("name", "fold", "files", "stems")
    return {"harvesters": {state["machine"]: {k: state[k] for k in keep}}}


def merge(a: dict, b: dict) -> dict:
    """Task: two partial results as one (their harvesters are disjoint)."""
    harvesters = dict(a["harvesters"])
    harvesters.update(b["harvesters"])
    return {"harvesters": harvesters}


@dataclass
class SeasonResult:
    """A season: table per harvester and week, trend lines, files, sums.

    table: harvester, name, year, week (the ISO 8601 week-year and week of
      the file's creation date), selected and analysed (stems), volume and
      acceptable_volume (m³ under bark, the calculation's float week sums:
      calc's SumPredVol_Week and SumPredVol_Accept_Week over its files),
      acceptable_share (%, 100 · acceptable_volume / volume), mean_sd (mean
      predicted diameter standard deviation, mm) and mean_deviation (mean
      deviation from the reference level, mm), both over the analysed stems,
      summed in double in delivery order.
    trends: harvester, name, stems (observations), a (mm), b (mm per mm DBH):
      PredDiamStdDevAud = a + b · DBH, as calc's trend line of that harvester.
    files: path, harvester, stems, duplicates (stems passed over, their key
      delivered before by the same harvester), selected, analysed, messages.
    stems (with stems=True): harvester, path, then the columns of measure()
      that travel (stemKey, stage, accepted, dbh, m3sub, PredDiamStdDevAud,
      PredDiamStdDevReference, PredDiamStdDevLimit, chartClass,
      selectionClass, year, isoYear, week) for every stem kept, duplicates
      left out.
    sums: harvester -> the calculation's sums of that harvester (calc's
      group arrays, one row each, and AntStamTrslg). fleet: the species,
      DBH-class and week sums over all harvesters (float32, as calc's; the
      week sums one entry a week in calendar order, "weeks" giving each
      one's ISO week-year, week and label year), and AntStamTrslg.
    """

    table: pd.DataFrame
    trends: pd.DataFrame
    files: pd.DataFrame
    sums: dict
    fleet: dict = field(default_factory=dict)
    stems: pd.DataFrame | None = None


_TABLE = ["harvester", "name", "year", "week", "selected", "analysed", "volume", "acceptable_volume",
          "acceptable_share", "mean_sd", "mean_deviation"]


def _table(machine: str, h: dict) -> pd.DataFrame:
    c = h["fold"].cells(0)
    analysed = c["analysed"]
    # The volumes stay float32, as calc keeps them (and print as such); the share is worked out in double.
    volume = c["volume"].astype(np.float64)
    accepted = c["acceptedVolume"].astype(np.float64)
    with np.errstate(divide="ignore", invalid="ignore"):
        return pd.DataFrame({
            "harvester": machine, "name": h["name"], "year": c["isoYear"].astype(np.int64),
            "week": c["week"].astype(np.int64), "selected": c["selected"], "analysed": analysed,
            "volume": c["volume"], "acceptable_volume": c["acceptedVolume"],
            "acceptable_share": np.where(volume > 0, 100 * accepted / volume, np.nan),
            "mean_sd": np.where(analysed > 0, c["sdSum"] / analysed, np.nan),
            "mean_deviation": np.where(analysed > 0, c["deviationSum"] / analysed, np.nan),
        }, columns=_TABLE)


def _harvester_sums(fold) -> dict:
    """A harvester's sums as calc's over its files alone, the group arrays without their group index."""
    sums = fold.sums(1)
    return {k: v[0] if k in _GROUP_SUMS else v for k, v in sums.items()}


def _result(merged: dict, fleet) -> SeasonResult:
    tables, trends, files, stems = [], [], [], []
    antstam = np.zeros(3, np.int32)
    for machine, h in sorted(merged["harvesters"].items()):
        tables.append(_table(machine, h))
        n, a, b = h["fold"].trend(0)
        trends.append({"harvester": machine, "name": h["name"], "stems": n, "a": a, "b": b})
        files += [{**f, "harvester": f["machine"]} for f in h["files"]]
        stems += h.get("stems") or []
        antstam += h["fold"].sums(1)["AntStamTrslg"]
    files.sort(key=lambda f: f["index"])
    table = pd.concat(tables, ignore_index=True) if tables else pd.DataFrame(columns=_TABLE)
    sums = fleet.sums(1)
    fleet = {k: sums[k] for k in _FLEET_SUMS}
    fleet["AntStamTrslg"] = antstam
    return SeasonResult(
        table=table,
        trends=pd.DataFrame(trends, columns=["harvester", "name", "stems", "a", "b"]),
        files=pd.DataFrame(files, columns=["path", "harvester", "stems", "duplicates", "selected", "analysed",
                                           "messages"]),
        sums={m: _harvester_sums(h["fold"]) for m, h in merged["harvesters"].items()},
        fleet=fleet,
        stems=pd.concat(stems, ignore_index=True) if stems else None,
    )


def season(paths, client=None, settings=None, stems=False, batch_bytes=BATCH_BYTES) -> SeasonResult:
    """The season of a fleet's files on a Dask cluster.

    paths: the files in delivery order. client: a distributed.Client; None
    starts a LocalCluster of two worker processes for the call. settings: a
    dict with the CLI's names, as for calc. A file that cannot be read raises
    HprError naming it. stems=True also brings back one row per stem kept
    (without profiles) as SeasonResult.stems. batch_bytes: the most bytes of
    files one task reads (a larger file is a task alone); batches are also
    kept small enough to give every worker four of them.
    """
    paths = _paths(paths)
    if not paths:
        raise ValueError("season: no files given")
    args = check_settings(settings)
    own = client is None
    if own:
        from distributed import Client, LocalCluster
        cluster = LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None)
        client = Client(cluster)
    try:
        if not paths:
            return _result({"harvesters": {}}, new_fold())
        workers = max(1, len(client.scheduler_info().get("workers", {})))
        total = sum(os.path.getsize(p) for p in paths if os.path.isfile(p))
        limit = max(1, min(batch_bytes, total // (4 * workers)))
        groups = batches(paths, limit)
        measured = [client.submit(measure_batch, g, [paths[i] for i in g], args, pure=False) for g in groups]
        owned = client.gather(client.map(owners, measured, pure=False))
        chains: dict[str, object] = {}
        fleet = client.submit(new_fold, pure=False)
        for batch, machines in zip(measured, owned):
            kept = []
            names: dict[str, str] = {}
            for machine, name in machines:
                names.setdefault(machine, name)
            for machine, name in names.items():
                step = chains.get(machine)
                if step is None:
                    step = client.submit(new_harvester, machine, name, stems, pure=False)
                chains[machine] = client.submit(fold, step, batch, machine, pure=False)
                kept.append(client.submit(kept_of, chains[machine], pure=False))
            fleet = client.submit(fold_fleet, fleet, batch, *kept, pure=False)
        level = [client.submit(partial, s, pure=False) for s in chains.values()]
        while len(level) > 1:
            level = [client.submit(merge, level[i], level[i + 1], pure=False) if i + 1 < len(level) else level[i]
                     for i in range(0, len(level), 2)]
        merged, fleet_sums = client.gather([level[0], fleet])
        return _result(merged, fleet_sums)
    finally:
        if own:
            client.close()
            cluster.close()
