"""The Python module against hprtrevald-cli on the same files and settings."""

import glob
import json
import math
import os
import re
import shutil
import subprocess

import numpy as np
import pytest

import hprtrevald

SOURCE = os.environ.get("HPR_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))
CLI = os.environ.get("HPR_CLI", os.path.join(SOURCE, "build", "src", "cli", "hprtrevald-cli"))
GENERATOR = os.environ.get("HPR_GENERATOR", os.path.join(SOURCE, "build", "tools", "hprgen"))

SAMPLES = sorted(glob.glob(os.path.join(SOURCE, "samples", "*.hpr")))
REAL = sorted(glob.glob(os.path.join(SOURCE, "tests", "data", "real", "*.hpr")))
HQC = sorted(glob.glob(os.path.join(SOURCE, "tests", "data", "hqc", "*.hqc")) +
             glob.glob(os.path.join(SOURCE, "tests", "data", "real", "*.hqc")))

# Settings as a dict, and the same as the CLI's options.
CASES = [
    ("samples, defaults", SAMPLES, {}),
    ("samples, week grouping and own limits", SAMPLES,
     {"group": "week", "factor": "1,5", "intercept": "0.2", "start-h": "200", "max-dbh": "400"}),
    ("real files, pine list and First profiles", REAL,
     {"pine": ["TALL", "Furu"], "profile-fallback": "first", "species": "1,2"}),
]


def cli(command, settings, files):
    out = subprocess.run([CLI, command] + hprtrevald.settings_args(settings) + ["--"] + files,
                         capture_output=True, text=True)
    assert out.returncode in (0, 1), out.stderr
    return json.loads(out.stdout)


def number(value):
    return float(value) if not isinstance(value, str) else float(value.replace("Infinity", "inf"))


def shown(text, value, precision, decimals):
    """Whether a cell written fixed with `precision` digits and `decimals` decimals shows `value`."""
    digits = math.floor(math.log10(abs(value))) + 1 if value else 1
    unit = max(10.0 ** -decimals, 10.0 ** (digits - precision))
    return abs(float(text) - value) <= 0.5 * unit * (1 + 1e-9)


def same(a, b):
    a, b = number(a), number(b)
    return a == b or (math.isnan(a) and math.isnan(b))


@pytest.mark.parametrize("name,files,settings", CASES, ids=[c[0] for c in CASES])
def test_measure_is_sgData_and_calc_is_the_cli(name, files, settings):
    assert files
    want = cli("calc", settings, files)
    got = hprtrevald.calc(files, settings)

    # Every grid, series, chart title and memo as the CLI prints them.
    for grid, frame in got.grids.items():
        assert frame.values.tolist() == want[grid]["rows"], grid
        assert frame.attrs["ColCount"] == want[grid]["ColCount"]
        assert frame.attrs["RowCount"] == want[grid]["RowCount"]
    assert set(got.series) == set(want["series"])
    for series, frame in got.series.items():
        points = want["series"][series]["points"]
        assert len(frame) == len(points), series
        assert all(same(x, p["x"]) and same(y, p["y"]) and l == p["label"]
                   for x, y, l, p in zip(frame.x, frame.y, frame.label, points)), series
        assert frame.attrs["legendTitle"] == want["series"][series]["legendTitle"]
    assert got.charts == want["charts"]
    assert got.memos["Memo2"] == want["Memo2"]

    # measure(): the numbers behind every raw-data cell.
    stems = hprtrevald.measure(files, settings)
    rows = want["sgData"]["rows"][1:]
    assert len(stems) == want["sgData"]["RowCount"] - 1
    rows += [[""] * 9] * (len(stems) - len(rows))
    for (_, s), row in zip(stems.iterrows(), rows):
        assert [str(s.stemKey), s.trsl, str(s.dbh), s.Status] == [row[0], row[1], row[2], row[8]]
        assert shown(row[7], s.m3sub, 7, 4)
        if s.stage in ("selected", "no length", "measured"):
            assert shown(row[3], s.FlatTriangleArea, 9, 5)
            assert int(row[4]) == s.FlatTriangleAreaSumLength
        else:
            assert row[3] == row[4] == row[5] == row[6] == ""
        if s.stage == "measured":
            assert shown(row[5], s.TriangleAreaPerCm, 9, 5) and shown(row[6], s.PredDiamStdDevAud, 9, 5)
            assert s.PredDiamStdDevReference <= s.PredDiamStdDevLimit or settings.get("factor")
        elif s.stage == "no length":
            assert row[5] == row[6] == "-1"
    assert (stems.stage == "measured").sum() == sum(got.sums["AntStam"])


def test_read_is_the_reader():
    for path in SAMPLES + REAL:
        want = cli("read", {}, [path])["hprData"]
        doc = hprtrevald.read(path)
        assert doc.stems.stemKey.tolist() == [s["stemKey"] for s in want["stem"]]
        assert doc.stems.dbh.tolist() == [s.get("dbh", 0) for s in want["stem"]]
        assert len(doc.logs) == sum(len(s.get("log", [])) for s in want["stem"])
        assert doc.species.spGrName.tolist() == [g["spGrName"] for g in want["spGrDef"]]
        assert doc.header["machineKey"] == want["machineKey"]


def test_threads_read_as_one_does():
    from concurrent.futures import ThreadPoolExecutor

    paths = (SAMPLES + REAL) * 2
    with ThreadPoolExecutor(4) as pool:
        docs = list(pool.map(hprtrevald.read, paths))
    for path, doc in zip(paths, docs):
        alone = hprtrevald.read(path)
        assert doc.stems.equals(alone.stems) and doc.logs.equals(alone.logs), path


def test_hqc_is_the_cli():
    assert HQC
    settings = {"hqc-dia-limit": "3", "group": "week"}
    want = cli("hqc", settings, HQC)
    got = hprtrevald.hqc(HQC, settings)
    cm = want["controlMeasurements"]
    stems = cm["stems"]
    assert got.stems.stemKey.tolist() == [s["stemKey"] for s in stems]
    for column in ("dbh", "points", "notMeasured", "unmatched", "SumLength", "meanDiameterDeviation",
                   "measuredSd", "meanLengthDeviation", "FlatTriangleArea", "predictedSd"):
        assert all(same(a, s[column]) for a, s in zip(got.stems[column], stems)), column
    assert got.stems.group.tolist() == [s["group"] for s in stems]
    points = [p for s in stems for log in s["logs"] for p in log["points"]]
    assert got.points.deviation.tolist() == [p["deviation"] for p in points]
    figures = cm["groups"] + [cm["overall"]]
    for column in ("stems", "points", "lengths", "meanDiameterDeviation", "sdDiameterDeviation",
                   "shareDiameterWithin", "meanLengthDeviation", "shareLengthWithin"):
        assert all(same(a, f[column]) for a, f in zip(got.groups[column], figures)), column
    assert got.groups.key.tolist()[:-1] == [f["key"] for f in cm["groups"]]
    for column in ("markedClasses", "calibratedAfterControls", "daysSinceDiameterCalibration"):
        assert all(same(a, f[column] if f[column] is not None else float("nan"))
                   for a, f in zip(got.groups[column], figures)), column
    assert all(same(a, f["profile"]["correlation"]) for a, f in zip(got.groups.sdCorrelation, figures))
    # One row per class of every group, then those of all stems, as the JSON lists them.
    classes = [(f["key"] if f is not cm["overall"] else "", kind, c) for f in figures
               for kind in ("diameter", "length") for c in f[kind + "Classes"]]
    assert got.classes.group.tolist() == [g for g, _, _ in classes]
    assert got.classes.measure.tolist() == [k for _, k, _ in classes]
    assert got.classes.label.tolist() == [c["label"] for _, _, c in classes]
    for column in ("class", "points", "mean", "low", "high", "marked"):
        assert all(same(a, c[column]) for a, (_, _, c) in zip(got.classes[column], classes)), column
    assert all(same(a, c["correction"] if c["marked"] else float("nan"))
               for a, (_, _, c) in zip(got.classes.correction, classes))
    for grid, frame in got.grids.items():
        assert frame.values.tolist() == want[grid]["rows"], grid
    for series, frame in got.series.items():
        points = want["series"][series]["points"]
        assert all(same(x, p["x"]) and same(y, p["y"]) for x, y, p in zip(frame.x, frame.y, points)), series


def test_bad_files_and_settings_raise(tmp_path):
    good = open(SAMPLES[0], encoding="utf-8-sig").read()
    bad = tmp_path / "broken.hpr"
    bad.write_text(good[: len(good) // 2] + "<Stem><StemKey>x</Stem>\n</nothing>", encoding="utf-8")
    for call in (lambda: hprtrevald.read(bad), lambda: hprtrevald.measure([SAMPLES[0], bad])):
        with pytest.raises(hprtrevald.HprError) as e:
            call()
        assert "broken.hpr" in str(e.value)
        assert "line" in str(e.value)
    # The file system would take a path only up to a NUL byte, reading another file.
    shutil.copy(SAMPLES[0], tmp_path / "a")
    nul = str(tmp_path / "a") + "\x00/etc/x.hpr"
    for call in (lambda: hprtrevald.read(nul), lambda: hprtrevald.measure([nul]),
                 lambda: hprtrevald.calc([SAMPLES[0], nul])):
        with pytest.raises(ValueError, match=r"holds a NUL byte: .*a\\x00/etc/x\.hpr"):
            call()
    with pytest.raises(ValueError, match="unknown option --no-such-setting"):
        hprtrevald.measure(SAMPLES, {"no-such-setting": "1"})
    with pytest.raises(ValueError, match="--group takes harvester or week"):
        hprtrevald.calc(SAMPLES, {"group": "month"})


@pytest.fixture(scope="module")
def fleet(tmp_path_factory):
    """Three harvesters, two of them with the same stem keys, and one file delivered twice."""
    out = tmp_path_factory.mktemp("fleet")
    common = ["--stems", "120", "--files", "2", "--dup-stems", "0.05", "--quiet"]
    subprocess.run([GENERATOR, "--seed", "7", "--machines", "2", "--out", str(out / "a")] + common, check=True)
    subprocess.run([GENERATOR, "--seed", "8", "--machines", "1", "--out", str(out / "b")] + common, check=True)
    files = sorted(glob.glob(str(out / "a" / "*.hpr"))) + sorted(glob.glob(str(out / "b" / "*.hpr")))
    again = str(out / "again.hpr")
    shutil.copy(files[0], again)
    return files[:2] + [again] + files[2:]


_FLEET_SUMS = ("SumPredStd", "SumPredStdDev", "SumPredNo", "SumPredVol_DBH", "SumPredNoStms_DBH",
               "SumPredVol_Accept_DBH", "SumPredVol_Week", "SumPredNoStms_Week", "SumPredVol_Accept_Week", "weeks")
_GROUP_SUMS = ("SumMchnPredStd", "SumMchnPredStdDev", "SumMchnPredNo", "SumMchnPredVol",
               "SumMchnPredStdV", "SumMchnPredStdDevV", "SumMchnPredNoV", "SumMchnPredVolV")


def test_season_on_a_cluster_is_calc_to_the_last_digit(fleet, tmp_path):
    from distributed import Client, LocalCluster

    settings = {"factor": "1.3"}
    bad = tmp_path / "broken.hpr"
    bad.write_text(open(fleet[0], encoding="utf-8-sig").read()[:3000], encoding="utf-8")
    with LocalCluster(n_workers=2, processes=True, threads_per_worker=1, dashboard_address=None) as cluster, \
            Client(cluster) as client:
        # A file a batch (chains of several steps), and every file in one batch.
        result = hprtrevald.season(fleet, client=client, settings=settings, stems=True, batch_bytes=1)
        one_batch = hprtrevald.season(fleet, client=client, settings=settings)
        with pytest.raises(hprtrevald.HprError, match="broken.hpr"):
            hprtrevald.season([fleet[0], str(bad)] + fleet[1:], client=client)
        # A file delivered again, dated a week before its first delivery.
        earlier = tmp_path / "earlier.hpr"
        text = open(fleet[1], encoding="utf-8-sig").read()
        earlier.write_text(re.sub("<CreationDate>[^<]*", "<CreationDate>2024-03-01T16:37:00+01:00", text, count=1),
                           encoding="utf-8")
        redated = hprtrevald.season(fleet + [str(earlier)], client=client, settings=settings)

    files = result.files.set_index("path")
    assert result.files.path.tolist() == fleet
    assert len(result.sums) == 3
    # The copy adds nothing: every stem of it was delivered before by its harvester.
    assert files.loc[fleet[2], "duplicates"] == files.loc[fleet[2], "stems"] > 0
    assert len(result.stems) == result.files.stems.sum() - result.files.duplicates.sum()
    assert not result.stems.duplicated(["harvester", "stemKey"]).any()
    assert result.stems.duplicated("stemKey").any()
    # The same keys from another harvester are not duplicates.
    assert files.loc[fleet[5], "duplicates"] == 0
    keys_a = np.concatenate([hprtrevald.read(p).stems.stemKey for p in fleet[:5]])
    assert hprtrevald.read(fleet[5]).stems.stemKey.isin(keys_a).any()

    # Batching changes nothing.
    assert one_batch.table.equals(result.table) and one_batch.trends.equals(result.trends)
    for name in _FLEET_SUMS:
        assert np.array_equal(one_batch.fleet[name], result.fleet[name]), name

    for machine, sums in result.sums.items():
        mine = [p for p in fleet if files.loc[p, "harvester"] == machine]
        want = hprtrevald.calc(mine, settings).sums
        for name in _FLEET_SUMS:
            assert np.array_equal(sums[name], want[name]), (machine, name)
        for name in _GROUP_SUMS:
            assert np.array_equal(sums[name], want[name][0]), (machine, name)
        assert sums["AntStam"] == want["AntStam"][0]
        assert list(sums["AntStamTrslg"]) == list(want["AntStamTrslg"])
        trend = result.trends.set_index("harvester").loc[machine]
        assert (trend.a, trend.b) == (want["trendA"][0], want["trendB"][0])

        # The table: calc's week sums of the harvester's files, and means over measure()'s rows in order.
        table = result.table[result.table.harvester == machine]
        assert table.selected.sum() == sum(want["AntStamTrslg"])
        assert table.volume.sum() == pytest.approx(float(want["SumMchnPredVol"][0].sum()), rel=1e-6)
        stems = hprtrevald.measure(mine, settings)
        stems = stems[stems.stage == "measured"]
        assert len(table) == len(set(stems.week)) > 1
        week_at = {(y, w): i for i, (y, w, _) in enumerate(want["weeks"])}
        for row in table.itertuples():
            w = week_at[(row.year, row.week)]
            volume, accepted = float(want["SumPredVol_Week"][w]), float(want["SumPredVol_Accept_Week"][w])
            assert (row.volume, row.acceptable_volume) == (volume, accepted)
            assert row.acceptable_share == 100 * accepted / volume
            assert row.analysed == want["SumPredNoStms_Week"][w]
            sd = deviation = 0.0
            week = stems[(stems.week == row.week) & (stems.isoYear == row.year)]
            for aud, ref in zip(week.PredDiamStdDevAud, week.PredDiamStdDevReference):
                sd += aud
                deviation += aud - ref
            assert (row.mean_sd, row.mean_deviation) == (sd / len(week), deviation / len(week))

    # The fleet fits one calculation: its sums over all harvesters are calc's, and each harvester's its group's.
    fleet_calc = hprtrevald.calc(fleet, settings)
    for name in _FLEET_SUMS + ("AntStamTrslg",):
        assert np.array_equal(result.fleet[name], fleet_calc.sums[name]), name
    groups = [key for key, _ in fleet_calc.groups]
    for machine, sums in result.sums.items():
        m = groups.index(machine)
        for name in _GROUP_SUMS:
            assert np.array_equal(sums[name], fleet_calc.sums[name][m]), (machine, name)

    # calc moves the stems of the redated file to its week; the season says it keeps them where they were.
    assert redated.table.equals(result.table)
    last = redated.files.iloc[-1]
    assert last.duplicates == last.stems > 0
    assert last.messages == [f"{last.stems} stems delivered before with a later creation date stay in the week of "
                             "their first delivery (calc moves them to the earlier week)"]
    assert all(not m for m in redated.files.messages[:-1])
    moved = hprtrevald.calc(fleet + [str(earlier)], settings).sums["SumPredVol_Week"]
    assert not np.array_equal(moved, fleet_calc.sums["SumPredVol_Week"])


def test_season_command_prints_the_table(fleet, tmp_path):
    import pandas as pd

    csv = tmp_path / "season.csv"
    out = subprocess.run(["/usr/bin/python3", "-m", "hprtrevald", "season", "--csv", str(csv), "--factor", "1.3"]
                         + fleet, capture_output=True, text=True, timeout=600)
    assert out.returncode == 0, out.stderr
    table = pd.read_csv(csv)
    assert set(table.columns) >= {"harvester", "year", "week", "analysed", "acceptable_share", "mean_sd"}
    assert "passed over" in out.stdout
    bad = subprocess.run(["/usr/bin/python3", "-m", "hprtrevald", "season", "--factor", "x1"] + fleet[:1],
                         capture_output=True, text=True, timeout=600)
    assert bad.returncode == 1 and "Factor" in bad.stderr
    usage = subprocess.run(["/usr/bin/python3", "-m", "hprtrevald", "season", "--no-such", "1"] + fleet[:1],
                           capture_output=True, text=True, timeout=600)
    assert usage.returncode == 2 and "unknown option --no-such" in usage.stderr
