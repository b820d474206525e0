#!/usr/bin/env python3
"""GDAL's Python bindings (osgeo) on a data base written by the built talvik,
through the built plugin: the data set's file list names both files as they
are spelt, in every letter case the driver opens; a data base without its
coordinate file is refused with the driver's message naming that file; the
layer carries TITLE and COMPLETE. Written through osgeo: coordinates in the
GIS order (longitude, easting first) whatever axis order the system that
ImportFromEPSG gives declares; a layer without a geometry field refused with
the reason. Skipped (status 77) where the bindings are missing.

    osgeo_client_test.py TALVIK PLUGIN_DIR
"""
import os
import shutil
import tempfile
import unittest

import client_support as client

try:
    from osgeo import gdal, ogr, osr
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


    def test_coordinates_are_taken_in_gis_order(self):
        # Wellington in New Zealand's EPSG:2193, whose axes are northing,
        # easting; EPSG:4326's are latitude, longitude.
        wellington = [(174.7761995, -41.2865043), (174.7904091, -41.2672131)]
        cases = [
            (4326, False, [(-105.0, 40.0), (-104.5, 40.5)], [(-105.0, 40.0), (-104.5, 40.5)]),
            (4326, True, [(-105.0, 40.0), (-104.5, 40.5)], [(-105.0, 40.0), (-104.5, 40.5)]),
            (2193, False, [(1748735.5, 5427916.0), (1749969.6, 5430033.3)], wellington),
            (2193, True, [(1748735.5, 5427916.0), (1749969.6, 5430033.3)], wellington),
        ]
        for epsg, on_geometry, given, expected in cases:
            with self.subTest(epsg=epsg, on_geometry=on_geometry):
                folder = tempfile.mkdtemp(dir=self.folder.name)
                index = os.path.join(folder, "LINES.NDX")
                srs = osr.SpatialReference()
                srs.ImportFromEPSG(epsg)
                dataset = gdal.GetDriverByName("SEGDB").Create(index, 0, 0, 0, gdal.GDT_Unknown)
                layer = dataset.CreateLayer("lines", srs, ogr.wkbLineString)
                feature = ogr.Feature(layer.GetLayerDefn())
                line = ogr.Geometry(ogr.wkbLineString)
                for x, y in given:
                    line.AddPoint_2D(x, y)
                if on_geometry:
                    line.AssignSpatialReference(srs)
                feature.SetGeometry(line)
                layer.CreateFeature(feature)
                feature = layer = dataset = None
                dataset = gdal.OpenEx(index, gdal.OF_VECTOR)
                read = dataset.GetLayer(0).GetNextFeature()
                points = read.GetGeometryRef().GetPoints()
                self.assertEqual(len(points), len(expected))
                for (x, y), (longitude, latitude) in zip(points, expected):
                    self.assertAlmostEqual(x, longitude, places=5)
                    self.assertAlmostEqual(y, latitude, places=5)

    def test_layer_without_geometry_field_is_refused(self):
        folder = tempfile.mkdtemp(dir=self.folder.name)
        dataset = gdal.GetDriverByName("SEGDB").Create(os.path.join(folder, "TABLE.NDX"), 0, 0,
                                                       0, gdal.GDT_Unknown)
        with self.assertRaises(RuntimeError) as refused:
            dataset.CreateLayer("towns", None, ogr.wkbNone)
        self.assertEqual(str(refused.exception),
                         "SEGDB: layer towns has no geometry field: a segment data base holds "
                         "lines and rings, and cannot store a table of attributes alone")
        dataset = None


if __name__ == "__main__":
    client.main()
