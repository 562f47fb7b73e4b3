"""Benchmarks side by side in one run, printed as one table.

    run.py --build DIR [--large] [--repeat N] [--regen] [--no-many] [--no-etree] [--no-fleet] [--no-dask] [--fleet-only]
           [--no-window] [--fleet-dir DIR]

Inputs are generated into bench/data/ (kept between runs, remade when the
generator options change). Every measurement runs in its own process so that
its peak memory is its own (read from wait4's rusage).
"""
import argparse
import json
import os
import shlex
import subprocess
import sys
import tempfile

import download

HERE = os.path.dirname(os.path.abspath(__file__))
PY = "/usr/bin/python3" if os.path.exists("/usr/bin/python3") else sys.executable

# name -> (path relative to the data folder, generator options)
INPUTS = {
    "10 MB": ("size10.hpr", "--seed 10 --target-mb 10 --multi-tree 0.03 --felled 0.02"),
    "100 MB": ("size100.hpr", "--seed 100 --target-mb 100 --multi-tree 0.03 --felled 0.02"),
    "500 MB": ("size500.hpr", "--seed 500 --target-mb 500 --multi-tree 0.03 --felled 0.02"),
    # The same 100000 stems as one file and as 50 files of 2000.
    "1×100000": ("one100k.hpr", "--seed 7 --dbh-mean 90 --stems 100000"),
    "50×2000": ("many", "--seed 7 --dbh-mean 90 --files 50 --stems 2000"),
    # 100000 stems of which 99 % carry no diameter profile.
    "no profiles": ("noprof100k.hpr", "--seed 9 --dbh-mean 90 --stems 100000 --no-diameters 0.99"),
    # A fleet's season: 10 harvesters, weekly files of 2000 stems (6.6 GB; 16.5 GB with --large).
    "fleet 400000": ("fleet400k", "--machines 10 --files 20 --stems 2000"),
    "fleet 1000000": ("fleet1m", "--machines 10 --files 50 --stems 2000"),
}

# Resident memory a stem may keep after the open and the calculation, beyond the process's base.
FLEET_BYTES_PER_STEM = 1500

MODES = ["plain", "libxml2", "pugixml", "etree", "read", "open", "calc"]
LABEL = {
    "plain": "plain read (floor)",
    "libxml2": "libxml2 reader walk",
    "pugixml": "pugixml parse",
    "etree": "Python ElementTree",
    "read": "read",
    "open": "open",
    "calc": "calc (after open)",
}


def generate(gen, data, name, regen):
    rel, opts = INPUTS[name]
    path = os.path.join(data, rel)
    stamp = path.rstrip("/") + ".options"
    if not regen and os.path.exists(path) and os.path.exists(stamp) and open(stamp).read() == opts:
        return files_of(path)
    print(f"generating {rel} ...", file=sys.stderr, flush=True)
    if os.path.isdir(path):
        for f in os.listdir(path):
            os.remove(os.path.join(path, f))
    subprocess.run([gen, "--quiet", "--out", path] + shlex.split(opts), check=True)
    with open(stamp, "w") as f:
        f.write(opts)
    return files_of(path)


def files_of(path):
    if os.path.isdir(path):
        return sorted(os.path.join(path, f) for f in os.listdir(path) if f.endswith(".hpr"))
    return [path]


def run_once(cmd, env=None):
    """Runs one measurement; its peak memory comes from wait4's rusage."""
    with tempfile.TemporaryFile() as err:
        proc = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=err, env=env)
        out = proc.stdout.read()
        proc.stdout.close()
        _, status, usage = os.wait4(proc.pid, 0)
        proc.returncode = os.waitstatus_to_exitcode(status)
        err.seek(0)
        message = err.read().decode(errors="replace").strip()
    try:
        result = json.loads(out.decode().strip().splitlines()[-1])
    except (ValueError, IndexError):
        raise RuntimeError(f"{' '.join(cmd[:2])} failed ({proc.returncode}): {message[:500]}")
    result["maxrss_kb"] = usage.ru_maxrss
    if result.get("error"):
        result["error"] = result["error"][:200]
    return result


