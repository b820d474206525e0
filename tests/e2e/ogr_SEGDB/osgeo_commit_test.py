#!/usr/bin/env python3
"""GDAL's Python bindings (osgeo) writing through the built plugin under a
file size limit that the commit meets: the failure reaches the caller as
an exception of the call that commits (FlushCache, CommitTransaction), not
only as a message of the close, and the data base is left as it was (a new
one not at all). Skipped (status 77) where the bindings are missing.

    osgeo_commit_test.py TALVIK PLUGIN_DIR
"""
import os
import resource
import signal
import tempfile
import unittest

import client_support as client

try:
    from osgeo import gdal, ogr
except ImportError as error:
    client.skip(f"GDAL's Python bindings are missing ({error}); Debian's python3-gdal "
                "provides them")

LIMIT = 40960  # bytes a file may hold: less than the lines below need


class OsgeoCommitTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        gdal.UseExceptions()
        gdal.SetConfigOption("GDAL_DRIVER_PATH", client.PLUGIN_DIR)
        gdal.AllRegister()
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)  # a refused write, not a signal

    @staticmethod
    def contents(folder):
        found = []
        for name in ("GRID1.NDX", "GRID1.LSF"):
            with open(os.path.join(folder, name), "rb") as file:
                found.append(file.read())
        return found

    def write_lines(self, layer):
        """30 lines of 100 points: 48,000 bytes of coordinate records, held in buffers."""
        for line in range(30):
            feature = ogr.Feature(layer.GetLayerDefn())
            points = ",".join(f"{p * 0.01} {40 + line * 0.01}" for p in range(100))
            feature.SetGeometry(ogr.CreateGeometryFromWkt(f"LINESTRING ({points})"))
            self.assertEqual(layer.CreateFeature(feature), ogr.OGRERR_NONE)

    def test_a_failed_commit_raises_and_leaves_the_data_base_as_it_was(self):
        for append in (False, True):
            for transaction in (False, True):
                with self.subTest(append=append, transaction=transaction), \
                        tempfile.TemporaryDirectory() as folder:
                    before = None
                    if append:
                        run = client.run_talvik(folder)
                        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
                        before = self.contents(folder)
                        dataset = gdal.OpenEx(os.path.join(folder, "GRID1.NDX"),
                                              gdal.OF_VECTOR | gdal.OF_UPDATE)
                        layer = dataset.GetLayer(0)
                    else:
                        dataset = gdal.GetDriverByName("SEGDB").Create(
                            os.path.join(folder, "GRID1.NDX"), 0, 0, 0, gdal.GDT_Unknown)
                        layer = dataset.CreateLayer("lines", geom_type=ogr.wkbLineString)
                    if transaction:
                        dataset.StartTransaction()
                    soft, hard = resource.getrlimit(resource.RLIMIT_FSIZE)
                    resource.setrlimit(resource.RLIMIT_FSIZE, (LIMIT, hard))
                    try:
                        self.write_lines(layer)
                        with self.assertRaises(RuntimeError) as raised:
                            if transaction:
                                dataset.CommitTransaction()
                            else:
                                dataset.FlushCache()
                    finally:
                        resource.setrlimit(resource.RLIMIT_FSIZE, (soft, hard))
                    self.assertIn("Disk full (failure 61)", str(raised.exception))
                    del layer
                    dataset = None
                    if append:
                        self.assertEqual(self.contents(folder), before)
                    else:
                        self.assertEqual(sorted(os.listdir(folder)), [])


if __name__ == "__main__":
    client.main()
