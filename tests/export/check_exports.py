#!/usr/bin/env python3
"""Reads the exported workbook and report back: check_exports.py CLI GUI SOURCE_DIR."""
import csv
import io
import json
import os
import re
import struct
import subprocess
import sys
import tempfile
import unicodedata
import unittest
import zipfile
import xml.etree.ElementTree as ET

CLI, GUI, ROOT = sys.argv[1:4]
NS = {"m": "http://schemas.openxmlformats.org/spreadsheetml/2006/main",
      "r": "http://schemas.openxmlformats.org/officeDocument/2006/relationships"}
SAMPLES = [os.path.join(ROOT, "samples", n) for n in
           ("good-head_2024-03-08.hpr", "good-head_2024-03-15_faults.hpr", "poor-head_2024-03-08.hpr")]
REAL = [os.path.join(ROOT, "tests/data/real", n) for n in
        ("HPR_V0302_TimberMaticH_020513_20240117.hpr", "HPR_V0201_MaxiXplorer_0310_20170309.hpr",
         "HPR_V0303_MaxiXplorer_0324_20220424.hpr", "HPR_V0306_TimberMaticH_021015_20241119.hpr")]
GRIDS = ["sgData", "sgAntStam", "sgMeanStemVol", "sgNoOfStmsPerMachine", "sgKeyFigure", "sgSeason", "sgDataTriangle"]
CHARTS = ["Chart%d" % i for i in range(1, 11)]
# The workbook's sheet of each output, "{group}" being "machine" or "week".
SHEET = {
    "sgData": "Raw data per stem", "sgAntStam": "Stems per species", "sgMeanStemVol": "Mean stem volume per week",
    "sgNoOfStmsPerMachine": "Stems per {group} and class", "sgKeyFigure": "Key figures per {group}",
    "sgSeason": "Season overview", "sgDataTriangle": "Triangles of analysed stems", "sgHqcMachines": "Control per {group}",
    "sgHqcStems": "Control stems", "Chart1": "Scatter predicted SD (mm)", "Chart2": "SD per species (mm)",
    "Chart3": "SD per {group} (mm)", "Chart4": "Trend lines per {group} (mm)",
    "Chart5": "SD deviation per species (mm)", "Chart6": "SD deviation per {group} (mm)",
    "Chart7": "Volume per DBH class (m3sub)", "Chart8": "Acceptable per DBH class (%)",
    "Chart9": "Acceptable per week (%)", "Chart10": "Volume per week (m3sub)",
    "ChartHqcSd": "Control measured SD (mm)", "ChartHqcShare": "Control within limit (%)",
    "sgHqcProfile": "Profile vs caliper per {group}", "sgHqcFleet": "Calibration need per {group}",
    "sgHqcDiaClasses": "Diameter classes per {group}", "sgHqcLenClasses": "Length classes per {group}",
    "ChartHqcDiaClass": "Diameter deviation per class", "ChartHqcLenClass": "Length deviation per class",
}


def sheet(name, week=False):
    return SHEET[name].replace("{group}", "week" if week else "machine")


def sheets(names, week=False):
    return [sheet(n, week) for n in names]
HQC = [os.path.join(ROOT, "tests/data/real", n) for n in
       ("HQC_V0201_Rottne_Forester_H70_20170505.hqc", "HQC_V0201_Vimek_ForesterH70.hqc")]
HQC_GRIDS = ["sgHqcMachines", "sgHqcStems", "sgHqcProfile", "sgHqcFleet", "sgHqcDiaClasses", "sgHqcLenClasses"]
HQC_CHARTS = ["ChartHqcSd", "ChartHqcShare", "ChartHqcDiaClass", "ChartHqcLenClass"]
HQC_SERIES_OF = {"ChartHqcSd": {"SeriesHqcSd", "SeriesHqcOneToOne"}, "ChartHqcShare": {"SeriesHqcShare"}}
HQC_SERIES_OF.update({"ChartHqc%sClass" % w: {"SeriesHqc%s%s" % (w, s) for s in ("Mean", "Marked", "Interval", "Limits")}
                      for w in ("Dia", "Len")})


def single(value):
    """The value rounded to single precision."""
    return struct.unpack("f", struct.pack("f", value))[0]


def column_index(ref):
    letters = re.match(r"[A-Z]+", ref).group(0)
    n = 0
    for ch in letters:
        n = n * 26 + ord(ch) - 64
    return n - 1, int(ref[len(letters):]) - 1