def run_peak(cmd):
    """Runs a command for its peak memory alone (its output is not read)."""
    proc = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(proc.pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        raise RuntimeError(f"{' '.join(cmd[:2])} failed ({os.waitstatus_to_exitcode(status)})")
    return usage.ru_maxrss


def window_rows(table, build, files, failed):
    """The main window offscreen over the fleet (bench/windowbench.cpp): the
    open, "Run calculation" to the scatter painted, every page shown, the
    report; its peak memory against the command line's calculation."""
    window = os.path.join(build, "bench", "hprwindowbench")
    cli = os.path.join(build, "src", "cli", "hprtrevald-cli")
    if not os.path.exists(window):
        table.add(input="window", measurement="not built (HPR_BUILD_GUI off)")
        return
    with tempfile.TemporaryDirectory() as folder:
        report = os.path.join(folder, "report.pdf")
        granted = cores_granted()
        w = run_once([window, "--report", report] + files)
    peak_cli = run_peak([cli, "calc", "--no-stems"] + files)
    label = f"{w['stems']} stems"
    cores = fmt(granted)
    beyond = w["calc_shown"] - w["calc_alone"]
    memory = w["maxrss_kb"] / peak_cli
    checks = [
        ("window: open, longest time without painting", fmt(w["open_longest_gap"], 3), "≤ 0.5 s",
         w["open_longest_gap"] <= 0.5),
        ("window: Run calculation to the scatter painted / the calculation alone",
         f"{fmt(w['calc_shown'], 2)}/{fmt(w['calc_alone'], 2)}", "difference ≤ 2 s", beyond <= 2),
        (f"window: slowest page switch ({w['slowest_page_name']})", fmt(w["slowest_page"], 3), "≤ 1 s",
         w["slowest_page"] <= 1),
        (f"window: report, {fmt(w['report_bytes'] / 1e6, 2)} MB", fmt(w["report"], 2), "≤ 3 MB",
         w["report_bytes"] <= 3e6),
    ]
    table.add(input=label, measurement="window: open, wall clock" + (" ERROR " + w["error"] if w.get("error") else ""),
              MB=fmt(sum(os.path.getsize(f) for f in files) / 1e6, 0), seconds=fmt(w["open"], 1), cores=cores)
    for what, seconds, target, ok in checks:
        table.add(input=label, measurement=what, seconds=seconds, cores=cores, target=target, ok=verdict(ok))
        if not ok:
            failed.append(what)
    table.add(input=label, measurement="window peak / hprtrevald-cli calc --no-stems peak",
              peak_MB=f"{fmt(w['maxrss_kb'] / 1024, 0)}/{fmt(peak_cli / 1024, 0)}", ratio=fmt(memory),
              target="≤ 1.3", ok=verdict(memory <= 1.3))
    if memory > 1.3:
        failed.append("window memory")
    if w.get("error"):
        failed.append("window")


class Fastest:
    """The fastest of the runs of one measurement, with its peak memory the
    highest of them. With the cores granted measured before each run, the
    fastest wall clock (which may be another run's) is kept beside its figure."""

    def __init__(self):
        self.best = None
        self.walls = []

    def add(self, r, granted):
        self.walls.append((r.get("wall", 0), granted))
        if self.best is None or r["seconds"] < self.best["seconds"]:
            peak = max(r["maxrss_kb"], self.best["maxrss_kb"] if self.best else 0)
            self.best = r
            self.best["maxrss_kb"] = peak

    def result(self):
        self.best["wall"], self.best["cores"] = min(self.walls, key=lambda w: w[0])
        return self.best


def measure_together(bench, jobs, repeat):
    """Every measurement of `jobs` ({key: (mode, files, env, cores)}) `repeat`
    times, round by round, each measurement's fastest kept. The two sides of a
    ratio thus run minutes apart at most, in turn, on a machine whose grant
    of cores changes within minutes. With `cores`, the cores the machine
    grants are measured before each run."""
    fastest = {key: Fastest() for key in jobs}
    for _ in range(repeat):
        for key, (mode, files, env, cores) in jobs.items():
            cmd = [PY, os.path.join(HERE, "etree_walk.py")] + files if mode == "etree" else [bench, mode] + files
            granted = cores_granted() if cores else None
            fastest[key].add(run_once(cmd, env), granted)
    return {key: f.result() for key, f in fastest.items()}


def spin(n=3_000_000):
    x = 0
    for i in range(n):
        x += i & 7
    return x


def cores_granted():
    """How many cores the machine gives at the moment: the same arithmetic in
    one process, then in one process per core at once, wall clock. On a shared
    or oversubscribed machine this is what bounds every wall-clock ratio."""
    import multiprocessing
    import time
    n = os.cpu_count() or 1
    t0 = time.monotonic()
    spin()
    one = time.monotonic() - t0
    procs = [multiprocessing.Process(target=spin) for _ in range(n)]
    t0 = time.monotonic()
    for p in procs:
        p.start()
    for p in procs:
        p.join()
    return n * one / (time.monotonic() - t0)


class Table:
    COLS = ["input", "measurement", "MB", "seconds", "MB/s", "ratio", "peak MB", "peak/size", "cores", "target", "ok"]

    def __init__(self):
        self.rows = []

    def add(self, **cells):
        self.rows.append([cells.get(c.replace(" ", "_").replace("/", "_per_"), "") for c in self.COLS])

    def print(self):
        widths = [max(len(str(r[i])) for r in self.rows + [self.COLS]) for i in range(len(self.COLS))]
        line = lambda r: "  ".join(str(c).ljust(w) if i < 2 or i >= 9 else str(c).rjust(w) for i, (c, w) in enumerate(zip(r, widths)))
        print(line(self.COLS))
        print("  ".join("-" * w for w in widths))
        for r in self.rows:
            print(line(r))


def granted(*runs):
    """The cores granted beside the wall clocks of `runs`."""
    return "/".join(fmt(r["cores"]) if r.get("cores") is not None else "" for r in runs)


def fmt(x, digits=2):
    return f"{x:.{digits}f}"


def verdict(ok):
    return "yes" if ok else "NO"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True)
    ap.add_argument("--data", default=os.path.join(HERE, "data"))
    ap.add_argument("--large", action="store_true", help="add the 500 MB file")
    ap.add_argument("--repeat", type=int, default=3, help="runs per measurement (the fastest is kept)")
    ap.add_argument("--regen", action="store_true", help="generate the inputs again")
    ap.add_argument("--no-many", action="store_true", help="skip the 100000-stem comparisons")
    ap.add_argument("--no-etree", action="store_true", help="skip the Python peer")
    ap.add_argument("--no-download", action="store_true", help="skip the download of 300 small files")
    ap.add_argument("--no-fleet", action="store_true", help="skip the fleet's season of 400000 stems")
    ap.add_argument("--fleet-only", action="store_true", help="only the fleet rows (with --large, the million too)")
    ap.add_argument("--no-dask", action="store_true", help="skip the fleet's season on Dask")
    ap.add_argument("--fleet-repeat", type=int, default=1, help="runs per fleet measurement (each takes minutes)")
    ap.add_argument("--no-window", action="store_true", help="skip the main window over the fleet")
    ap.add_argument("--fleet-dir", help="a folder holding the 400000-stem fleet already (instead of generating it)")
    args = ap.parse_args()

    # Other work on the machine shows in the wall clock: the load goes with the table.
    load_start = os.getloadavg()
    granted_start = cores_granted()
    gen = os.path.join(args.build, "tools", "hprgen")
    bench = os.path.join(args.build, "bench", "hprbench")
    os.makedirs(args.data, exist_ok=True)
    sizes = [] if args.fleet_only else ["10 MB", "100 MB"] + (["500 MB"] if args.large else [])
    if args.fleet_only:
        args.no_many = args.no_download = True
    table = Table()
    fell_back = {}  # measurement -> the files its open read in turn, with the reason
    failed = []
    results = {}

    for name in sizes:
        files = generate(gen, args.data, name, args.regen)
        size = sum(os.path.getsize(f) for f in files)
        mb = size / 1e6
        base = None
        modes = [m for m in MODES if not (m == "etree" and args.no_etree)]
        jobs = {m: (m, files, None, m in ("open", "libxml2")) for m in modes}
        if name == "100 MB":
            jobs["open1"] = ("open1", files, None, True)  # the file read in one go, for the rows below
        print(f"{name}: {', '.join(jobs)} ...", file=sys.stderr, flush=True)
        measured = measure_together(bench, jobs, args.repeat)
        for mode in modes:
            r = measured[mode]
            results[(name, mode)] = r
            if mode == "libxml2":
                base = r["seconds"]
            ratio = base / r["seconds"] if base and r["seconds"] > 0 and mode not in ("plain", "libxml2", "calc") else None
            peak = r["maxrss_kb"] * 1024 / size
            target, ok = "", ""
            if mode == "read":
                target, ok = "≥ 0.8, < 3× size", verdict(ratio >= 0.8 and peak < 3)
            elif mode == "open":
                floor = 0.8 if name == "10 MB" else 0.7
                target, ok = f"≥ {floor}, < 3× size", verdict(ratio >= floor and peak < 3)
            elif mode == "calc":
                target, ok = "< 3× size", verdict(peak < 3)
            if ok == "NO" or r.get("error"):
                failed.append(f"{name} {mode}")
            table.add(input=name, measurement=LABEL[mode] + (" ERROR " + r["error"] if r.get("error") else ""),
                      MB=fmt(mb, 1), seconds=fmt(r["seconds"], 3), MB_per_s=fmt(mb / r["seconds"], 1) if r["seconds"] > 0 else "",
                      ratio=fmt(ratio) if ratio else "", peak_MB=fmt(r["maxrss_kb"] / 1024, 0), peak_per_size=fmt(peak),
                      target=target, ok=ok)

    if "100 MB" in sizes:
        walk, ours = results[("100 MB", "libxml2")], results[("100 MB", "open")]
        wall_ratio = walk["wall"] / ours["wall"]
        table.add(input="100 MB", measurement="open against the libxml2 walk, wall clock",
                  seconds=f"{fmt(ours['wall'], 3)}/{fmt(walk['wall'], 3)}", ratio=fmt(wall_ratio),
                  cores=granted(ours, walk), target="≥ 1.2", ok=verdict(wall_ratio >= 1.2))
        table.add(input="100 MB", measurement="open against the libxml2 walk, CPU",
                  seconds=f"{fmt(ours['seconds'], 3)}/{fmt(walk['seconds'], 3)}",
                  ratio=fmt(walk["seconds"] / ours["seconds"]))
        failed += [] if wall_ratio >= 1.2 else ["open/walk wall clock"]
        # The file read in parts on every core against one read, wall clock.
        serial = measured["open1"]
        table.add(input="100 MB", measurement=f"open, 1 worker / {os.cpu_count()} cores (file in parts), wall clock",
                  seconds=f"{fmt(serial['wall'], 3)}/{fmt(ours['wall'], 3)}", ratio=fmt(serial["wall"] / ours["wall"]),
                  cores=granted(serial, ours))
        ratio = results[("100 MB", "open")]["seconds"] / results[("100 MB", "read")]["seconds"]
        ok = ratio <= 1.15
        failed += [] if ok else ["open/read"]
        table.add(input="100 MB", measurement="open time / read time", ratio=fmt(ratio), target="≤ 1.15", ok=verdict(ok))
        # The same with the file read in one go: the open's own work beyond
        # reading, without what two threads at once cost each other.
        table.add(input="100 MB", measurement="open with one worker / read time, CPU",
                  seconds=f"{fmt(serial['seconds'], 3)}/{fmt(results[('100 MB', 'read')]['seconds'], 3)}",
                  ratio=fmt(serial["seconds"] / results[("100 MB", "read")]["seconds"]))

    if not args.no_many:
        one = generate(gen, args.data, "1×100000", args.regen)
        many = generate(gen, args.data, "50×2000", args.regen)
        noprof = generate(gen, args.data, "no profiles", args.regen)
        # The calculation converts every stem's timestamps: the zone must be
        # read once whether it comes from TZ or from the system default.
        unset = {k: v for k, v in os.environ.items() if k != "TZ"}
        zoned = dict(unset, TZ="Europe/Stockholm")
        sets = {"1×100000": one, "50×2000": many, "no profiles": noprof}
        kept = (("1×100000", "open"), ("50×2000", "open"), ("1×100000", "calc"), ("no profiles", "open"))
        jobs = {(name, mode): (mode, sets[name], None, mode == "open") for name, mode in kept}
        jobs[("50×2000", "open1")] = ("open1", many, None, True)  # every core against one worker
        jobs["calc TZ unset"] = ("calc", one, unset, False)
        jobs["calc TZ set"] = ("calc", one, zoned, False)
        print("100000 stems: " + ", ".join(" ".join(k) if isinstance(k, tuple) else k for k in jobs) + " ...",
              file=sys.stderr, flush=True)
        rows = measure_together(bench, jobs, args.repeat)
        for name, mode in kept:
            files = sets[name]
            r = rows[(name, mode)]
            size = sum(os.path.getsize(f) for f in files)
            peak = r["maxrss_kb"] * 1024 / size
            fell_back[f"{name} {mode}"] = r.get("serial")
            # One file of 100000 stems: little beyond its text; stems without profiles: no zero vectors.
            bound = 1.3 if (name, mode) == ("1×100000", "open") else 3
            table.add(input=name + " stems", measurement=LABEL[mode] + (" ERROR " + r["error"] if r.get("error") else ""),
                      MB=fmt(size / 1e6, 1), seconds=fmt(r["seconds"], 3), MB_per_s=fmt(size / 1e6 / r["seconds"], 1),
                      peak_MB=fmt(r["maxrss_kb"] / 1024, 0), peak_per_size=fmt(peak), cores=granted(r) if mode == "open" else "",
                      target=f"≤ {bound}× size", ok=verdict(peak <= bound))
            if peak > bound or r.get("error"):
                failed.append(f"{name} {mode}")
        ratio = rows[("50×2000", "open")]["seconds"] / rows[("1×100000", "open")]["seconds"]
        table.add(input="100000 stems", measurement="open 50 files / open 1 file", ratio=fmt(ratio), target="≤ 1.5",
                  ok=verdict(ratio <= 1.5))
        ratio2 = rows[("1×100000", "calc")]["seconds"] / rows[("1×100000", "open")]["seconds"]
        table.add(input="100000 stems", measurement="calc time / open time", ratio=fmt(ratio2, 3), target="≤ 0.1",
                  ok=verdict(ratio2 <= 0.1))
        failed += [] if ratio <= 1.5 else ["many/one"]
        failed += [] if ratio2 <= 0.1 else ["calc/open"]

        # Every core against one worker on the same 50 files, wall clock.
        one_worker = rows[("50×2000", "open1")]
        all_cores = rows[("50×2000", "open")]
        speedup = one_worker["wall"] / all_cores["wall"]
        table.add(input="50×2000 stems", measurement=f"open, 1 worker / {os.cpu_count()} cores, wall clock",
                  seconds=f"{fmt(one_worker['wall'], 3)}/{fmt(all_cores['wall'], 3)}", ratio=fmt(speedup),
                  cores=granted(one_worker, all_cores), target="≥ 1.7", ok=verdict(speedup >= 1.7))
        failed += [] if speedup >= 1.7 else ["open all cores"]
        # The same work's CPU time on every core against one worker: above 1
        # where the machine's threads slow each other down (shared cores,
        # memory), which bounds the speed-up beside the cores granted.
        table.add(input="50×2000 stems", measurement=f"open, CPU {os.cpu_count()} cores / 1 worker",
                  seconds=f"{fmt(all_cores['seconds'], 3)}/{fmt(one_worker['seconds'], 3)}",
                  ratio=fmt(all_cores["seconds"] / one_worker["seconds"]))

        calc_unset = rows["calc TZ unset"]["seconds"]
        calc_set = rows["calc TZ set"]["seconds"]
        ratio3 = calc_unset / calc_set
        table.add(input="100000 stems", measurement="calc TZ unset / TZ set",
                  seconds=f"{fmt(calc_unset, 3)}/{fmt(calc_set, 3)}", ratio=fmt(ratio3), target="≤ 1.1",
                  ok=verdict(ratio3 <= 1.1))
        failed += [] if ratio3 <= 1.1 else ["calc TZ"]

    if not args.no_fleet:
        # A fleet's season opened and calculated in one process: its CPU
        # against the bare walk of the same files, its wall clock on the cores
        # granted, and what every stem keeps resident once both are done.
        for name in ["fleet 400000"] + (["fleet 1000000"] if args.large else []):
            given = args.fleet_dir if name == "fleet 400000" else None
            files = files_of(given) if given else generate(gen, args.data, name, args.regen)
            size = sum(os.path.getsize(f) for f in files)
            jobs = {"libxml2": ("libxml2", files, None, False), "season": ("season", files, None, True)}
            print(f"{name} stems: {', '.join(jobs)} ...", file=sys.stderr, flush=True)
            rows = measure_together(bench, jobs, args.fleet_repeat)
            walk, season = rows["libxml2"], rows["season"]
            label = name.replace("fleet ", "") + " stems"
            if season.get("error"):
                failed.append(f"{name} season")
            cpu = season["seconds"] / walk["seconds"]
            table.add(input=label, measurement="open and calc / libxml2 walk, CPU" + (" ERROR " + season["error"] if season.get("error") else ""),
                      MB=fmt(size / 1e6, 0), seconds=f"{fmt(season['seconds'], 1)}/{fmt(walk['seconds'], 1)}",
                      ratio=fmt(cpu), target="≤ 1.3", ok=verdict(cpu <= 1.3))
            table.add(input=label, measurement="open and calc, wall clock", seconds=fmt(season["wall"], 1),
                      MB_per_s=fmt(size / 1e6 / season["wall"], 1), peak_MB=fmt(season["maxrss_kb"] / 1024, 0),
                      peak_per_size=fmt(season["maxrss_kb"] * 1024 / size), cores=granted(season))
            stems = max(season["stems"], 1)
            kept = (season["after_kb"] - season["base_kb"]) * 1024 / stems
            table.add(input=label, measurement="resident after calc, bytes per stem", ratio=fmt(kept, 0),
                      peak_MB=fmt(season["after_kb"] / 1024, 0), target=f"≤ {FLEET_BYTES_PER_STEM}",
                      ok=verdict(kept <= FLEET_BYTES_PER_STEM))
            failed += [] if cpu <= 1.3 else [f"{name} CPU"]
            failed += [] if kept <= FLEET_BYTES_PER_STEM else [f"{name} memory"]
            if not args.no_dask:
                # The same files through hprtrevald.season on Dask (2 worker processes), beside the one process.
                print(f"{name} stems: Dask season ...", file=sys.stderr, flush=True)
                cores = cores_granted()
                out = subprocess.run([PY, os.path.join(HERE, "season.py"), "--build", args.build, "--json"] + files,
                                     capture_output=True, text=True)
                if out.returncode != 0:
                    failed.append(f"{name} Dask season")
                    table.add(input=label, measurement="Dask season ERROR " + out.stderr.strip().splitlines()[-1:][0])
                else:
                    d = json.loads(out.stdout.strip().splitlines()[-1])
                    table.add(input=label, measurement="Dask season (2 workers) / open and calc, wall clock",
                              seconds=f"{fmt(d['wall'], 1)}/{fmt(season['wall'], 1)}", ratio=fmt(d["wall"] / season["wall"]),
                              peak_MB=fmt(d["peak_mb"], 0), cores=fmt(cores))
            if name == "fleet 400000" and not args.no_window:
                print(f"{name} stems: the window ...", file=sys.stderr, flush=True)
                window_rows(table, args.build, files, failed)

    if not args.no_download:
        # A season of small files over one connection, against Python's ftplib, wall clock.
        print("download: 300 small files ...", file=sys.stderr, flush=True)
        r = download.measure(os.path.join(args.build, "src", "cli", "hprtrevald-cli"), 300, args.repeat)
        table.add(input="300 small .gz", measurement="download / ftplib, one connection, wall clock",
                  seconds=f"{fmt(r['ours'], 3)}/{fmt(r['ftplib'], 3)}", ratio=fmt(r["ratio"]), target="≤ 1.5",
                  ok=verdict(r["ratio"] <= 1.5))
        failed += [] if r["ratio"] <= 1.5 else ["download"]

    print()
    print("load average (1, 5, 15 min) at the start: %.2f %.2f %.2f, at the end: %.2f %.2f %.2f"
          % (load_start + os.getloadavg()))
    print("cores granted (the same arithmetic on every core at once against one): at the start %.2f, at the end %.2f"
          % (granted_start, cores_granted()))
    print("seconds: CPU time of the measured step; ratio: speed against the libxml2 reader walk on the same bytes")
    print("(higher is faster), or the ratio named; peak: peak resident memory of the measuring process")
    print("cores: cores granted just before the run whose wall clock is shown (for a ratio, of each side)")
    table.print()
    for what, serial in fell_back.items():
        if serial is None:
            print(f"\n{what}: this build does not tell which files were read in turn")
        elif serial:
            print(f"\n{what}: {len(serial)} file(s) read in turn instead of ahead or in parts:")
            for line in serial[:20]:
                print("  " + line)
        else:
            print(f"\n{what}: every file read ahead or in parts")
    if failed:
        print("\nmissed: " + ", ".join(failed))
    return 0


if __name__ == "__main__":
    sys.exit(main())
