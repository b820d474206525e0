#!/usr/bin/env python3
"""GDAL's Python bindings (osgeo) on a data base written by the built talvik,
through the built plugin: the data set's file list names both files as they
are spelt, in every letter case the driver opens; a data base without its
coordinate file is refused with the driver's message naming that file; the
layer carries TITLE and COMPLETE. Skipped (status 77) where the bindings
are missing.

    osgeo_client_test.py TALVIK PLUGIN_DIR
"""
import os
import shutil
import tempfile
import unittest

import client_support as client

try:
    from osgeo import gdal
except ImportError as error:
    client.skip(f"GDAL's Python bindings are missing ({error}); Debian's python3-gdal "
                "provides them")


class OsgeoClientTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        gdal.UseExceptions()
        gdal.SetConfigOption("GDAL_DRIVER_PATH", client.PLUGIN_DIR)
        gdal.AllRegister()
        cls.folder = tempfile.TemporaryDirectory()
        run = client.run_talvik(cls.folder.name)
        assert run.returncode == 0, run.stdout + run.stderr

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def spelt(self, index, coordinates):
        """A folder holding the example as INDEX and COORDINATES (None: none)."""
        folder = tempfile.mkdtemp(dir=self.folder.name)
        shutil.copy(os.path.join(self.folder.name, "GRID1.NDX"), os.path.join(folder, index))
        if coordinates:
            shutil.copy(os.path.join(self.folder.name, "GRID1.LSF"),
                        os.path.join(folder, coordinates))
        return folder

    def test_file_list_names_both_files_as_spelt(self):
        for index, coordinates in [("GRID1.NDX", "GRID1.LSF"), ("grid1.ndx", "grid1.lsf"),
                                   ("grid1.ndx", "grid1.LSF"), ("Grid1.Ndx", "Grid1.lsf")]:
            with self.subTest(index=index, coordinates=coordinates):
                folder = self.spelt(index, coordinates)
                dataset = gdal.OpenEx(os.path.join(folder, index), gdal.OF_VECTOR)
                self.assertEqual(dataset.GetDriver().ShortName, "SEGDB")
                self.assertEqual(dataset.GetFileList(),
                                 [os.path.join(folder, index), os.path.join(folder, coordinates)])
                layer = dataset.GetLayer(0)
                self.assertEqual(layer.GetFeatureCount(), 12)
                self.assertEqual(layer.GetMetadata(), dataset.GetMetadata() | {
                    "IDENTIFIER": "GRID1", "DESCRIPTION": "Segment data base, complete"})
                self.assertEqual(dataset.GetMetadata(), {"TITLE": "GRID1", "COMPLETE": "YES"})

    def test_missing_coordinate_file_is_named(self):
        folder = self.spelt("GRID1.NDX", None)
        index = os.path.join(folder, "GRID1.NDX")
        with self.assertRaises(RuntimeError) as refused:
            gdal.OpenEx(index, gdal.OF_VECTOR)
        self.assertEqual(str(refused.exception),
                         f"{index}: its coordinate file {os.path.join(folder, 'GRID1.LSF')} "
                         "cannot be opened: No such file or directory")


if __name__ == "__main__":
    client.main()
