#!/usr/bin/env python3
"""The worked examples and the flat-section rule of docs/measures.md against the command-line tool:
check_measures.py CLI SOURCE_DIR."""
import json
import os
import re
import subprocess
import sys
import unittest

CLI, ROOT = sys.argv[1:3]
SAMPLES = sorted(os.path.join("samples", f) for f in os.listdir(os.path.join(ROOT, "samples")) if f.endswith(".hpr"))


def examples():
    """Each worked example's lines as {name: text}."""
    with open(os.path.join(ROOT, "docs", "measures.md"), encoding="utf-8") as f:
        blocks = re.findall(r"```worked-example\n(.*?)```", f.read(), re.S)
    return [dict(line.split(": ", 1) for line in block.strip().splitlines()) for block in blocks]


def cli(*args):
    done = subprocess.run([CLI, *args], capture_output=True, text=True, timeout=120, cwd=ROOT)
    if done.returncode != 0:
        raise AssertionError(done.stderr)
    return json.loads(done.stdout)


def row_of(grid, key, first=None):
    """The row of the stem `key`; of its triangle rows the one whose FlatStart is `first`."""
    header = grid["rows"][0]
    rows = [dict(zip(header, r)) for r in grid["rows"][1:] if r[0] == key]
    if first is not None:
        rows = [r for r in rows if r["FlatStart"] == first]
    if len(rows) != 1:
        raise AssertionError("%s rows with key %s" % (len(rows), key))
    return rows[0]


def walk(diameters, positions):
    """The flat sections as (start, end) positions, by the walk the page describes in words."""
    n = min(len(diameters), len(positions))
    start, found, sections = 0, False, []
    for later in range(1, n):
        if diameters[later] == diameters[start]:
            found = True
        smaller = diameters[later] < diameters[start]
        if found and smaller:  # 2
            sections.append((positions[start], positions[later - 1]))
            found, start = False, later
        elif found and later == n - 1:  # the last point
            sections.append((positions[start], positions[later]))
            found, start = False, later
        elif smaller:  # 3: one point on
            start += 1
            found = False
        # 4: a rise, or a flat run going on: nothing changes
    return sections


class WorkedExample(unittest.TestCase):
    def test_numbers_are_the_programs(self):
        for ex in examples():
            with self.subTest(stem=ex["stem"]):
                calc = cli("calc", "--no-stems", ex["file"])
                browse = cli("open", "--no-stems", "--browse", ex["browse"], ex["file"])
                grids = {"sgData": row_of(calc["sgData"], ex["stem"]),
                         "sgDataTriangle": row_of(browse["sgDataTriangle"], ex["stem"], ex.get("triangle"))}
                checked = 0
                for name, text in ex.items():
                    grid, _, column = name.partition(".")
                    if grid in grids:
                        self.assertEqual(grids[grid][column], text, name)
                        checked += 1
                self.assertGreaterEqual(checked, 15)

    def test_sections_listed_are_the_programs(self):
        listed = 0
        for ex in examples():
            for name, text in ex.items():
                m = re.fullmatch(r"sections (\d+)-(\d+)", name)
                if not m:
                    continue
                low, high = int(m.group(1)), int(m.group(2))
                stems = cli("open", ex["file"])["hprData"]["stem"]
                stem = next(s for s in stems if str(s["stemKey"]) == ex["stem"])
                found = ["%d-%d" % (f["FlatStart"], f["FlatEnd"]) for f in stem["FlatSections"]
                         if low <= f["FlatStart"] <= high]
                self.assertEqual(" ".join(found), text, ex["stem"])
                listed += 1
        self.assertGreaterEqual(listed, 1)

    def test_hand_arithmetic(self):
        """The reference level and limit follow from the DBH and the default settings, and the
        predicted SD from them and the triangle area per cm, as the page works them."""
        for ex in examples():
            with self.subTest(stem=ex["stem"]):
                dbh = float(ex["sgData.dbh"])
                reference = 0.0097 * dbh - 0.0806
                self.assertAlmostEqual(float(ex["reference"]), reference, places=4)
                self.assertAlmostEqual(float(ex["limit"]), 1.4 * reference + 0.3, places=5)
                per_cm = float(ex["sgData.FlatTriangleArea"]) / float(ex["sgData.FlatTriangleAreaSumLength"])
                self.assertAlmostEqual(float(ex["sgData.TriangleAreaPerCm"]), per_cm, places=5)
                self.assertAlmostEqual(float(ex["sgData.PredDiamStdDevAud"]), reference + 0.1087 * per_cm,
                                       places=4)
                self.assertLessEqual(float(ex["sgData.PredDiamStdDevAud"]), float(ex["limit"]))
                self.assertEqual(ex["sgData.Status"], "Acceptable stddev")


class FlatSectionRule(unittest.TestCase):
    def test_the_rule_in_words_is_the_programs(self):
        """The walk as the page words it finds the program's sections on every stem of the samples,
        rises included, and the log counts the stems with a rising reading."""
        rising_seen = 0
        for path in SAMPLES:
            opened = cli("open", path)
            rising = 0
            for stem in opened["hprData"]["stem"]:
                dia, pos = stem["stemDiam"], stem["stemDiamPos"]
                program = [(f["FlatStart"], f["FlatEnd"]) for f in stem["FlatSections"]]
                self.assertEqual(walk(dia, pos), program, "%s stem %s" % (path, stem["stemKey"]))
                searched = dia[:len(pos)]
                rising += any(b > a for a, b in zip(searched, searched[1:]))
            counted = [line for line in opened["Memo1"] if line.startswith("Stems with a rising diameter reading")]
            self.assertEqual(counted, ["Stems with a rising diameter reading: %d" % rising] if rising else [], path)
            rising_seen += rising
        self.assertGreater(rising_seen, 0)  # the samples show the case the page explains


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:])
