#!/usr/bin/env python3
"""GDAL's Python bindings (osgeo) reading a grid of 840 segments written by
the built talvik, through the built plugin: ignored fields (the geometry and
a field left out, the rest as in a full read), SetNextByIndex straight to any
feature, and spatial and FID filters that give exactly what GDAL's
brute-force filter gives on a memory copy of the same features. Skipped
(status 77) where the bindings are missing.

    osgeo_reading_test.py TALVIK PLUGIN_DIR
"""
import random
import tempfile
import unittest

import client_support as client

try:
    from osgeo import gdal, ogr
except ImportError as error:
    client.skip(f"GDAL's Python bindings are missing ({error}); Debian's python3-gdal "
                "provides them")

# 40N to 42N, 106W to 104W, both spacings 6 minutes: 21 meridians and 21
# parallels of 20 pieces each.
ANSWERS = "GRID1\nGRID1\n5\n40,0,0,N\n42,0,0,N\n0,6,0\n106,0,0,W\n104,0,0,W\n0,6,0\n"
SEGMENTS = 840


def fids(layer):
    layer.ResetReading()
    return [feature.GetFID() for feature in layer]


class OsgeoReadingTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        gdal.UseExceptions()
        gdal.SetConfigOption("GDAL_DRIVER_PATH", client.PLUGIN_DIR)
        gdal.AllRegister()
        cls.folder = tempfile.TemporaryDirectory()
        run = client.run_talvik(cls.folder.name, ANSWERS)
        assert run.returncode == 0, run.stdout + run.stderr
        cls.index = f"{cls.folder.name}/GRID1.NDX"

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def setUp(self):
        self.dataset = gdal.OpenEx(self.index, gdal.OF_VECTOR)
        self.layer = self.dataset.GetLayer(0)
        self.assertEqual(self.layer.GetFeatureCount(), SEGMENTS)

    def test_ignored_fields_leave_out_the_geometry_and_those_fields(self):
        self.assertTrue(self.layer.TestCapability(ogr.OLCIgnoreFields))
        self.layer.ResetReading()
        full = [(f.GetFID(), f.GetField("code"), f.GetField("last_record")) for f in self.layer]
        self.layer.SetIgnoredFields(["OGR_GEOMETRY", "aux1"])
        self.layer.ResetReading()
        found = []
        for feature in self.layer:
            self.assertIsNone(feature.GetGeometryRef())
            self.assertFalse(feature.IsFieldSet("aux1"))
            found.append((feature.GetFID(), feature.GetField("code"),
                          feature.GetField("last_record")))
        self.assertEqual(found, full)
        self.assertIsNone(self.layer.GetFeature(SEGMENTS).GetGeometryRef())

    def test_set_next_by_index_goes_to_that_feature(self):
        self.assertTrue(self.layer.TestCapability(ogr.OLCFastSetNextByIndex))
        order = fids(self.layer)
        for index in [0, 1, 419, 420, 838, 839]:
            with self.subTest(index=index):
                self.layer.SetNextByIndex(index)
                self.assertEqual(self.layer.GetNextFeature().GetFID(), order[index])
                if index + 1 < SEGMENTS:
                    self.assertEqual(self.layer.GetNextFeature().GetFID(), order[index + 1])
        self.layer.SetNextByIndex(SEGMENTS)
        self.assertIsNone(self.layer.GetNextFeature())

    def test_filters_give_what_the_brute_force_filter_gives(self):
        self.assertTrue(self.layer.TestCapability(ogr.OLCFastSpatialFilter))
        memory = gdal.GetDriverByName("Memory").Create("", 0, 0, 0, gdal.GDT_Unknown)
        copy = memory.CopyLayer(self.layer, "copy")
        self.assertEqual(fids(copy), fids(self.layer))
        generator = random.Random(16)
        windows = [(-105.1, 40.9, -104.9, 41.1), (-106, 40, -106, 40), (-106, 42, -104, 42),
                   (-105.3, 41.0, -105.3, 41.5), (-110, 30, -100, 50), (-103, 40, -102, 42)]
        for _ in range(40):
            x, y = generator.uniform(-106.2, -104), generator.uniform(39.8, 42)
            windows.append((x, y, x + generator.uniform(0, 0.5), y + generator.uniform(0, 0.5)))
        for window in windows:
            for where in [None, "FID = 25", "segment = 440"]:
                with self.subTest(window=window, where=where):
                    for layer in (self.layer, copy):
                        layer.SetSpatialFilterRect(*window)
                        layer.SetAttributeFilter(where)
                    self.assertEqual(fids(self.layer), fids(copy))


if __name__ == "__main__":
    client.main()
