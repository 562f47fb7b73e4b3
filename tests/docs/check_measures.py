#!/usr/bin/env python3
"""The worked example of docs/measures.md against the command-line tool: check_measures.py CLI SOURCE_DIR."""
import json
import os
import re
import subprocess
import sys
import unittest

CLI, ROOT = sys.argv[1:3]


def example():
    """The example's lines as {name: text}."""
    with open(os.path.join(ROOT, "docs", "measures.md"), encoding="utf-8") as f:
        block = re.search(r"```worked-example\n(.*?)```", f.read(), re.S).group(1)
    return dict(line.split(": ", 1) for line in block.strip().splitlines())


def cli(*args):
    done = subprocess.run([CLI, *args], capture_output=True, text=True, timeout=120, cwd=ROOT)
    if done.returncode != 0:
        raise AssertionError(done.stderr)
    return json.loads(done.stdout)


def row_of(grid, key):
    header = grid["rows"][0]
    rows = [r for r in grid["rows"][1:] if r[0] == key]
    if len(rows) != 1:
        raise AssertionError("%s rows with key %s" % (len(rows), key))
    return dict(zip(header, rows[0]))


class WorkedExample(unittest.TestCase):
    def test_numbers_are_the_programs(self):
        ex = example()
        calc = cli("calc", "--no-stems", ex["file"])
        browse = cli("open", "--no-stems", "--browse", ex["browse"], ex["file"])
        grids = {"sgData": row_of(calc["sgData"], ex["stem"]),
                 "sgDataTriangle": row_of(browse["sgDataTriangle"], ex["stem"])}
        checked = 0
        for name, text in ex.items():
            grid, _, column = name.partition(".")
            if grid in grids:
                self.assertEqual(grids[grid][column], text, name)
                checked += 1
        self.assertGreaterEqual(checked, 15)

    def test_hand_arithmetic(self):
        """The reference level and limit follow from the DBH and the default settings, and the
        predicted SD from them and the triangle area per cm, as the page works them."""
        ex = example()
        dbh = float(ex["sgData.dbh"])
        reference = 0.0097 * dbh - 0.0806
        self.assertAlmostEqual(float(ex["reference"]), reference, places=4)
        self.assertAlmostEqual(float(ex["limit"]), 1.4 * reference + 0.3, places=5)
        per_cm = float(ex["sgData.FlatTriangleArea"]) / float(ex["sgData.FlatTriangleAreaSumLength"])
        self.assertAlmostEqual(float(ex["sgData.TriangleAreaPerCm"]), per_cm, places=5)
        self.assertAlmostEqual(float(ex["sgData.PredDiamStdDevAud"]), reference + 0.1087 * per_cm, places=4)
        self.assertLessEqual(float(ex["sgData.PredDiamStdDevAud"]), float(ex["limit"]))
        self.assertEqual(ex["sgData.Status"], "Acceptable stddev")


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:])
