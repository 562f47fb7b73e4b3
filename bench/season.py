#!/usr/bin/python3
"""The season of a generated fleet on Dask beside hprtrevald-cli open.

    PYTHONPATH=build/python /usr/bin/python3 bench/season.py [--build build] [--data /tmp/hpr-fleet] [--mb 1000]

Generates (once, kept in --data) a fleet of 10 harvesters: two groups of five
made with different seeds, so each harvester shares its stem keys with one of
the other group; one file of each harvester is delivered twice. Then runs, in
this order and once each:

- `hprtrevald-cli open --no-stems` over every file (wall time, peak memory);
- `hprtrevald.season` on a LocalCluster of 2 worker processes: wall time, the
  peak resident memory of each worker, the tasks' own compute time against
  wall × workers (the rest is Dask: scheduling, transfers, waiting), the
  scheduler's CPU time, and the size of what travels back.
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


def generate(gen, data, total_mb):
    per_file = total_mb / 10 / 5  # 10 harvesters, 5 files each, before the copies
    for group, seed in (("a", 11), ("b", 12)):
        if not glob.glob(os.path.join(data, group, "*.hpr")):
            subprocess.run([gen, "--seed", str(seed), "--machines", "5", "--files", "5", "--target-mb",
                            str(per_file), "--dup-stems", "0.01", "--quiet", "--out", os.path.join(data, group)],
                           check=True)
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


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--build", default=os.path.join(HERE, "..", "build"))
    p.add_argument("--data", default="/tmp/hpr-fleet")
    p.add_argument("--mb", type=float, default=1000)
    p.add_argument("--skip-open", action="store_true")
    o = p.parse_args()
    sys.path.insert(0, os.path.join(o.build, "python"))
    import hprtrevald
    from distributed import Client, LocalCluster

    files = delivery_order(generate(os.path.join(o.build, "tools", "hprgen"), o.data, o.mb))
    size = sum(os.path.getsize(f) for f in files) / 1e6
    print(f"fleet: {len(files)} files, {size:.0f} MB")

    open_wall, open_rss = (float("nan"), float("nan"))
    if not o.skip_open:
        open_wall, open_rss = run_open(os.path.join(o.build, "src", "cli", "hprtrevald-cli"), files)
        print(f"hprtrevald-cli open: {open_wall:.1f} s wall, peak {open_rss:.0f} MB")

    with LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None) as cluster, \
            Client(cluster) as client:
        client.run(lambda: None)
        sched_cpu0 = time.process_time()  # the scheduler runs in this process
        start = time.perf_counter()
        from distributed import get_task_stream
        with get_task_stream(client) as ts:
            result = hprtrevald.season(files, client=client)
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
    workers = 2
    stems = int(result.files.stems.sum())
    dropped = int(result.files.duplicates.sum())
    travel = len(pickle.dumps({m: s for m, s in result.sums.items()})) + len(pickle.dumps(result.table))
    print(f"season: {len(result.sums)} harvesters, {stems} stems read, {dropped} passed over as delivered twice, "
          f"{int(result.table.analysed.sum())} analysed")
    print(f"season on LocalCluster(2 processes): {wall:.1f} s wall; "
          + ", ".join(f"{k} {v:.1f} s" for k, v in sorted(compute.items())))
    print(f"  task compute {busy:.1f} s of {wall * workers:.1f} s worker time: "
          f"{100 * (1 - busy / (wall * workers)):.1f} % in Dask (scheduling, transfers, idle); "
          f"scheduler process CPU {sched_cpu:.1f} s ({100 * sched_cpu / wall:.1f} % of wall)")
    print("  peak memory per worker: " + ", ".join(f"{v:.0f} MB" for v in peaks.values()))
    print(f"  result travelling back: {travel / 1e3:.0f} kB; tasks: {len(ts.data)}")
    print()
    print("| files | MB | stems | cli open s | cli open peak MB | season s | season/open | worker peak MB | "
          "Dask share | scheduler CPU |")
    print("|---|---|---|---|---|---|---|---|---|---|")
    print(f"| {len(files)} | {size:.0f} | {stems} | {open_wall:.1f} | {open_rss:.0f} | {wall:.1f} | "
          f"{wall / open_wall:.2f} | {max(peaks.values()):.0f} | {100 * (1 - busy / (wall * workers)):.1f} % | "
          f"{sched_cpu:.1f} s |")


if __name__ == "__main__":
    main()