class Workbook:
    """Sheets as {(col, row): (value, number format or None)}; numbers as floats."""

    def __init__(self, path):
        with zipfile.ZipFile(path) as z:
            book = ET.fromstring(z.read("xl/workbook.xml"))
            rels = ET.fromstring(z.read("xl/_rels/workbook.xml.rels"))
            targets = {r.get("Id"): r.get("Target") for r in rels}
            strings = []
            if "xl/sharedStrings.xml" in z.namelist():
                for si in ET.fromstring(z.read("xl/sharedStrings.xml")).findall("m:si", NS):
                    strings.append("".join(t.text or "" for t in si.iter("{%s}t" % NS["m"])))
            styles = ET.fromstring(z.read("xl/styles.xml"))
            codes = {int(f.get("numFmtId")): f.get("formatCode") for f in styles.iter("{%s}numFmt" % NS["m"])}
            codes.update({0: None, 1: "0", 2: "0.00"})
            xfs = [int(x.get("numFmtId", 0)) for x in styles.find("m:cellXfs", NS).findall("m:xf", NS)]
            self.names = []
            self.sheets = {}
            self.frozen = {}
            for sheet in book.find("m:sheets", NS):
                name = sheet.get("name")
                self.names.append(name)
                xml = ET.fromstring(z.read("xl/" + targets[sheet.get("{%s}id" % NS["r"])]))
                pane = xml.find(".//m:pane", NS)
                self.frozen[name] = pane is not None and pane.get("state") == "frozen"
                cells = {}
                for c in xml.iter("{%s}c" % NS["m"]):
                    v = c.find("m:v", NS)
                    if v is None:
                        continue
                    fmt = codes.get(xfs[int(c.get("s", 0))])
                    value = strings[int(v.text)] if c.get("t") == "s" else float(v.text)
                    cells[column_index(c.get("r"))] = (value, fmt)
                self.sheets[name] = cells


def catalogue():
    """(flag, caption) of every setting, as the settings catalogue declares them."""
    done = subprocess.run([CLI, "settings"], capture_output=True, text=True, check=True)
    return [(s["option"], s["caption"]) for s in json.loads(done.stdout)["settings"]]


# A value other than the default for every setting, and how the settings sheet records it.
NOT_DEFAULT = {
    "--start-h": ("260", 260.0), "--min-dia": ("110", 110.0), "--max-dbh": ("900", 900.0),
    "--factor": ("1.5", 1.5), "--intercept": ("0.25", 0.25), "--hqc-dia-limit": ("5", 5.0),
    "--hqc-len-low": ("-2", -2.0), "--hqc-len-high": ("3", 3.0), "--profile-fallback": ("first", "First"),
    "--pine": ("Furu", "Furu"), "--spruce": ("Kuusi", "Kuusi"), "--lang": ("en", "English"),
    "--hqc-dia-threshold": ("3", 3.0), "--hqc-len-threshold": ("2", 2.0), "--hqc-min-points": ("8", 8.0),
    "--csv-formula-texts": ("quote", "Quote"),
}


def run(args, **kw):
    return subprocess.run(args, capture_output=True, text=True, timeout=240, **kw)


def calc_with_workbook(files, tmp, extra=()):
    path = os.path.join(tmp, "out.xlsx")
    done = run([CLI, "calc", "--end-date", "2026-01-01", *extra, "--xlsx", path, *files])
    if done.returncode != 0:
        raise AssertionError(done.stderr)
    return json.loads(done.stdout), Workbook(path)


