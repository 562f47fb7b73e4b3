"""Peer measurement: the standard library's ElementTree iterparse reads the
stems of production files with their diameter vectors.

    etree_walk.py FILE...   prints one JSON line like hprbench.
"""
import json
import os
import resource
import sys
import time
import xml.etree.ElementTree as ET


def local(tag):
    return tag.rsplit("}", 1)[-1]


def walk(path):
    stems = 0
    values = 0
    machine = None
    for event, elem in ET.iterparse(path, events=("start", "end")):
        name = local(elem.tag)
        if event == "start":
            if name == "Machine":
                machine = elem
            continue
        if name == "Stem":
            key = None
            diam, pos = [], []
            for child in elem.iter():
                tag = local(child.tag)
                if tag == "StemKey":
                    key = int(child.text)
                elif tag == "DiameterValue" and child.get("diameterMeasurementCategory") == "Average":
                    diam.append(int(child.text))
                    pos.append(int(child.get("diameterPosition")))
            stems += key is not None
            values += len(diam)
            machine.clear()  # drop the stems read so far: memory stays flat
    return stems, values


def main():
    t0 = time.process_time()
    stems = values = size = 0
    for path in sys.argv[1:]:
        s, v = walk(path)
        stems += s
        values += v
        size += os.path.getsize(path)
    seconds = time.process_time() - t0
    rss = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    print(json.dumps({"mode": "etree", "seconds": seconds, "bytes": size, "stems": stems,
                      "nodes": values, "maxrss_kb": rss, "error": ""}))


if __name__ == "__main__":
    main()
