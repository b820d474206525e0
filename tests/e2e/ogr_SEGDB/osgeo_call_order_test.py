#!/usr/bin/env python3
"""The files of a data base change only at a commit, whatever order a client
calls the driver in: GDAL's Python bindings (osgeo) and GDAL's programs
through the built plugin, on new data bases and on the built talvik's GRID1.
Each case says what is left: the old data base byte for byte, a data base of
so many segments (its files exactly as long as its header counts), or no
file. Skipped (status 77) where the bindings are missing.

    osgeo_call_order_test.py TALVIK PLUGIN_DIR
"""
import os
import resource
import signal
import subprocess
import sys
import tempfile
import time
import unittest

import client_support as client

try:
    from osgeo import gdal, ogr
except ImportError as error:
    client.skip(f"GDAL's Python bindings are missing ({error}); Debian's python3-gdal "
                "provides them")

NONE = "no data base"
OLD = "the old data base"


def lines_geojson(count, bad_code_at=None, points=2):
    features = []
    for i in range(count):
        code = '"x"' if i == bad_code_at else str(i % 7)
        coordinates = ", ".join(f"[{i * 0.01 + p * 0.001}, {40 + i * 0.001}]"
                                for p in range(points))
        features.append('{"type": "Feature", "properties": {"code": %s}, "geometry": '
                        '{"type": "LineString", "coordinates": [%s]}}' % (code, coordinates))
    return '{"type": "FeatureCollection", "features": [%s]}' % ", ".join(features)


def tool_environment():
    return dict(os.environ, GDAL_DRIVER_PATH=client.PLUGIN_DIR, ASAN_OPTIONS="detect_leaks=0")


class CallOrderTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        gdal.UseExceptions()
        ogr.UseExceptions()
        gdal.SetConfigOption("GDAL_DRIVER_PATH", client.PLUGIN_DIR)
        gdal.AllRegister()
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)

    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.index = os.path.join(self.folder.name, "GRID1.NDX")
        self.coordinates = os.path.join(self.folder.name, "GRID1.LSF")
        self.messages = []

    def tearDown(self):
        self.folder.cleanup()

    # What is left ---------------------------------------------------------

    def contents(self):
        found = []
        for path in (self.index, self.coordinates):
            with open(path, "rb") as file:
                found.append(file.read())
        return found

    def left(self, old=None):
        """NONE, OLD (when the files hold OLD's bytes), or the segment count of
        a complete data base whose files hold exactly what its header counts."""
        there = [os.path.exists(path) for path in (self.index, self.coordinates)]
        if not any(there):
            return NONE
        self.assertTrue(all(there), there)
        if old is not None and self.contents() == old:
            return OLD
        dataset = gdal.OpenEx(self.index, gdal.OF_VECTOR)
        self.assertEqual(dataset.GetMetadataItem("COMPLETE"), "YES")
        count = dataset.GetLayer(0).GetFeatureCount()
        dataset = None
        index, coordinates = self.contents()
        self.assertEqual(len(index), 20 * (count + 1), "a record behind the last commit")
        self.assertEqual(len(coordinates) % 16, 0)
        return count

    def talvik_grid1(self):
        run = client.run_talvik(self.folder.name)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        return self.contents()

    # Calls ----------------------------------------------------------------

    def collect(self):
        gdal.PushErrorHandler(lambda kind, number, text: self.messages.append((kind, text)))

    def warnings(self):
        return [text for kind, text in self.messages if kind == gdal.CE_Warning]

    @staticmethod
    def add(layer, wkt="LINESTRING (1 2,3 4)"):
        feature = ogr.Feature(layer.GetLayerDefn())
        feature.SetGeometry(ogr.CreateGeometryFromWkt(wkt))
        layer.CreateFeature(feature)

    def add_refused(self, layer):
        with self.assertRaises(RuntimeError):
            self.add(layer, "POINT (1 2)")

    def program(self, *arguments, limit=None):
        def limited():
            if limit is not None:
                resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
        # The ignored SIGXFSZ goes with it: the limit is a full medium.
        return subprocess.run(arguments, cwd=self.folder.name, capture_output=True, text=True,
                              env=tool_environment(), timeout=120, preexec_fn=limited,
                              restore_signals=False)

    def write_source(self, name, text):
        path = os.path.join(self.folder.name, name)
        with open(path, "w", encoding="ascii") as source:
            source.write(text)
        return path

    # Cases ----------------------------------------------------------------

    def test_a_new_data_base_holds_what_was_committed(self):
        def layer(d):
            return d.CreateLayer("coast", None, ogr.wkbLineString)

        def outside_then_rolled_back(d):
            made = layer(d)
            self.add(made)
            self.add(made)
            d.StartTransaction()
            self.add(made)
            d.RollbackTransaction()

        def rolled_back_then_outside(d):
            made = layer(d)
            d.StartTransaction()
            d.RollbackTransaction()
            self.add(made)
            self.add(made)

        def transaction_before_the_layer(d):
            d.StartTransaction()
            made = layer(d)
            d.RollbackTransaction()
            self.add(made)
            self.add(made)

        def gdal_3_10_failed_run(d):
            made = layer(d)
            d.StartTransaction()
            self.add(made)
            self.add_refused(made)
            d.RollbackTransaction()
            d.FlushCache()

        def a_commit_then_a_failed_group(d):
            made = layer(d)
            d.StartTransaction()
            self.add(made)
            d.CommitTransaction()
            d.StartTransaction()
            self.add(made)
            self.add_refused(made)
            d.RollbackTransaction()
            d.FlushCache()

        def closed_within_a_transaction(d):
            made = layer(d)
            self.add(made)
            d.StartTransaction()
            self.add(made)

        cases = [
            ("add, add, StartTransaction, add, Rollback, close", outside_then_rolled_back, 2),
            ("StartTransaction, Rollback, add, add, close", rolled_back_then_outside, 2),
            ("StartTransaction, CreateLayer, Rollback, add, add", transaction_before_the_layer, 2),
            ("GDAL 3.10's ogr2ogr failing: Rollback, FlushCache, Close", gdal_3_10_failed_run,
             NONE),
            ("a committed group, a failed one, Rollback, FlushCache", a_commit_then_a_failed_group,
             1),
            ("closed within a transaction", closed_within_a_transaction, 1),
        ]
        for label, steps, expected in cases:
            with self.subTest(label):
                self.messages = []
                self.collect()
                try:
                    dataset = gdal.GetDriverByName("SEGDB").Create(self.index, 0, 0, 0,
                                                                   gdal.GDT_Unknown)
                    steps(dataset)
                    dataset = None
                finally:
                    gdal.PopErrorHandler()
                self.assertEqual(self.left(), expected)
                # The close says nothing: a client's own error stays what its user sees.
                self.assertEqual(self.warnings(), [])
                for path in (self.index, self.coordinates):
                    if os.path.exists(path):
                        os.unlink(path)

    def test_the_old_data_base_stays_until_its_replacement_commits(self):
        def delete(d):
            d.DeleteLayer(0)
            self.assertEqual(d.GetLayerCount(), 0)
            self.assertIsNone(d.GetLayerByName("GRID1"))
            self.assertEqual(self.contents(), old)

        def delete_and_roll_back(d):
            d.StartTransaction()
            delete(d)
            d.RollbackTransaction()
            self.assertEqual(d.GetLayerCount(), 1)

        def delete_and_replace(d):
            delete(d)
            made = d.CreateLayer("coast", None, ogr.wkbLineString)
            self.assertIsNotNone(d.GetLayerByName("coast"))
            self.add(made)
            self.assertEqual(self.contents(), old)

        def replacement_fails(d):
            d.StartTransaction()
            delete(d)
            made = d.CreateLayer("coast", None, ogr.wkbLineString)
            self.add(made)
            self.add_refused(made)
            d.RollbackTransaction()
            d.FlushCache()

        def append_outside_then_rolled_back(d):
            layer = d.GetLayer(0)
            self.add(layer)
            d.StartTransaction()
            self.add(layer)
            d.RollbackTransaction()
            d.FlushCache()

        cases = [
            ("StartTransaction, DeleteLayer, Rollback", delete_and_roll_back, OLD),
            ("DeleteLayer, CreateLayer, add, close", delete_and_replace, 1),
            ("DeleteLayer alone", delete, NONE),
            ("StartTransaction, DeleteLayer, CreateLayer, add, a refused feature, Rollback, "
             "FlushCache", replacement_fails, OLD),
            ("append, StartTransaction, append, Rollback, FlushCache",
             append_outside_then_rolled_back, 13),
        ]
        for label, steps, expected in cases:
            with self.subTest(label):
                old = self.talvik_grid1()
                dataset = gdal.OpenEx(self.index, gdal.OF_VECTOR | gdal.OF_UPDATE)
                steps(dataset)
                dataset = None
                self.assertEqual(self.left(old), expected)
                for path in (self.index, self.coordinates):
                    if os.path.exists(path):
                        os.unlink(path)

    def test_ogr2ogr_overwrite_with_a_failing_feature_keeps_the_data_base(self):
        old = self.talvik_grid1()
        self.write_source("bad.geojson", lines_geojson(5, bad_code_at=3))
        run = self.program("ogr2ogr", "-overwrite", "GRID1.NDX", "bad.geojson")
        self.assertNotEqual(run.returncode, 0)
        self.assertIn("is not a number", run.stderr)
        self.assertEqual(self.left(old), OLD)
        self.write_source("good.geojson", lines_geojson(5))
        run = self.program("ogr2ogr", "-overwrite", "GRID1.NDX", "good.geojson")
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(self.left(old), 5)

    def test_a_refused_layer_leaves_no_file_even_without_a_close(self):
        # GRASS's v.out.ogr of a point map: the layer is refused and the
        # program ends without closing the data set.
        script = (
            "import os\nfrom osgeo import gdal, ogr\ngdal.UseExceptions()\n"
            f"d = gdal.GetDriverByName('SEGDB').Create({self.index!r}, 0, 0, 0, gdal.GDT_Unknown)\n"
            "try:\n    d.CreateLayer('points', None, ogr.wkbPoint)\n"
            "except RuntimeError:\n    pass\nos._exit(0)\n")
        run = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True,
                             env=tool_environment(), timeout=60)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(os.listdir(self.folder.name), [])

    def test_targets_that_cannot_be_written_at_random_positions_are_refused(self):
        self.write_source("good.geojson", lines_geojson(3))
        for target in ("/vsizip/out.zip/LINES.NDX", "/vsistdout/LINES.NDX"):
            with self.subTest(target):
                run = self.program("ogr2ogr", "-f", "SEGDB", target, "good.geojson")
                self.assertNotEqual(run.returncode, 0)
                self.assertIn("written at random positions", run.stderr)
                self.assertNotIn("Path not found", run.stderr)
                self.assertEqual(sorted(os.listdir(self.folder.name)), ["good.geojson"])

    def test_a_source_of_several_layers_is_told_how_to_name_one(self):
        source = os.path.join(self.folder.name, "two.gpkg")
        package = gdal.GetDriverByName("GPKG").Create(source, 0, 0, 0, gdal.GDT_Unknown)
        for name in ("coast", "rivers"):
            layer = package.CreateLayer(name, None, ogr.wkbLineString)
            self.add(layer)
        package = None
        run = self.program("ogr2ogr", "-f", "SEGDB", "LINES.NDX", "two.gpkg")
        self.assertNotEqual(run.returncode, 0)
        self.assertIn("a segment data base holds one layer", run.stderr)
        self.assertIn("ogr2ogr -f SEGDB OUT.NDX SOURCE rivers", run.stderr)

    def test_a_killed_creation_is_taken_over_by_the_next(self):
        self.write_source("many.geojson", lines_geojson(4000, points=50))
        # What a creation killed at its first sync leaves.
        with open(os.path.join(self.folder.name, "NEW.NDX"), "wb"):
            pass
        with open(os.path.join(self.folder.name, "NEW.LSF"), "wb") as coordinates:
            coordinates.write(bytes(80))
        for delay in (None, 0.05, 0.2, 0.5):
            with self.subTest(delay=delay):
                if delay is not None:
                    killed = subprocess.Popen(["ogr2ogr", "-f", "SEGDB", "NEW.NDX",
                                               "many.geojson"], cwd=self.folder.name,
                                              env=tool_environment(),
                                              stderr=subprocess.DEVNULL)
                    time.sleep(delay)
                    killed.kill()
                    killed.wait()
                    if killed.returncode == 0:
                        os.unlink(os.path.join(self.folder.name, "NEW.NDX"))
                        os.unlink(os.path.join(self.folder.name, "NEW.LSF"))
                run = self.program("ogr2ogr", "-f", "SEGDB", "NEW.NDX", "many.geojson")
                self.assertEqual(run.returncode, 0, run.stderr)
                self.index = os.path.join(self.folder.name, "NEW.NDX")
                self.coordinates = os.path.join(self.folder.name, "NEW.LSF")
                self.assertEqual(self.left(), 4000)
                os.unlink(self.index)
                os.unlink(self.coordinates)

    def test_a_full_medium_leaves_the_last_commit_exactly(self):
        self.write_source("many.geojson", lines_geojson(300, points=100))
        # 40 KiB a file: groups of 5 lines of 100 points (8,000 bytes of
        # coordinate records) until the medium is full mid-group.
        run = self.program("ogr2ogr", "-gt", "5", "-f", "SEGDB", "GRID1.NDX", "many.geojson",
                           limit=40960)
        self.assertNotEqual(run.returncode, 0)
        self.assertIn("Disk full (failure 61)", run.stderr)
        self.assertNotIn("no transaction is open", run.stderr)
        count = self.left()
        self.assertGreater(count, 0)  # the groups committed before the medium was full
        # An append onto the full medium leaves that commit as it is.
        before = self.contents()
        run = self.program("ogr2ogr", "-update", "-append", "-gt", "5", "GRID1.NDX",
                           "many.geojson", limit=40960)
        self.assertNotEqual(run.returncode, 0)
        after = self.left(before)  # a whole commit: the old one, or one more group
        self.assertTrue(after == OLD or after > count, after)


if __name__ == "__main__":
    client.main()