class WorkbookTest(unittest.TestCase):
    def check_grid(self, book, ws, name, week=False):
        """Every cell the grid shows is in its sheet, numbers as the numbers behind the grid's texts, in the
        grid's format: the text is the number rounded to the format's decimals. A stem "Not analyzed"
        leaves its two SD cells (-1 in the grid) empty, so that a spreadsheet's mean is not skewed."""
        grid = ws[name]["rows"]
        cells = book.sheets[sheet(name, week)]
        numbers = 0
        for r, row in enumerate(grid):
            for c, text in enumerate(row):
                if name == "sgData" and r > 0 and c in (5, 6) and row[8] == "Not analyzed":
                    self.assertNotIn((c, r), cells, (name, c, r, text))
                    continue
                if not text:
                    continue
                value, fmt = cells[(c, r)]
                if isinstance(value, float):
                    numbers += 1
                    decimals = len(text.split(".")[1]) if "." in text else 0
                    self.assertAlmostEqual(value, float(text), delta=0.5 * 10 ** -decimals + 1e-9, msg=(name, c, r))
                    self.assertEqual(fmt, "0." + "0" * decimals if decimals else "0", (name, c, r, text))
                else:
                    self.assertEqual(value, text, (name, c, r))
        return numbers

    def test_samples(self):
        with tempfile.TemporaryDirectory() as tmp:
            ws, book = calc_with_workbook(SAMPLES, tmp)
        self.assertEqual(book.names, ["Settings"] + sheets(GRIDS + CHARTS))
        self.assertTrue(all(book.frozen.values()))
        self.assertTrue(all(len(n) <= 31 for n in book.names))
        for grid in ("sgKeyFigure", "sgNoOfStmsPerMachine", "sgAntStam", "sgData", "sgSeason"):
            self.assertGreater(self.check_grid(book, ws, grid), 0, grid)
        # The season's table: a row per harvester and week with stems, as the JSON's numbers.
        cells = [(row["name"], ws["season"]["weeks"][w]["label"], cell)
                 for row in ws["season"]["rows"] for w, cell in enumerate(row["cells"]) if cell]
        self.assertGreater(len(cells), 2)
        self.assertEqual([(r[0], r[1], int(r[2])) for r in ws["sgSeason"]["rows"][1:]],
                         [(name, week, cell["stems"]) for name, week, cell in cells])
        # Chart sheets: per series its title, then x, y and label columns.
        self.assertIn("-1", [row[5] for row in ws["sgData"]["rows"]])  # the case of the empty SD cells
        chart1 = book.sheets[sheet("Chart1")]
        points = ws["series"]["Series1"]["points"]
        self.assertGreater(len(points), 10)
        self.assertEqual(chart1[(0, 1)][0], ws["series"]["Series1"]["title"])
        self.assertEqual([chart1[(i, 2)][0] for i in range(3)], ["x", "y", "label"])
        for i, p in enumerate(points[:50]):
            self.assertEqual(chart1[(0, 3 + i)][0], p["x"])
            # Single-precision values as the shortest decimal of the same float.
            self.assertEqual(single(chart1[(1, 3 + i)][0]), single(p["y"]))
            self.assertLessEqual(len(repr(chart1[(1, 3 + i)][0])), len(repr(p["y"])))
        week = book.sheets[sheet("Chart9")]
        labels = [week.get((2, r), ("",))[0] for r in range(3, 3 + len(ws["series"]["SerieAccWeek"]["points"]))]
        self.assertEqual(labels, [p["label"] for p in ws["series"]["SerieAccWeek"]["points"]])

        settings = {v[0]: book.sheets["Settings"].get((1, r), ("",))[0]
                    for (c, r), v in book.sheets["Settings"].items() if c == 0}
        # Settings are typed: numbers as numbers, in the format they were typed with.
        self.assertEqual(settings["Start height (cm)"], 250.0)
        self.assertEqual(settings["Factor (multiplication)"], 1.4)
        self.assertEqual(settings["Profile when Average is missing"], "None")
        self.assertEqual(settings["Pine species names"], "-")
        self.assertEqual(settings["Group per machine or week"], "Harvester")
        self.assertEqual(settings["Date filter: end"], "2026-01-01")
        self.assertTrue(settings["Program"].startswith("hprTrevald "))
        header = [r for (c, r), v in book.sheets["Settings"].items() if c == 0 and v[0] == "File"][0]
        files = [[book.sheets["Settings"].get((c, r), (None,))[0] for c in range(4)]
                 for r in range(header + 1, header + 4)]
        self.assertEqual([f[0] for f in files], [os.path.basename(p) for p in SAMPLES])
        self.assertTrue(all(isinstance(f[3], float) and f[3] > 0 for f in files))
        self.assertEqual(sum(f[3] for f in files), len(ws["hprData"]["stem"]))

    def test_real_files_by_week(self):
        with tempfile.TemporaryDirectory() as tmp:
            ws, book = calc_with_workbook(REAL, tmp, ["--group", "week", "--no-stems"])
        self.assertEqual(book.names, ["Settings"] + sheets(GRIDS + CHARTS, week=True))
        self.assertGreater(self.check_grid(book, ws, "sgKeyFigure", week=True), 0)
        settings = book.sheets["Settings"]
        names = {v[0] for (c, r), v in settings.items() if c == 0}
        read = {line for line in ws["Memo1"] if line.endswith(".hpr")}
        self.assertEqual(len(read), 2)  # two of the four have no diameters and are not read
        self.assertTrue(read <= names)
        self.assertIn(("Week", None), settings.values())

    def test_control_measurements_only_with_hqc_files(self):
        with tempfile.TemporaryDirectory() as tmp:
            ws, book = calc_with_workbook(SAMPLES[:1] + HQC, tmp, ["--no-stems"])
        self.assertEqual(book.names, ["Settings"] + sheets(GRIDS + HQC_GRIDS + CHARTS + HQC_CHARTS))
        for grid in HQC_GRIDS:
            self.assertGreater(self.check_grid(book, ws, grid), 0, grid)
        share = book.sheets[sheet("ChartHqcShare")]
        self.assertEqual([share.get((2, r), ("",))[0] for r in range(3, 6)],
                         [p["label"] for p in ws["series"]["SeriesHqcShare"]["points"]])
        settings = {v[0]: book.sheets["Settings"].get((1, r), ("",))[0]
                    for (c, r), v in book.sheets["Settings"].items() if c == 0}
        self.assertEqual(settings["Control: diameter within ± (mm)"], 4.0)
        for path in HQC:
            self.assertIn(os.path.basename(path), settings)

    def test_settings_sheet_records_every_setting_used(self):
        """Every setting of the catalogue is on the settings sheet with the value the run used (none at
        its default here), beside the data period, the run's time and the program."""
        flags = dict(catalogue())
        self.assertEqual(set(flags), set(NOT_DEFAULT), "a new setting needs a value here")
        args = [a for flag, (value, _) in NOT_DEFAULT.items() for a in (flag, value)]
        with tempfile.TemporaryDirectory() as tmp:
            ws, book = calc_with_workbook(SAMPLES + HQC, tmp, args)
        settings = {v[0]: book.sheets["Settings"].get((1, r), ("",))[0]
                    for (c, r), v in book.sheets["Settings"].items() if c == 0}
        for flag, caption in flags.items():
            self.assertEqual(settings[caption], NOT_DEFAULT[flag][1], caption)
        self.assertRegex(settings["Calculated at"], r"^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d [+-]\d{4}$")
        # The data period is that of the stems calculated, not the date filter's.
        analysed = sorted(st["harvDate"][:10] for st in ws["hprData"]["stem"]
                          if st["StatusPredDiaDev"] != "Not analyzed")
        every = sorted(st["harvDate"][:10] for st in ws["hprData"]["stem"])
        self.assertTrue(every[0] <= settings["First harvest date"] <= analysed[0], settings["First harvest date"])
        self.assertTrue(analysed[-1] <= settings["Last harvest date"] <= every[-1], settings["Last harvest date"])
        self.assertNotEqual(settings["First harvest date"], settings["Date filter: start"])

    def test_sheets_hold_what_they_say(self):
        with tempfile.TemporaryDirectory() as tmp:
            ws, book = calc_with_workbook(SAMPLES, tmp)
        # The triangles of every analysed stem with an area, not of the browsed stem only.
        triangles = book.sheets[sheet("sgDataTriangle")]
        keys = {v[0] for (c, r), v in triangles.items() if c == 0 and r > 0}
        expected = {float(st["stemKey"]) for st in ws["hprData"]["stem"]
                    if st["StatusPredDiaDev"] != "Not analyzed" and st["FlatTriangleArea"] > 0}
        self.assertGreater(len(expected), 10)
        self.assertEqual(keys, expected)
        # Sheets titled "(%)" give each bar's share of its stack beside its volume.
        shares = book.sheets[sheet("Chart8")]
        self.assertEqual([shares[(3, 2)][0], shares[(7, 2)][0]], ["share (%)", "share (%)"])
        rows = [r for (c, r) in shares if c == 3 and r > 2]
        self.assertTrue(rows)
        for r in rows:
            self.assertAlmostEqual(shares[(3, r)][0] + shares[(7, r)][0], 100, places=6)

    def test_refused_files_and_messages_are_recorded(self):
        with tempfile.TemporaryDirectory() as tmp:
            ws, book = calc_with_workbook(REAL, tmp, ["--no-stems"])
        cells = book.sheets["Settings"]
        header = [r for (c, r), v in cells.items() if c == 0 and v[0] == "File not read"][0]
        refused = {cells[(0, r)][0]: cells[(1, r)][0] for r in range(header + 1, header + 3)}
        warnings = [m["text"] for m in ws["messages"] if m["kind"] == "warning"]
        self.assertEqual(len(refused), 2)
        for name, reason in refused.items():
            self.assertIn("diameter vector", reason)
            self.assertTrue(any(name in w for w in warnings), name)
        texts = {v[0] for v in cells.values()}
        for warning in warnings:
            self.assertIn(warning, texts)

    def test_unwritable_path_is_reported(self):
        path = "/nonexistent-folder/out.xlsx"
        done = run([CLI, "calc", "--no-stems", "--xlsx", path, SAMPLES[0]])
        self.assertEqual(done.returncode, 1)
        self.assertIn(path, done.stderr)
        json.loads(done.stdout)  # the results are printed all the same


