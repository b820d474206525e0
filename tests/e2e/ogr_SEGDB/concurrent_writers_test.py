#!/usr/bin/env python3
"""Writers at the same time as other programs, through the built plugin and
GDAL's ogr2ogr and ogrinfo: an append killed (kill -9) half-way, with a
reader counting the segments while it is stopped and after it; two
creations of one name at once; talvik against a creation of the driver. A
writer is stopped (SIGSTOP) once its records are going into the files, so
that the other program meets it half-way every time.

    concurrent_writers_test.py TALVIK PLUGIN_DIR
"""
import json
import os
import re
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

import client_support as client

if shutil.which("ogr2ogr") is None or shutil.which("ogrinfo") is None:
    client.skip("GDAL's programs ogr2ogr and ogrinfo are missing (Debian's gdal-bin)")


def lines_source(path, count, points):
    """A GeoJSON file of COUNT lines of POINTS points each."""
    features = []
    for line in range(count):
        coordinates = [[-100 + point * 0.001, 30 + line * 0.0001] for point in range(points)]
        features.append({"type": "Feature", "properties": {},
                         "geometry": {"type": "LineString", "coordinates": coordinates}})
    with open(path, "w", encoding="ascii") as out:
        json.dump({"type": "FeatureCollection", "features": features}, out)


class ConcurrentWritersTest(unittest.TestCase):
    BIG = 20000  # lines in big.geojson

    @classmethod
    def setUpClass(cls):
        cls.sources = tempfile.TemporaryDirectory()
        lines_source(os.path.join(cls.sources.name, "big.geojson"), cls.BIG, 40)
        lines_source(os.path.join(cls.sources.name, "small.geojson"), 3, 2)

    @classmethod
    def tearDownClass(cls):
        cls.sources.cleanup()

    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.dir = self.folder.name
        for name in ("big.geojson", "small.geojson"):
            os.symlink(os.path.join(self.sources.name, name), os.path.join(self.dir, name))
        self.started = []

    def tearDown(self):
        for process in self.started:
            if process.poll() is None:
                process.kill()
                process.communicate()
        self.folder.cleanup()

    def run_tool(self, *arguments):
        return subprocess.run(list(arguments), cwd=self.dir, capture_output=True, text=True,
                              timeout=120)

    def segments(self, ndx):
        """(segments, COMPLETE) as ogrinfo reports them; (None, None) when not opened."""
        info = self.run_tool("ogrinfo", "-ro", "-so", "-al", ndx)
        count = re.search(r"Feature Count: (\d+)", info.stdout)
        complete = re.search(r"COMPLETE=(\w+)", info.stdout)
        if info.returncode != 0 or count is None:
            return None, None
        return int(count.group(1)), complete.group(1) if complete else None

    def check(self, name):
        talvik_db = os.path.join(os.path.dirname(client.TALVIK), "talvik-db")
        return self.run_tool(talvik_db, "check", name)

    def stopped_writer(self, arguments, file, size):
        """ogr2ogr ARGUMENTS started and stopped once FILE holds more than SIZE bytes."""
        process = subprocess.Popen(["ogr2ogr"] + arguments, cwd=self.dir, text=True,
                                   stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        self.started.append(process)
        path = os.path.join(self.dir, file)
        deadline = time.monotonic() + 60
        while not (os.path.exists(path) and os.path.getsize(path) > size):
            self.assertIsNone(process.poll(), "the writer ended before it was stopped")
            self.assertLess(time.monotonic(), deadline, "the writer never began")
            time.sleep(0.001)
        os.kill(process.pid, signal.SIGSTOP)
        return process

    def test_a_killed_append_leaves_the_old_data_base(self):
        run = client.run_talvik(self.dir)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        with open(os.path.join(self.dir, "GRID1.NDX"), "rb") as index:
            old = index.read()
        writer = self.stopped_writer(["-update", "-append", "GRID1.NDX", "big.geojson"],
                                     "GRID1.LSF", 1328 + 16)
        self.assertEqual(self.segments("GRID1.NDX"), (12, "YES"), "while the append runs")
        writer.kill()
        writer.communicate()
        self.assertEqual(self.segments("GRID1.NDX"), (12, "YES"), "after the kill")
        with open(os.path.join(self.dir, "GRID1.NDX"), "rb") as index:
            self.assertEqual(index.read(len(old)), old)
        checked = self.check("GRID1")
        self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)
        again = self.run_tool("ogr2ogr", "-update", "-append", "GRID1.NDX", "small.geojson")
        self.assertEqual(again.returncode, 0, again.stdout + again.stderr)
        self.assertEqual(self.segments("GRID1.NDX"), (15, "YES"), "after the next append")

    def test_two_creations_of_one_name(self):
        first = self.stopped_writer(["-f", "SEGDB", "SAME.NDX", "big.geojson"], "SAME.LSF", 80)
        second = self.run_tool("ogr2ogr", "-f", "SEGDB", "SAME.NDX", "small.geojson")
        os.kill(first.pid, signal.SIGCONT)
        output, _ = first.communicate(timeout=120)
        statuses = (first.returncode, second.returncode)
        self.assertEqual(sorted(status == 0 for status in statuses), [False, True],
                         f"{statuses}: {output} / {second.stdout} {second.stderr}")
        expected = self.BIG if first.returncode == 0 else 3
        self.assertEqual(self.segments("SAME.NDX"), (expected, "YES"))
        checked = self.check("SAME")
        self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)

    def test_talvik_against_a_creation(self):
        writer = self.stopped_writer(["-f", "SEGDB", "GRID1.NDX", "big.geojson"], "GRID1.LSF", 80)
        run = client.run_talvik(self.dir)
        self.assertNotEqual(run.returncode, 0)
        self.assertIn(b"AN ERROR       70", run.stdout)
        os.kill(writer.pid, signal.SIGCONT)
        output, _ = writer.communicate(timeout=120)
        self.assertEqual(writer.returncode, 0, output)
        self.assertEqual(self.segments("GRID1.NDX"), (self.BIG, "YES"))


if __name__ == "__main__":
    client.main()
