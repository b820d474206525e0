#!/usr/bin/env python3
"""QGIS, headless through PyQGIS, adding features to a data base written by
the built talvik, in an edit session through the built plugin: a commit of
edits stores all of them in one commit; a commit with one feature that the
driver refuses (a code that no single-precision value holds) stores none,
says so, and leaves the files byte for byte as they were. Skipped (status
77) where PyQGIS is missing.

    qgis_editing_test.py TALVIK PLUGIN_DIR
"""
import os
import tempfile
import unittest

import client_support as client

os.environ.setdefault("QT_QPA_PLATFORM", "offscreen")
try:
    from qgis.core import QgsApplication, QgsFeature, QgsGeometry, QgsPointXY, QgsVectorLayer
except ImportError as error:
    client.skip(f"PyQGIS is missing ({error}); Debian's python3-qgis provides it")


class QgisEditingTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        os.environ["GDAL_DRIVER_PATH"] = client.PLUGIN_DIR
        cls.app = QgsApplication([], False)
        cls.app.initQgis()

    @classmethod
    def tearDownClass(cls):
        cls.app.exitQgis()

    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        run = client.run_talvik(self.folder.name)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        self.index = os.path.join(self.folder.name, "GRID1.NDX")

    def tearDown(self):
        self.folder.cleanup()

    def files(self):
        contents = []
        for name in ("GRID1.NDX", "GRID1.LSF"):
            with open(os.path.join(self.folder.name, name), "rb") as file:
                contents.append(file.read())
        return contents

    def commit(self, codes):
        """An edit session adding one line per code; commitChanges' result and errors."""
        layer = QgsVectorLayer(self.index, "grid", "ogr")
        self.assertTrue(layer.isValid())
        self.assertTrue(layer.startEditing())
        for number, code in enumerate(codes):
            feature = QgsFeature(layer.fields())
            feature.setAttribute("code", code)
            feature.setGeometry(QgsGeometry.fromPolylineXY(
                [QgsPointXY(-104.0 + number, 40.0), QgsPointXY(-104.0 + number, 41.0)]))
            self.assertTrue(layer.addFeature(feature))
        committed = layer.commitChanges()
        errors = list(layer.commitErrors())
        if not committed:
            layer.rollBack()
        del layer
        return committed, errors

    def count(self):
        layer = QgsVectorLayer(self.index, "grid", "ogr")
        return layer.featureCount()

    def test_a_commit_of_edits_stores_every_feature(self):
        committed, errors = self.commit([7, 8, 9])
        self.assertTrue(committed, errors)
        self.assertEqual(self.count(), 15)

    def test_a_commit_with_a_refused_feature_stores_none_of_them(self):
        before = self.files()
        committed, errors = self.commit([7, 1e39, 9])
        self.assertFalse(committed)
        self.assertTrue(any("single-precision" in error for error in errors), errors)
        self.assertEqual(self.files(), before)
        self.assertEqual(self.count(), 12)


if __name__ == "__main__":
    client.main()
