"""The tidy tables against calc's own numbers and the reader, and the errors a researcher meets first."""

import glob
import json
import os
import subprocess

import numpy as np
import pandas as pd
import pytest

import hprtrevald

SOURCE = os.environ.get("HPR_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))
CLI = os.environ.get("HPR_CLI", os.path.join(SOURCE, "build", "src", "cli", "hprtrevald-cli"))
SAMPLES = sorted(glob.glob(os.path.join(SOURCE, "samples", "*.hpr")))
REAL = sorted(glob.glob(os.path.join(SOURCE, "tests", "data", "real", "*.hpr")))
HQC = sorted(glob.glob(os.path.join(SOURCE, "tests", "data", "real", "*.hqc")))

CASES = [
    ("samples", SAMPLES, {}),
    ("samples by week", SAMPLES, {"group": "week", "factor": "1.2", "max-dbh": "400"}),
    ("real files, First profiles", REAL,
     {"profile-fallback": "first", "group": "week", "start-date": "2000-01-01", "end-date": "2026-01-01"}),
]
STATUS = {"Acceptable stddev": "acceptable", "Not acceptable stddev": "not acceptable",
          "Not analyzed": "not analysed"}


def cli(command, files, *args):
    out = subprocess.run([CLI, command, *args, "--", *files], capture_output=True, text=True)
    assert out.returncode in (0, 1), out.stderr
    return json.loads(out.stdout)


def same(a, b):
    """Equal numbers, NaN equal to NaN."""
    a, b = np.asarray(a, float), np.asarray(b, float)
    return a.shape == b.shape and bool(np.all((a == b) | (np.isnan(a) & np.isnan(b))))


@pytest.fixture(scope="module", params=CASES, ids=[c[0] for c in CASES])
def run(request):
    _, files, settings = request.param
    return files, settings, hprtrevald.calc(files, settings)


def test_stems_are_calcs_numbers_as_numbers(run):
    files, settings, result = run
    stems, raw = result.tables["stems"], result.stems
    assert len(stems) == len(raw) > 0
    assert stems.stem_key.tolist() == raw.stemKey.tolist()
    assert stems.dbh_mm.tolist() == raw.dbh.tolist()
    assert same(stems.volume_m3sub, raw.m3sub)
    assert same(stems.triangle_area_mm2, raw.FlatTriangleArea)
    selected = raw.stage.isin(["selected", "no length", "measured"])
    assert same(stems.analysed_length_cm[selected], raw.FlatTriangleAreaSumLength[selected])
    assert stems.analysed_length_cm[~selected].isna().all()
    for mine, theirs in (("triangle_area_per_cm_mm2", "TriangleAreaPerCm"), ("predicted_sd_mm", "PredDiamStdDevAud"),
                         ("reference_sd_mm", "PredDiamStdDevReference"), ("limit_sd_mm", "PredDiamStdDevLimit")):
        assert same(stems[mine], raw[theirs]), mine
    assert stems.status.astype(str).tolist() == raw.Status.map(STATUS).tolist()
    assert (stems.harvester.astype(str) == raw.machKey).all()
    assert (stems.species.astype(str) == raw.trsl).all()
    classes = {1: "pine", 2: "spruce", 3: "other"}
    listed = raw.stage != "unlisted"
    assert (stems.selection_class[listed].astype(str) == raw.selectionClass[listed].map(classes)).all()
    assert (stems.chart_class[listed].astype(str) == raw.chartClass[listed].map(classes)).all()
    assert (stems.iso_week == raw.week).all()
    assert (stems.profile.astype(str) == np.where(raw.fromFirst, "First", "Average"))[stems.profile.notna()].all()

    # Types: categories, numbers and UTC times rather than texts.
    for column in ("harvester", "file", "species", "selection_class", "status", "not_analysed_because", "profile"):
        assert isinstance(stems[column].dtype, pd.CategoricalDtype), column
    assert str(stems.harvest_time.dtype) == "datetime64[ns, UTC]"
    for text, time in zip(raw.harvDate, stems.harvest_time):
        assert abs(pd.Timestamp(text).tz_convert("UTC") - time) < pd.Timedelta(milliseconds=1), text

    # Why a stem was not analysed.
    why = stems.not_analysed_because.astype(str)
    assert (why[raw.stage == "listed"] == "not selected").all()
    assert stems.not_analysed_because[stems.status != "not analysed"].isna().all()
    assert set(why[raw.stage == "no length"]) <= {"no profile", "no length"}

    # Whose stem: each file's stems in order, as the reader gives them.
    at = 0
    for path in files:
        if not any(os.path.basename(path) == f for f in stems.file.cat.categories):
            continue  # refused: no diameter vectors
        keys = hprtrevald.read(path).stems.stemKey
        mine = stems[stems.file == os.path.basename(path)]
        assert mine.stem_key.tolist() == keys[keys.isin(mine.stem_key)].tolist()[:len(mine)]
        at += len(mine)
    assert at == len(stems)


def test_groups_and_outputs_are_the_window_s(run):
    files, settings, result = run
    groups = result.tables["groups"]
    assert len(groups) > 0
    # The key figure and the trend line of each group with stems, at full precision.
    key = result.grids["sgKeyFigure"]
    shown = {row[0]: row[1] for row in key.values.tolist()[1:] if row[1]}
    for row in groups.itertuples():
        if row.group in shown:
            assert round(row.deviation_from_reference_mm, 2) == pytest.approx(float(shown[row.group]), abs=0.0051)
    trends = dict(zip(groups.group, zip(groups.trend_a_mm, groups.trend_b_mm_per_mm)))
    for line in result.memos["Memo2"]:
        name, _, equation = line.partition(" = ")
        if name in trends and "*DBH" in equation:
            a, b = trends[name]
            assert f"{a:.4f}"[:6] in equation or abs(a - float(equation.split("+")[0])) < 1e-3

    # Every output of the calculation is a table: the points of each chart, the numbers of each grid.
    tables = result.tables
    charts = [name for name in result.charts if name.startswith("Chart")]
    grids = [name for name in result.grids if name != "sgData"]
    assert len(tables) == 3 + len(charts) + len(grids)
    accepted = tables["acceptable_per_dbh_class_pct"]
    assert list(accepted.columns) == ["series", "class", "volume_m3sub", "share_pct"]
    acc = result.series["SerieAccDBH"]
    mine = accepted[accepted.series == "Acceptable"]
    assert same(mine.volume_m3sub, acc.y)
    assert all(c == "all" or c.count("-") == 1 and c.split("-")[1] for c in mine["class"].astype(str))
    assert int(str(mine["class"].iloc[0]).split("-")[1]) - int(str(mine["class"].iloc[0]).split("-")[0]) == 4
    shares = accepted.groupby("class", observed=True).share_pct.sum()
    assert np.allclose(shares, 100)
    weeks = tables["acceptable_per_week_pct"]["class"].astype(str)
    assert all(w == "all" or " V. " in w for w in weeks)
    scatter = tables["scatter_predicted_sd_mm"]
    assert list(scatter.columns)[:3] == ["series", "dbh_mm", "predicted_stdev_diameter_mm"]
    analysed = result.tables["stems"].status != "not analysed"
    assert len(scatter[~scatter.series.isin(["Gräns godkänt", "Ref.nivå"])]) <= analysed.sum()


def test_profiles_and_flat_sections_are_the_reader_s():
    path = SAMPLES[0]
    doc = hprtrevald.read(path)
    want = {s["stemKey"]: s for s in cli("open", [path])["hprData"]["stem"]}
    profiles, sections = doc.profiles, doc.flat_sections
    assert set(profiles.category.astype(str)) == {"Average"}
    for key, stem in list(want.items())[:40]:
        mine = profiles[profiles.stem_key == key]
        diameters = [d for d in stem["stemDiam_Avrg"] if d > 0]
        assert mine.diameter_mm.tolist() == diameters, key
        assert mine.position_cm.tolist() == stem["stemDiamPos_Avrg"][:len(diameters)], key
        flat = sections[sections.stem_key == key]
        assert flat.start_cm.tolist() == [f["FlatStart"] for f in stem["FlatSections"]], key
        assert same(flat.triangle_area_mm2, [f["TriangleArea"] for f in stem["FlatSections"]]), key
        assert np.float32(flat.triangle_area_mm2[flat.counted].sum()) == pytest.approx(stem["FlatTriangleArea"])
    assert (profiles.harvester == doc.header["machineKey"]).all()
    # The open's settings shape the sections as they shape calc's.
    later = hprtrevald.read(path, settings={"start-h": "400"}).flat_sections
    assert not later.counted.equals(sections.counted)
    assert (later.start_cm[later.counted] >= 400).all()


def test_raw_data_exports_say_whose_stem_it_is(tmp_path):
    # Control-measurement files among them bring no stems of their own to the raw data.
    out = subprocess.run([CLI, "calc", "--group", "week", "--csv", str(tmp_path), "--"] + HQC + SAMPLES,
                         capture_output=True, text=True)
    assert out.returncode == 0, out.stderr
    rows = pd.read_csv(tmp_path / "raw-data-per-stem.csv", dtype=str, keep_default_na=False)
    stems = hprtrevald.calc(HQC + SAMPLES, {"group": "week"}).tables["stems"]
    assert set(stems.file) == {os.path.basename(p) for p in SAMPLES}
    assert list(rows.columns)[-3:] == ["harvester", "file", "week"]
    assert not any(c.startswith("Unnamed") for c in rows.columns)  # no padding columns
    assert len(rows) == len(stems)
    assert rows.harvester.tolist() == stems.harvester.astype(str).tolist()
    assert rows.file.tolist() == stems.file.astype(str).tolist()
    assert rows.week.tolist() == stems.group.astype(str).tolist()
    # Numbers as the workbook holds them, not rounded to the grid's decimals.
    key = pd.read_csv(tmp_path / "key-figures-per-week.csv")
    assert any(len(str(v).split(".")[-1]) > 2 for v in key.iloc[:, 1].dropna())
    bars = pd.read_csv(tmp_path / "acceptable-per-dbh-class.csv", dtype=str)
    assert list(bars.columns) == ["series", "class", "y", "share (%)"]
    assert "20-24" in set(bars["class"])


ERRORS = [
    ("an hqc file to read()", lambda tmp: hprtrevald.read(HQC[0]), hprtrevald.HprError, ["hqc()", HQC[0]]),
    ("a folder to read()", lambda tmp: hprtrevald.read(tmp), hprtrevald.HprError, ["folder"]),
    ("a folder to calc()", lambda tmp: hprtrevald.calc([SAMPLES[0], tmp]), hprtrevald.HprError, ["folder"]),
    ("a folder to season()", lambda tmp: hprtrevald.season(tmp), hprtrevald.HprError, ["folder"]),
    ("no files to season()", lambda tmp: hprtrevald.season([]), ValueError, ["no files"]),
]


@pytest.mark.parametrize("name,call,error,words", ERRORS, ids=[e[0] for e in ERRORS])
def test_errors_say_what_and_where(tmp_path, name, call, error, words):
    with pytest.raises(error) as e:
        call(str(tmp_path))
    for word in words + ([str(tmp_path)] if "folder" in words else []):
        assert word in str(e.value), (name, str(e.value))


@pytest.mark.parametrize("args", [["season", "--help"], ["season", "-h"], ["--help"]])
def test_season_command_help(args):
    out = subprocess.run(["/usr/bin/python3", "-m", "hprtrevald", *args], capture_output=True, text=True,
                         timeout=120)
    assert out.returncode == 0, out.stderr
    assert out.stdout.startswith("python3 -m hprtrevald season") and "--scheduler" in out.stdout
