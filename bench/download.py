"""A season of small files downloaded, against a plain client on one connection.

    download.py --cli PATH [--files 300] [--repeat 3]

A loopback pyftpdlib server (tests/download/ftp_server.py) serves FILES gzip
files of a few kilobytes in one harvester folder. Our download
(`hprtrevald-cli download`: status, listings, every file fetched over one
connection and unpacked) is timed against Python's ftplib fetching the same
files over one connection into a folder. Both run as processes of their own;
wall clock, the fastest of REPEAT runs each, taken in turns.
"""
import argparse
import gzip
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SERVER = os.path.join(HERE, "..", "tests", "download", "ftp_server.py")
PY = "/usr/bin/python3" if os.path.exists("/usr/bin/python3") else sys.executable
USER, PASSWORD = "bench", "bench-pw"
FOLDER = "Harvester 0492"
MTIME = 1704888000  # 2024-01-10 12:00:00 UTC

FTPLIB_CLIENT = r"""
import ftplib, os, sys
port, dest, names = int(sys.argv[1]), sys.argv[2], sys.argv[3:]
ftp = ftplib.FTP()
ftp.connect("127.0.0.1", port)
ftp.login(os.environ["USER_NAME"], os.environ["PASSWORD"])
ftp.cwd(os.environ["FOLDER"])
for name in names:
    with open(os.path.join(dest, name), "wb") as f:
        ftp.retrbinary("RETR " + name, f.write)
ftp.quit()
"""


def make_season(root, count):
    """COUNT gzip files of a few kilobytes, as a harvester writes them."""
    folder = os.path.join(root, FOLDER)
    os.makedirs(folder)
    rng = random.Random(300)
    names = []
    for i in range(count):
        stems = "".join(f"<Stem><StemKey>{i * 100 + k}</StemKey><DBH>{rng.randint(100, 500)}</DBH></Stem>\n"
                        for k in range(40))
        noise = bytes(rng.getrandbits(8) for _ in range(1500))
        name = f"s0492_{i:04d}.hpr.gz"
        path = os.path.join(folder, name)
        with open(path, "wb") as f:
            f.write(gzip.compress(stems.encode() + noise))
        os.utime(path, (MTIME, MTIME))
        names.append(name)
    return names


class Server:
    def __init__(self, root):
        self.proc = subprocess.Popen([PY, SERVER, "--root", root, "--user", USER, "--password", PASSWORD],
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.port = int(self.proc.stdout.readline())

    def close(self):
        self.proc.terminate()
        self.proc.wait()


def fresh(folder):
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    return folder


def run_ours(cli, port, dest):
    env = dict(os.environ, HPRTREVALD_FTP_PASSWORD=PASSWORD)
    cmd = [cli, "download", "--server", f"127.0.0.1:{port}", "--user", USER, "--dest", dest,
           "--start-date", "2024-01-01", "--end-date", "2024-01-31", "--machine", "0492"]
    t0 = time.monotonic()
    done = subprocess.run(cmd, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    seconds = time.monotonic() - t0
    if done.returncode != 0:
        raise RuntimeError(f"download failed ({done.returncode}): {done.stderr.decode(errors='replace')[:500]}")
    return seconds


def run_ftplib(port, dest, names):
    env = dict(os.environ, USER_NAME=USER, PASSWORD=PASSWORD, FOLDER=FOLDER)
    t0 = time.monotonic()
    subprocess.run([PY, "-c", FTPLIB_CLIENT, str(port), dest] + names, env=env, check=True)
    return time.monotonic() - t0


def measure(cli, count=300, repeat=3):
    """Seconds of ours and of ftplib (fastest of REPEAT each) and their ratio."""
    with tempfile.TemporaryDirectory(prefix="hprbench-download-") as tmp:
        root = os.path.join(tmp, "server")
        names = make_season(root, count)
        server = Server(root)
        try:
            ours, peer = [], []
            for _ in range(repeat):
                dest = fresh(os.path.join(tmp, "ours"))
                ours.append(run_ours(cli, server.port, dest))
                got = sorted(os.listdir(dest))
                if got != sorted(n[:-3] for n in names):
                    raise RuntimeError(f"download gave {len(got)} files, not the {count} expected")
                peer.append(run_ftplib(server.port, fresh(os.path.join(tmp, "ftplib")), names))
        finally:
            server.close()
    return {"files": count, "ours": min(ours), "ftplib": min(peer), "ratio": min(ours) / min(peer)}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--cli", required=True, help="path of hprtrevald-cli")
    ap.add_argument("--files", type=int, default=300)
    ap.add_argument("--repeat", type=int, default=3)
    args = ap.parse_args()
    r = measure(args.cli, args.files, args.repeat)
    print(f"{r['files']} small files: ours {r['ours']:.3f} s, ftplib {r['ftplib']:.3f} s, "
          f"ratio {r['ratio']:.2f} (target ≤ 1.5)")
    return 0 if r["ratio"] <= 1.5 else 1


if __name__ == "__main__":
    sys.exit(main())
