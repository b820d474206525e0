#!/usr/bin/env python3
"""Deleting and replacing data bases through GDAL's Python bindings (osgeo)
and GDAL's programs, with the built plugin: while the built talvik writes a
data base (held still by SIGSTOP once its files are there), every delete and
every replace is refused with the driver's message and the files stay, and
talvik then finishes its data base; an unlocked data base is deleted, both
files, and replaced. Skipped (status 77) where the bindings are missing.

    osgeo_modes_test.py TALVIK PLUGIN_DIR
"""
import os
import signal
import subprocess
import tempfile
import time
import unittest

import client_support as client

try:
    from osgeo import gdal, ogr
except ImportError as error:
    client.skip(f"GDAL's Python bindings are missing ({error}); Debian's python3-gdal "
                "provides them")

# 40N-41N, 106W-105W at 10 seconds both ways: 361 parallels and 361
# meridians of 360 pieces each, 1,690,000 coordinate records: seconds of
# writing.
LARGE = "GRID1\nLARGE\n5\n40,0,0,N\n41,0,0,N\n0,0,10\n106,0,0,W\n105,0,0,W\n0,0,10\n"
LARGE_SEGMENTS = 2 * 361 * 360
WRITING = ("another program (talvik, or a GIS program through this driver) is writing the data "
           "base; nothing was changed")
COAST = ('{"type": "FeatureCollection", "features": [{"type": "Feature", "properties": '
         '{"code": 3}, "geometry": {"type": "LineString", "coordinates": [[1, 2], [3, 4]]}}]}')


def tool_environment():
    return dict(os.environ, GDAL_DRIVER_PATH=client.PLUGIN_DIR, ASAN_OPTIONS="detect_leaks=0")


class OsgeoModesTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        gdal.UseExceptions()
        ogr.UseExceptions()
        gdal.SetConfigOption("GDAL_DRIVER_PATH", client.PLUGIN_DIR)
        gdal.AllRegister()

    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.index = os.path.join(self.folder.name, "GRID1.NDX")
        self.coordinates = os.path.join(self.folder.name, "GRID1.LSF")
        self.source = os.path.join(self.folder.name, "coast.geojson")
        with open(self.source, "w", encoding="ascii") as source:
            source.write(COAST)

    def tearDown(self):
        self.folder.cleanup()

    def feature_count(self):
        dataset = gdal.OpenEx(self.index, gdal.OF_VECTOR)
        self.assertEqual(dataset.GetMetadataItem("COMPLETE"), "YES")
        return dataset.GetLayer(0).GetFeatureCount()

    def replacements(self):
        """Every way a client deletes or replaces GRID1: (label, call); each
        call returns the text of its refusal, or None when it succeeded."""
        def raised(work):
            """Every error the call reports, when it fails."""
            messages = []
            gdal.PushErrorHandler(lambda kind, number, text: messages.append(text))
            try:
                work()
            except RuntimeError as error:
                return "\n".join(messages + [str(error)])
            finally:
                gdal.PopErrorHandler()
            return None

        def program(*arguments):
            done = subprocess.run(arguments, cwd=self.folder.name, capture_output=True,
                                  text=True, env=tool_environment(), timeout=60)
            # gdalmanage delete (GDAL 3.6) ends with 0 whatever the delete did.
            failed = done.returncode != 0 or "ERROR" in done.stderr
            return done.stderr if failed else None

        return [
            ("GDAL's Delete", lambda: raised(
                lambda: gdal.GetDriverByName("SEGDB").Delete(self.index))),
            ("OGR's DeleteDataSource", lambda: raised(
                lambda: ogr.GetDriverByName("SEGDB").DeleteDataSource(self.index))),
            ("gdal.VectorTranslate over it", lambda: raised(
                lambda: gdal.VectorTranslate(self.index, self.source, format="SEGDB"))),
            ("gdalmanage delete", lambda: program("gdalmanage", "delete", "GRID1.NDX")),
            ("ogr2ogr over it", lambda: program("ogr2ogr", "-f", "SEGDB", "GRID1.NDX",
                                                "coast.geojson")),
            ("ogr2ogr -overwrite", lambda: program("ogr2ogr", "-overwrite", "GRID1.NDX",
                                                   "coast.geojson")),
        ]

    def test_a_data_base_talvik_is_writing_is_never_deleted_or_replaced(self):
        talvik = subprocess.Popen([client.TALVIK], stdin=subprocess.PIPE,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                  cwd=self.folder.name)
        try:
            talvik.stdin.write(LARGE.encode())
            talvik.stdin.close()
            deadline = time.monotonic() + 20
            while (talvik.poll() is None and not os.path.exists(self.coordinates)
                   and time.monotonic() < deadline):
                time.sleep(0.001)
            self.assertTrue(os.path.exists(self.coordinates))
            talvik.send_signal(signal.SIGSTOP)
            self.assertIsNone(talvik.poll(), "talvik finished before it could be held still")
            files = [os.stat(path).st_ino for path in (self.index, self.coordinates)]
            for label, replace in self.replacements():
                with self.subTest(label):
                    refusal = replace()
                    self.assertIsNotNone(refusal)
                    self.assertIn(WRITING, refusal)
                    self.assertEqual([os.stat(path).st_ino
                                      for path in (self.index, self.coordinates)], files)
            talvik.send_signal(signal.SIGCONT)
            self.assertEqual(talvik.wait(timeout=120), 0)
        finally:
            if talvik.poll() is None:
                talvik.kill()
                talvik.wait()
        self.assertEqual(self.feature_count(), LARGE_SEGMENTS)

    def test_an_unlocked_data_base_is_deleted_or_replaced(self):
        for label, replace in self.replacements():
            with self.subTest(label):
                run = client.run_talvik(self.folder.name)
                self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
                self.assertEqual(self.feature_count(), 12)
                self.assertIsNone(replace())
                if "Delete" in label or "delete" in label:
                    self.assertFalse(os.path.exists(self.index))
                    self.assertFalse(os.path.exists(self.coordinates))
                else:
                    self.assertEqual(self.feature_count(), 1)
                    for path in (self.index, self.coordinates):
                        os.unlink(path)


if __name__ == "__main__":
    client.main()