def report(files, tmp, extra=(), config=None):
    path = os.path.join(tmp, "report.pdf")
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    if config:
        env["XDG_CONFIG_HOME"] = config
    done = run([GUI, "--report", path, *extra, *files], env=env)
    if done.returncode != 0:
        raise AssertionError(done.stderr)
    with open(path, "rb") as f:
        head = f.read(5)
    pages = int(re.search(r"Pages:\s+(\d+)", run(["pdfinfo", path]).stdout).group(1))
    text = run(["pdftotext", "-layout", path, "-"]).stdout
    return head, pages, text


class ReportTest(unittest.TestCase):
    def check(self, files, expected_pages=None):
        with tempfile.TemporaryDirectory() as tmp:
            ws = json.loads(run([CLI, "calc", "--no-stems", *files]).stdout)
            head, pages, text = report(files, tmp)
        self.assertEqual(head, b"%PDF-")
        charted = [name for name in CHARTS
                   if any(ws["series"][s]["points"] for s in SERIES_OF[name])]
        # A title page, a page per chart with points, the tables.
        self.assertGreaterEqual(pages, 2 + len(charted))
        if expected_pages:
            self.assertEqual(pages, expected_pages)
        flat = " ".join(unicodedata.normalize("NFKC", text).split())
        headings = [PAGE[name] + " — " + " ".join(ws["charts"][name]["title"].split()) for name in charted]
        self.assertEqual(len(set(headings)), len(headings))  # every chart page has its own title
        for heading in headings:
            self.assertIn(heading, flat)
        # Axes name their units.
        for axis in ("DBH, mm", "DBH-klass, cm", "Predicted stdev diameter, mm", "Volume, m³sub",
                     "Share of the volume, %"):
            self.assertIn(unicodedata.normalize("NFKC", axis), flat)
        # A summary page per harvester: its stems, key figure and trend line as the JSON has them.
        totals = {row[0]: row[28] for row in ws["sgNoOfStmsPerMachine"]["rows"][1:] if row[0] != "-"}
        keys = {row[0]: row[1] for row in ws["sgKeyFigure"]["rows"][1:] if row[0] != "-"}
        self.assertTrue(totals)
        for name, stems in totals.items():
            self.assertIn("Summary: Harvester " + name, flat)
            self.assertRegex(flat, r"Stems analysed %s\b" % stems)
            self.assertIn(keys[name], flat)
        self.assertIn("Share of acceptable volume (%)", flat)
        # Empty group slots are left out of the tables.
        self.assertNotIn(" - - ", flat)
        for label in ("hprTrevald report", "Files opened", "Key figures", "Trend lines", "Page %d" % pages):
            self.assertIn(label, flat)
        read = [line for line in ws["Memo1"] if line.endswith(".hpr")]
        self.assertTrue(read)
        for name in read:
            self.assertIn(name, flat)
        return text

    def test_samples(self):
        # The title page's settings and the samples' messages while opening run onto a second page.
        text = self.check(SAMPLES, expected_pages=16)
        # Weeks carry their year.
        self.assertIn("2024 V. 10", text)
        # The season's page, with its legend: the colours' ends and the empty cell.
        flat = " ".join(unicodedata.normalize("NFKC", text).split())
        self.assertIn("Säsong — acceptable volume per harvester and week", flat)
        self.assertIn("100 good", flat)
        self.assertIn("no stems", flat)

    def test_real_files(self):
        text = self.check(REAL)
        self.assertNotIn("Control measurements", text)

    def test_control_measurements(self):
        with tempfile.TemporaryDirectory() as tmp:
            ws = json.loads(run([CLI, "calc", "--no-stems", *SAMPLES[:1], *HQC]).stdout)
            _, _, text = report(SAMPLES[:1] + HQC, tmp)
        flat = " ".join(unicodedata.normalize("NFKC", text).split())
        self.assertIn("Control measurements", flat)
        for name in HQC_CHARTS:
            # The class charts print on each machine's calibration page, their titles without the group.
            self.assertIn(ws["charts"][name]["title"].split(": ")[0], flat)
        self.assertIn("Vimek viek / T5330LS", flat)
        self.assertIn("HQC_V0201_Vimek_ForesterH70.hqc", flat)
        self.assertIn("Control measurements: diameter points within ±4 mm (%)", flat)
        # The fleet, then a calibration page per machine with its marked classes.
        self.assertIn("Calibration: the heads most in need first", flat)
        for group in ws["controlMeasurements"]["groups"]:
            self.assertIn("Calibration: Harvester " + group["name"], flat)
        vimek = next(g for g in ws["controlMeasurements"]["groups"] if "Vimek" in g["name"])
        self.assertEqual([(c["label"], c["correction"]) for c in vimek["diameterClasses"] if c["marked"]],
                         [("8-", 5), ("10-", 4)])
        self.assertIn("Diameter classes marked for a correction", flat)
        self.assertIn("Vimek viek / T5330LS 10- 23 -4.04", flat)  # a class label is no week label

    def test_unwritable_path_is_reported(self):
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
        done = run([GUI, "--report", "/nonexistent-folder/r.pdf", SAMPLES[0]], env=env)
        self.assertEqual(done.returncode, 1)
        self.assertIn("/nonexistent-folder/r.pdf", done.stderr)

    def test_no_report_for_nothing(self):
        """No input, a missing input or a file of no kind: a message, exit 1 and no PDF."""
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "r.pdf")
            notes = os.path.join(tmp, "notes.txt")
            with open(notes, "w") as f:
                f.write("nothing to see")
            for inputs in ([], [os.path.join(tmp, "missing.hpr")], [notes]):
                done = run([GUI, "--report", path, *inputs], env=env)
                self.assertEqual(done.returncode, 1, inputs)
                self.assertTrue(done.stderr.strip(), inputs)
                self.assertFalse(os.path.exists(path), inputs)

    def test_settings_come_from_the_command_never_the_store(self):
        """The report's settings are the options given and the defaults, whatever is stored; the
        run writes nothing to the user's settings ("Open recent" included)."""
        with tempfile.TemporaryDirectory() as tmp:
            config = os.path.join(tmp, "config")
            os.makedirs(os.path.join(config, "Kelvra"))
            stored = os.path.join(config, "Kelvra", "Lumvik.conf")
            kept = ("[Settings]\nUpperLimitFactor=2.25\nStartH=300\nSpeciesPine=Furu\nLanguage=English\n"
                    "[Window]\nRecentFiles=/somewhere/else.hpr\n")
            with open(stored, "w") as f:
                f.write(kept)
            cases = (
                ((), {"Factor (multiplication)": "1.40", "Start height (cm)": "250", "Language": "Default"}),
                (("--factor", "1.5", "--start-h", "260", "--pine", "Tall", "--pine", "Furu"),
                 {"Factor (multiplication)": "1.5", "Start height (cm)": "260", "Pine species names": "Tall; Furu"}),
            )
            for extra, shown in cases:
                _, _, text = report(SAMPLES[:1], tmp, extra, config)
                flat = " ".join(unicodedata.normalize("NFKC", text).split())
                for caption, value in shown.items():
                    self.assertIn("%s %s " % (caption, value), flat, extra)
            with open(stored) as f:
                self.assertEqual(f.read(), kept)
            # Without stored settings the run makes no settings folder at all.
            empty = os.path.join(tmp, "empty")
            os.makedirs(empty)
            report(SAMPLES[:1], tmp, (), empty)
            self.assertEqual(os.listdir(empty), [])

    def test_settings_options_refused(self):
        """A value a choice does not take, and a report's option in a window run: exit 2, no window."""
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "r.pdf")
            for args, said in ((["--report", path, "--profile-fallback", "last", SAMPLES[0]],
                                "--profile-fallback takes none or first, not 'last'"),
                               (["--factor", "1.5", SAMPLES[0]], "--factor is an option of --report")):
                done = run([GUI, *args], env=env)
                self.assertEqual(done.returncode, 2, args)
                self.assertIn(said, done.stderr)
                self.assertFalse(os.path.exists(path))

    def test_help_and_version_need_no_display(self):
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "QT_QPA_PLATFORM", "WAYLAND_DISPLAY")}
        for option, text in (("--version", "hprTrevald"), ("--help", "--report")):
            done = run([GUI, option], env=env)
            self.assertEqual(done.returncode, 0, (option, done.stderr))
            self.assertIn(text, done.stdout, option)


