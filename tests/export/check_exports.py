#!/usr/bin/env python3
"""Reads the exported workbook and report back: check_exports.py CLI GUI SOURCE_DIR."""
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
GRIDS = ["sgData", "sgAntStam", "sgMeanStemVol", "sgNoOfStmsPerMachine", "sgKeyFigure", "sgDataTriangle"]
CHARTS = ["Chart%d" % i for i in range(1, 11)]
HQC = [os.path.join(ROOT, "tests/data/real", n) for n in
       ("HQC_V0201_Rottne_Forester_H70_20170505.hqc", "HQC_V0201_Vimek_ForesterH70.hqc")]
HQC_GRIDS = ["sgHqcMachines", "sgHqcStems"]
HQC_CHARTS = ["ChartHqcSd", "ChartHqcShare"]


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


def run(args, **kw):
    return subprocess.run(args, capture_output=True, text=True, timeout=240, **kw)


def calc_with_workbook(files, tmp, extra=()):
    path = os.path.join(tmp, "out.xlsx")
    done = run([CLI, "calc", "--end-date", "2026-01-01", *extra, "--xlsx", path, *files])
    if done.returncode != 0:
        raise AssertionError(done.stderr)
    return json.loads(done.stdout), Workbook(path)


class WorkbookTest(unittest.TestCase):
    def check_grid(self, book, ws, name):
        """Every cell the grid shows is in its sheet, numbers as the numbers behind the grid's texts, in the
        grid's format: the text is the number rounded to the format's decimals."""
        grid = ws[name]["rows"]
        cells = book.sheets[name]
        numbers = 0
        for r, row in enumerate(grid):
            for c, text in enumerate(row):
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
        self.assertEqual(book.names, ["Settings"] + GRIDS + CHARTS)
        self.assertTrue(all(book.frozen.values()))
        for grid in ("sgKeyFigure", "sgNoOfStmsPerMachine", "sgAntStam", "sgData"):
            self.assertGreater(self.check_grid(book, ws, grid), 0, grid)
        # Chart sheets: per series its title, then x, y and label columns.
        chart1 = book.sheets["Chart1"]
        points = ws["series"]["Series1"]["points"]
        self.assertGreater(len(points), 10)
        self.assertEqual(chart1[(0, 1)][0], ws["series"]["Series1"]["title"])
        self.assertEqual([chart1[(i, 2)][0] for i in range(3)], ["x", "y", "label"])
        for i, p in enumerate(points[:50]):
            self.assertEqual(chart1[(0, 3 + i)][0], p["x"])
            # Single-precision values as the shortest decimal of the same float.
            self.assertEqual(single(chart1[(1, 3 + i)][0]), single(p["y"]))
            self.assertLessEqual(len(repr(chart1[(1, 3 + i)][0])), len(repr(p["y"])))
        week = book.sheets["Chart9"]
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
        self.assertEqual(settings["End date"], "2026-01-01")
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
        self.assertEqual(book.names, ["Settings"] + GRIDS + CHARTS)
        self.assertGreater(self.check_grid(book, ws, "sgKeyFigure"), 0)
        settings = book.sheets["Settings"]
        names = {v[0] for (c, r), v in settings.items() if c == 0}
        read = {line for line in ws["Memo1"] if line.endswith(".hpr")}
        self.assertEqual(len(read), 2)  # two of the four have no diameters and are not read
        self.assertTrue(read <= names)
        self.assertIn(("Week", None), settings.values())

    def test_control_measurements_only_with_hqc_files(self):
        with tempfile.TemporaryDirectory() as tmp:
            ws, book = calc_with_workbook(SAMPLES[:1] + HQC, tmp, ["--no-stems"])
        self.assertEqual(book.names, ["Settings"] + GRIDS + HQC_GRIDS + CHARTS + HQC_CHARTS)
        for grid in HQC_GRIDS:
            self.assertGreater(self.check_grid(book, ws, grid), 0, grid)
        share = book.sheets["ChartHqcShare"]
        self.assertEqual([share.get((2, r), ("",))[0] for r in range(3, 6)],
                         [p["label"] for p in ws["series"]["SeriesHqcShare"]["points"]])
        settings = {v[0]: book.sheets["Settings"].get((1, r), ("",))[0]
                    for (c, r), v in book.sheets["Settings"].items() if c == 0}
        self.assertEqual(settings["Control: diameter within ± (mm)"], 4.0)
        for path in HQC:
            self.assertIn(os.path.basename(path), settings)

    def test_unwritable_path_is_reported(self):
        path = "/nonexistent-folder/out.xlsx"
        done = run([CLI, "calc", "--no-stems", "--xlsx", path, SAMPLES[0]])
        self.assertEqual(done.returncode, 1)
        self.assertIn(path, done.stderr)
        json.loads(done.stdout)  # the results are printed all the same


def report(files, tmp, extra=()):
    path = os.path.join(tmp, "report.pdf")
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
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
        for name in charted:
            self.assertIn(" ".join(ws["charts"][name]["title"].split()), flat, name)
        for label in ("hprTrevald report", "Files opened", "Key figures", "Trend lines", "Page %d" % pages):
            self.assertIn(label, flat)
        read = [line for line in ws["Memo1"] if line.endswith(".hpr")]
        self.assertTrue(read)
        for name in read:
            self.assertIn(name, flat)
        return text

    def test_samples(self):
        self.check(SAMPLES, expected_pages=12)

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
            self.assertIn(ws["charts"][name]["title"], flat)
        self.assertIn("Vimek viek / T5330LS", flat)
        self.assertIn("HQC_V0201_Vimek_ForesterH70.hqc", flat)

    def test_unwritable_path_is_reported(self):
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
        done = run([GUI, "--report", "/nonexistent-folder/r.pdf", SAMPLES[0]], env=env)
        self.assertEqual(done.returncode, 1)
        self.assertIn("/nonexistent-folder/r.pdf", done.stderr)


def group_series(fmt):
    return {fmt % k for k in range(1, 7)}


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
