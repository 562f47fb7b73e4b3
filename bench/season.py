#!/usr/bin/python3
"""The season of generated fleets on Dask beside hprtrevald-cli open.

    PYTHONPATH=build/python /usr/bin/python3 bench/season.py [--build build] [--data /tmp/hpr-fleet] [--mb 1000]
        [--small-data /tmp/hpr-fleet-small] [--small-files 100]

Generates (once, kept in the data folders) two fleets of 10 harvesters: two
groups of five made with different seeds, so each harvester shares its stem
keys with one of the other group; one file of each harvester is delivered
twice. The large fleet has 5 files of about --mb/50 MB a harvester, the small
one --small-files files of 10 stems (about 0.2 MB) a harvester, a day apart.
For each fleet it runs, in this order and once each:

- `hprtrevald-cli open --no-stems` over every file (wall time, peak memory);
- `hprtrevald.season` on a fresh LocalCluster of 2 worker processes, with
  one file a task (batch_bytes=1) and with the default batches: wall time,
  the peak resident memory of each worker, the tasks' own compute time
  against wall × workers (the rest is Dask: scheduling, transfers, waiting),
  the scheduler's CPU time, the number of tasks and the size of what comes
  back to the client.
"""

import argparse
import glob
import os
import pickle
import resource
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def generate(gen, data, size_args):
    for group, seed in (("a", 11), ("b", 12)):
        if not glob.glob(os.path.join(data, group, "*.hpr")):
            subprocess.run([gen, "--seed", str(seed), "--machines", "5", "--dup-stems", "0.01", "--quiet",
                            "--out", os.path.join(data, group)] + size_args, check=True)
    files = sorted(glob.glob(os.path.join(data, "*", "*.hpr")))
    if not any("_again" in f for f in files):
        # The third file of every harvester is delivered a second time.
        by_machine = {}
        for f in files:
            by_machine.setdefault((os.path.dirname(f), os.path.basename(f).split("_")[0]), []).append(f)
        for machine_files in by_machine.values():
            if len(machine_files) > 2:
                source = machine_files[2]
                shutil.copy(source, source[:-4] + "_again.hpr")
    return sorted(glob.glob(os.path.join(data, "*", "*.hpr")))


def delivery_order(files):
    # A delivery per week: every harvester's files by creation date, the copy after its original.
    def key(f):
        parts = os.path.basename(f).split("_")
        return parts[1], parts[2][:2], "_again" in f, f
    return sorted(files, key=key)


def run_open(cli, files):
    start = time.perf_counter()
    proc = subprocess.Popen([cli, "open", "--no-stems", "--"] + files, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE)
    _, _, usage = os.wait4(proc.pid, 0)
    wall = time.perf_counter() - start
    return wall, usage.ru_maxrss / 1024


def worker_peak():
    return resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024


def run_season(hprtrevald, files, batch_bytes):
    from distributed import Client, LocalCluster, get_task_stream

    with LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None) as cluster, \
            Client(cluster) as client:
        client.run(lambda: None)
        sched_cpu0 = time.process_time()  # the scheduler runs in this process
        start = time.perf_counter()
        with get_task_stream(client) as ts:
            result = hprtrevald.season(files, client=client, batch_bytes=batch_bytes)
        wall = time.perf_counter() - start
        sched_cpu = time.process_time() - sched_cpu0
        peaks = client.run(worker_peak)
    compute = {}
    for task in ts.data:
        prefix = task["key"].split("-")[0]
        for s in task["startstops"]:
            if s["action"] == "compute":
                compute[prefix] = compute.get(prefix, 0) + s["stop"] - s["start"]
    busy = sum(compute.values())
    travel = len(pickle.dumps((result.sums, result.table, result.trends, result.files, result.fleet)))
    return {"result": result, "wall": wall, "sched_cpu": sched_cpu, "peak": max(peaks.values()),
            "dask": 100 * (1 - busy / (wall * 2)), "tasks": len(ts.data), "travel": travel, "compute": compute}


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--build", default=os.path.join(HERE, "..", "build"))
    p.add_argument("--data", default="/tmp/hpr-fleet")
    p.add_argument("--mb", type=float, default=1000)
    p.add_argument("--small-data", default="/tmp/hpr-fleet-small")
    p.add_argument("--small-files", type=int, default=100)
    p.add_argument("--skip-open", action="store_true")
    p.add_argument("--json", nargs="+", metavar="FILE",
                   help="only the batched season over these files, printed as one JSON object (bench/run.py)")
    o = p.parse_args()
    sys.path.insert(0, os.path.join(o.build, "python"))
    import hprtrevald

    if o.json:
        import json
        r = run_season(hprtrevald, delivery_order(o.json), sys.modules["hprtrevald.season"].BATCH_BYTES)
        print(json.dumps({"wall": r["wall"], "peak_mb": r["peak"], "stems": int(r["result"].files.stems.sum()),
                          "tasks": r["tasks"], "dask_share": r["dask"]}))
        return

    gen = os.path.join(o.build, "tools", "hprgen")
    fleets = [
        ("large", generate(gen, o.data, ["--files", "5", "--target-mb", str(o.mb / 50)])),
        ("small", generate(gen, o.small_data, ["--files", str(o.small_files), "--stems", "10", "--date-step", "1"])),
    ]
    rows = []
    for name, files in fleets:
        files = delivery_order(files)
        size = sum(os.path.getsize(f) for f in files) / 1e6
        print(f"{name} fleet: {len(files)} files, {size:.0f} MB")
        open_wall, open_rss = (float("nan"), float("nan"))
        if not o.skip_open:
            open_wall, open_rss = run_open(os.path.join(o.build, "src", "cli", "hprtrevald-cli"), files)
            print(f"  hprtrevald-cli open: {open_wall:.1f} s wall, peak {open_rss:.0f} MB")
        for label, batch_bytes in (("a file a task", 1), ("batched", sys.modules["hprtrevald.season"].BATCH_BYTES)):
            r = run_season(hprtrevald, files, batch_bytes)
            result = r["result"]
            stems = int(result.files.stems.sum())
            print(f"  season, {label}: {r['wall']:.1f} s wall, {r['tasks']} tasks; "
                  + ", ".join(f"{k} {v:.1f} s" for k, v in sorted(r["compute"].items())))
            print(f"    {stems} stems read, {int(result.files.duplicates.sum())} passed over as delivered twice, "
                  f"{int(result.table.analysed.sum())} analysed; Dask {r['dask']:.1f} % of worker time, "
                  f"scheduler CPU {r['sched_cpu']:.1f} s, worker peak {r['peak']:.0f} MB, "
                  f"back to the client {r['travel'] / 1e3:.0f} kB")
            rows.append(f"| {name}, {label} | {len(files)} | {size:.0f} | {stems} | {open_wall:.1f} | {open_rss:.0f} | "
                        f"{r['wall']:.1f} | {r['wall'] / open_wall:.2f} | {r['tasks']} | {r['peak']:.0f} | "
                        f"{r['dask']:.1f} % | {r['sched_cpu']:.1f} s | {r['travel'] / 1e3:.0f} kB |")
    print()
    print("| fleet | files | MB | stems | cli open s | cli open peak MB | season s | season/open | tasks | "
          "worker peak MB | Dask share | scheduler CPU | to client |")
    print("|---|---|---|---|---|---|---|---|---|---|---|---|---|")
    print("\n".join(rows))


if __name__ == "__main__":
    main()