def csv_name(sheet_name):
    return re.sub(r"[^a-z0-9]+", "-", sheet_name.lower()).strip("-") + ".csv"


class CsvTest(unittest.TestCase):
    def test_round_trip_against_the_json(self):
        with tempfile.TemporaryDirectory() as tmp:
            folder = os.path.join(tmp, "new", "csv")
            done = run([CLI, "calc", "--end-date", "2026-01-01", "--csv", folder, *SAMPLES, *HQC])
            self.assertEqual(done.returncode, 0, done.stderr)
            ws = json.loads(done.stdout)
            tables = {}
            for name in os.listdir(folder):
                with open(os.path.join(folder, name), "rb") as f:
                    raw = f.read()
                self.assertTrue(raw.endswith(b"\r\n") and b"\n" not in raw.replace(b"\r\n", b""), name)
                tables[name] = list(csv.reader(io.StringIO(raw.decode("utf-8"), newline="")))
        outputs = GRIDS + HQC_GRIDS + CHARTS + HQC_CHARTS
        self.assertEqual(sorted(tables), sorted(["settings.csv"] + [csv_name(sheet(n)) for n in outputs]))
        for name in GRIDS + HQC_GRIDS:
            if name == "sgDataTriangle":
                continue
            expected = [row[:] for row in ws[name]["rows"]]
            for row in expected[1:]:
                if name == "sgData" and row[8] == "Not analyzed":
                    row[5] = row[6] = ""
            # The grid's columns up to the last used one; numbers at the precision the workbook holds,
            # which the grid's text rounds.
            used = max(c + 1 for row in expected for c, text in enumerate(row) if text)
            got = tables[csv_name(sheet(name))]
            self.assertEqual(len(got), len(expected), name)
            for r, (mine, theirs) in enumerate(zip(got, expected)):
                self.assertEqual(len(mine), used + (3 if name == "sgData" else 0), (name, r))
                for c, (text, shown) in enumerate(zip(mine, theirs[:used])):
                    if text == shown:
                        continue
                    decimals = len(shown.split(".")[1]) if "." in shown else 0
                    self.assertAlmostEqual(float(text), float(shown), delta=0.5 * 10 ** -decimals + 1e-9,
                                           msg=(name, r, c, text, shown))
        # The raw data says whose stem each row is.
        raw = tables[csv_name(sheet("sgData"))]
        self.assertEqual(raw[0][-3:], ["harvester", "file", "week"])
        stems = ws["hprData"]["stem"]
        self.assertEqual([row[-3] for row in raw[1:]], [st["machKey"] for st in stems])
        self.assertEqual({row[-2] for row in raw[1:]}, {os.path.basename(p) for p in SAMPLES})
        self.assertEqual({row[-1] for row in raw[1:]}, {"2024 V. 10", "2024 V. 11"})
        self.assertTrue(any(len(row[1].split(".")[-1]) > 2 for row in tables[csv_name(sheet("sgKeyFigure"))][1:]
                            if row[1]))
        series_of = dict(SERIES_OF, **HQC_SERIES_OF)
        for chart in CHARTS + HQC_CHARTS:
            rows = tables[csv_name(sheet(chart))]
            if chart in BAR_CHARTS:
                # A bar names its class (a DBH class from its lower to its upper bound, a week with its year).
                self.assertEqual(rows[0][:3], ["series", "class", "y"], chart)
                expected = sorted((s["legendTitle"] or s["title"] or n, single(p["y"]))
                                  for n in series_of[chart] for s in [ws["series"][n]] for p in s["points"])
                got = sorted((row[0], single(float(row[2]))) for row in rows[1:])
                self.assertEqual(got, expected, chart)
                continue
            self.assertEqual(rows[0], ["series", "x", "y", "label"])
            expected = sorted((s["legendTitle"] or s["title"] or n, single(p["x"]), single(p["y"]), p["label"])
                              for n in series_of[chart] for s in [ws["series"][n]] for p in s["points"])
            got = sorted((title, single(float(x)), single(float(y)), label) for title, x, y, label in rows[1:])
            self.assertEqual(got, expected, chart)
        classes = {row[1] for row in tables[csv_name(sheet("Chart8"))][1:]}
        self.assertIn("20-24", classes)
        self.assertIn("Medel", classes)
        self.assertEqual({row[1] for row in tables[csv_name(sheet("Chart9"))][1:]}, {"2024 V. 10", "2024 V. 11", "Medel"})
        self.assertEqual(tables[csv_name(sheet("Chart8"))][0], ["series", "class", "y", "share (%)"])
        settings = dict((row[0], row[1]) for row in tables["settings.csv"][1:] if row[0] != "File read")
        self.assertEqual(settings["Date filter: end"], "2026-01-01")
        files = [row[1] for row in tables["settings.csv"] if row[0] == "File read"]
        self.assertEqual(len(files), len(SAMPLES) + len(HQC))

    def test_english_files_and_the_same_json(self):
        with tempfile.TemporaryDirectory() as tmp:
            own = run([CLI, "calc", "--end-date", "2026-01-01", *SAMPLES])
            done = run([CLI, "calc", "--end-date", "2026-01-01", "--lang", "en", "--csv", tmp, *SAMPLES])
            self.assertEqual(done.returncode, 0, done.stderr)
            self.assertEqual(done.stdout, own.stdout)
            with open(os.path.join(tmp, csv_name(sheet("sgAntStam"))), encoding="utf-8", newline="") as f:
                stems = list(csv.reader(f))
            with open(os.path.join(tmp, csv_name(sheet("Chart8"))), encoding="utf-8", newline="") as f:
                labels = {row[1] for row in csv.reader(f)}
        self.assertEqual(stems[0][1], "Stems")
        self.assertEqual([row[0] for row in stems[1:]], ["Pine", "Spruce", "Other"])
        self.assertIn("Mean", labels)
        self.assertNotIn("Medel", labels)

    def test_formula_like_texts_are_quoted_only_when_asked(self):
        with open(SAMPLES[0], encoding="utf-8-sig") as f:
            text = f.read()
        text = text.replace("<SpeciesGroupName>Tall<", "<SpeciesGroupName>=HYPERLINK(1)<")
        text = text.replace(">FI1_Pine<", ">@FI1_Pine<").replace(">T1270-7094<", ">-T1270<")
        tables = {}
        with tempfile.TemporaryDirectory() as tmp:
            sample = os.path.join(tmp, "formula.hpr")
            with open(sample, "w", encoding="utf-8") as f:
                f.write(text)
            for how, extra in (("as is", []), ("quote", ["--csv-formula-texts", "quote"])):
                folder = os.path.join(tmp, how)
                done = run([CLI, "calc", "--no-stems", "--end-date", "2026-01-01", *extra, "--csv", folder, sample])
                self.assertEqual(done.returncode, 0, done.stderr)
                for name in os.listdir(folder):
                    if name != "settings.csv":  # the time of the calculation differs
                        with open(os.path.join(folder, name), encoding="utf-8", newline="") as f:
                            tables[how, name] = list(csv.reader(f))

        def number(cell):
            try:
                float(cell)
                return True
            except ValueError:
                return False

        def formula_like(cell):
            return len(cell) > 1 and cell[0] in "=+-@" and not number(cell)

        plain = [cell for (how, _), rows in tables.items() if how == "as is" for row in rows for cell in row]
        self.assertTrue({"=HYPERLINK(1)", "@FI1_Pine", "-T1270"} & set(plain))
        self.assertTrue(any(cell.startswith("-") and number(cell) for cell in plain))
        for (how, name), rows in tables.items():
            if how == "quote":
                expected = [["'" + c if formula_like(c) else c for c in row] for row in tables["as is", name]]
                self.assertEqual(rows, expected, name)

    def test_unwritable_folder_is_reported(self):
        done = run([CLI, "calc", "--no-stems", "--csv", "/proc/no-such-folder", SAMPLES[0]])
        self.assertEqual(done.returncode, 1)
        self.assertIn("/proc/no-such-folder", done.stderr)
        json.loads(done.stdout)


