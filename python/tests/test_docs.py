"""The documents against the program: docs/json.md against the JSON the CLI writes, and every example of
the README and docs/ (```python, ```sh and ```r blocks) run as written."""

import glob
import json
import os
import re
import shutil
import subprocess

import pytest

SOURCE = os.environ.get("HPR_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))
CLI = os.path.abspath(os.environ.get("HPR_CLI", os.path.join(SOURCE, "build", "src", "cli", "hprtrevald-cli")))
BUILD = os.path.dirname(os.path.dirname(os.path.dirname(CLI)))
SAMPLES = sorted(glob.glob(os.path.join(SOURCE, "samples", "*.hpr")))
REAL = sorted(glob.glob(os.path.join(SOURCE, "tests", "data", "real", "*.hpr")))
HQC = sorted(glob.glob(os.path.join(SOURCE, "tests", "data", "real", "*.hqc")))
DOCUMENTS = [os.path.join(SOURCE, "README.md")] + sorted(glob.glob(os.path.join(SOURCE, "docs", "*.md")))

# Objects whose keys are data (names of outputs, keys of definitions), not fields.
MAPS = ("series", "charts", "spGrNames", "spGrIndexDict", "prodIndexDict", "opIndexDict", "objIndexDict",
        "stemKeyIndexDict")


def cli(*args):
    out = subprocess.run([CLI, *args], capture_output=True, text=True, timeout=300)
    assert out.returncode in (0, 1), out.stderr
    return json.loads(out.stdout)


def fields(value, found, names, parent=None):
    """Every object key under `value` in `found`; the keys of data maps in `names`."""
    if isinstance(value, dict):
        for key, item in value.items():
            if parent in MAPS:
                names.add(key)
                fields(item, found, names)
            else:
                found.add(key)
                fields(item, found, names, key)
    elif isinstance(value, list):
        for item in value:
            fields(item, found, names, parent)


@pytest.fixture(scope="module")
def written(tmp_path_factory):
    tmp = tmp_path_factory.mktemp("json")
    password = tmp / "password"
    password.write_text("secret\n")
    runs = [
        ["read", "--include-felled", *SAMPLES, *REAL],
        ["read", "--no-stems", *SAMPLES],
        ["open", "--browse", "3", *SAMPLES, *HQC],
        ["calc", "--end-date", "2026-01-01", *SAMPLES],
        ["calc", "--group", "week", "--profile-fallback", "first", "--end-date", "2026-01-01", *REAL],
        ["calc", "--no-stems", "--end-date", "2026-01-01", *SAMPLES, *HQC],
        ["hqc", *HQC],
        ["hqc", "--no-stems", *HQC],
        ["settings"],
        ["download", "--server", "127.0.0.1:1", "--user", "me", "--password-file", str(password),
         "--dest", str(tmp / "d"), "--machine", "1", "--start-date", "2024-01-01", "--end-date", "2024-01-02"],
    ]
    found, names = set(), set()
    for args in runs:
        fields(cli(*args), found, names)
    return found, names


def document():
    with open(os.path.join(SOURCE, "docs", "json.md"), encoding="utf-8") as f:
        return f.read()


def identifiers(text):
    return {t for quoted in re.findall(r"`([^`]+)`", text) for t in re.findall(r"[A-Za-z_][A-Za-z0-9_]*", quoted)}


def test_every_field_written_is_documented(written):
    found, _ = written
    assert found - identifiers(document()) == set()


def test_every_field_documented_is_written(written):
    """The first column of each field table names fields (or outputs) the CLI writes."""
    found, names = written
    named = set()
    for table in re.findall(r"^\| (?:field|series) \|.*?\n\|[-| ]+\|\n((?:\|.*\n)+)", document(), re.M):
        for row in table.splitlines():
            named |= identifiers(row.split("|")[1])
    assert len(named) > 100
    assert named - found - names == set()


def test_units_agree_across_the_documents():
    """Triangle areas are mm² (their sum per cm mm²/cm) wherever a document gives their unit."""
    for path in DOCUMENTS:
        with open(path, encoding="utf-8") as f:
            text = f.read()
        assert "mm·cm" not in text, path
        assert "CLI.md" not in text, path


def examples():
    """(document, index, language, code) of every runnable example, in document order."""
    out = []
    for path in DOCUMENTS:
        with open(path, encoding="utf-8") as f:
            text = f.read()
        for i, m in enumerate(re.finditer(r"^```(python|sh|r)\n(.*?)^```", text, re.S | re.M)):
            out.append((os.path.relpath(path, SOURCE), i, m.group(1), m.group(2)))
    return out


@pytest.fixture(scope="module")
def workdir(tmp_path_factory):
    """A folder laid out as the repository with a build: samples, tests, build, and a season's files."""
    work = tmp_path_factory.mktemp("examples")
    for name in ("samples", "tests"):
        os.symlink(os.path.join(os.path.abspath(SOURCE), name), work / name)
    os.symlink(BUILD, work / "build")
    os.mkdir(work / "season-2024")
    for path in SAMPLES:
        shutil.copy(path, work / "season-2024")
    return work


def test_examples_run_as_written(workdir):
    """Each document's examples run one after another in one folder (a later one may read what an earlier
    one wrote); Python ones as scripts, so that a season's cluster needs the script's guard."""
    assert any(lang == "r" for _, _, lang, _ in examples())
    env = dict(os.environ, PATH=os.path.dirname(CLI) + os.pathsep + os.environ.get("PATH", ""))
    env["PYTHONPATH"] = os.pathsep.join(os.path.abspath(p) for p in env.get("PYTHONPATH", "").split(os.pathsep) if p)
    for document, index, language, code in examples():
        name = f"{document.replace('/', '_')}-{index}"
        assert language != "r" or shutil.which("Rscript"), "Rscript is not installed (scripts/deps installs r-base-core)"
        script = workdir / (name + {"python": ".py", "sh": ".sh", "r": ".R"}[language])
        script.write_text(code, encoding="utf-8")
        command = {"python": ["/usr/bin/python3", str(script)], "sh": ["bash", "-e", str(script)],
                   "r": ["Rscript", str(script)]}[language]
        out = subprocess.run(command, cwd=workdir, env=env, capture_output=True, text=True, timeout=600)
        assert out.returncode == 0, (document, index, code, out.stdout[-2000:], out.stderr[-4000:])