BAR_CHARTS = {"Chart2", "Chart3", "Chart5", "Chart6", "Chart7", "Chart8", "Chart9", "Chart10", "ChartHqcShare"}


def group_series(fmt):
    return {fmt % k for k in range(1, 7)}


PAGE = {
    "Chart1": "Scatter diagram", "Chart2": "Diagram per species", "Chart3": "Diagram per machine",
    "Chart4": "Trend line per machine", "Chart5": "Diagram deviation per species",
    "Chart6": "Diagram deviation per machine", "Chart7": "Acceptable diameter measuring per DBH-class",
    "Chart8": "Acceptable diameter measuring per DBH-class", "Chart9": "Acceptable diameter measuring per week",
    "Chart10": "Acceptable diameter measuring per week",
}

SERIES_OF = {
    "Chart1": {"Series1", "Series2", "Series3", "Series7", "Series8"},
    "Chart2": {"Series1Tall", "Series2Gran", "Series3Ovr"},
    "Chart3": group_series("SeriesMachine%d"),
    "Chart4": group_series("serRegr%d"),
    "Chart5": {"Series1TallDev", "Series2GranDev", "Series3OvrDev"},
    "Chart6": group_series("SeriesMachine%dDev"),
    "Chart7": {"SerieVolDBH"},
    "Chart8": {"SerieAccDBH", "SerieNotAccDBH"},
    "Chart9": {"SerieAccWeek", "SerieNotAccWeek"},
    "Chart10": {"SerieVolWeek"},
}

if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]] + sys.argv[4:])
