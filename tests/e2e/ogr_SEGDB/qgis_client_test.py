#!/usr/bin/env python3
"""QGIS, headless through PyQGIS, opens a data base written by the built
talvik through the built plugin (GDAL_DRIVER_PATH): a valid layer with the
grid's feature count, extent, coordinate system and title; and a render of a
zoomed window shows the grid's lines where they belong and nothing between
them. QGIS writes data bases too: QgsVectorFileWriter's four actions on an
existing data base replace it or append to it as they say, its lines of New
Zealand's northing-first system lie where they belong, a table without
geometry is refused with the reason, and features added in an edit session
are appended. Skipped (status 77) where PyQGIS is missing.

    qgis_client_test.py TALVIK PLUGIN_DIR
"""
import os
import tempfile
import unittest

import client_support as client

os.environ.setdefault("QT_QPA_PLATFORM", "offscreen")
try:
    from qgis.core import (QgsApplication, QgsCoordinateTransformContext, QgsFeature,
                           QgsGeometry, QgsMapRendererSequentialJob, QgsMapSettings,
                           QgsPointXY, QgsProject, QgsRectangle, QgsVectorFileWriter,
                           QgsVectorLayer)
    from qgis.PyQt.QtCore import QSize
    from qgis.PyQt.QtGui import QColor
except ImportError as error:
    client.skip(f"PyQGIS is missing ({error}); Debian's python3-qgis provides it")
try:
    from osgeo import gdal
except ImportError:
    gdal = None

# 40N-41N, 106W-105W at 10 minutes both ways: 7 parallels and 7 meridians,
# each cut into 6 pieces.
ANSWERS = "FINE\nFINE GRID\n7\n40,0,0,N\n41,0,0,N\n0,10,0\n106,0,0,W\n105,0,0,W\n0,10,0\n"
STEP = 1 / 6


class QgisClientTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        run = client.run_talvik(cls.folder.name, ANSWERS)
        assert run.returncode == 0, run.stdout + run.stderr
        os.environ["GDAL_DRIVER_PATH"] = client.PLUGIN_DIR
        cls.app = QgsApplication([], False)
        cls.app.initQgis()
        cls.layer = QgsVectorLayer(os.path.join(cls.folder.name, "FINE.NDX"), "fine", "ogr")

    @classmethod
    def tearDownClass(cls):
        del cls.layer
        cls.app.exitQgis()
        cls.folder.cleanup()

    def test_file_writer_puts_lines_where_they_belong_and_refuses_a_table(self):
        options = QgsVectorFileWriter.SaveVectorOptions()
        options.driverName = "SEGDB"
        with tempfile.TemporaryDirectory() as folder:
            # Wellington in EPSG:2193, whose axes are northing, easting.
            lines = QgsVectorLayer("LineString?crs=EPSG:2193&field=code:integer", "lines",
                                   "memory")
            feature = QgsFeature(lines.fields())
            feature.setAttributes([4])
            feature.setGeometry(QgsGeometry.fromWkt(
                "LINESTRING (1748735.5 5427916, 1749969.6 5430033.3)"))
            lines.dataProvider().addFeatures([feature])
            index = os.path.join(folder, "WELL.NDX")
            written = QgsVectorFileWriter.writeAsVectorFormatV3(
                lines, index, QgsCoordinateTransformContext(), options)
            self.assertEqual(written[0], QgsVectorFileWriter.NoError, written)
            read = QgsVectorLayer(index, "well", "ogr")
            self.assertEqual([(f.geometry().asWkt(6), f["code"]) for f in read.getFeatures()],
                             [("LineString (174.776199 -41.286504, 174.790409 -41.267213)", 4)])
            del read

            table = QgsVectorLayer("None?field=name:string", "towns", "memory")
            feature = QgsFeature(table.fields())
            feature.setAttributes(["North"])
            table.dataProvider().addFeatures([feature])
            refused = QgsVectorFileWriter.writeAsVectorFormatV3(
                table, os.path.join(folder, "TOWNS.NDX"), QgsCoordinateTransformContext(),
                options)
            self.assertNotEqual(refused[0], QgsVectorFileWriter.NoError)
            self.assertIn("SEGDB: layer TOWNS has no geometry field: a segment data base holds "
                          "lines and rings", refused[1])

            # A point output (QGIS Processing's centroids, say) is refused,
            # and leaves no file behind.
            points = QgsVectorLayer("Point?crs=EPSG:4326&field=code:integer", "towns", "memory")
            feature = QgsFeature(points.fields())
            feature.setAttributes([1])
            feature.setGeometry(QgsGeometry.fromWkt("POINT (174.78 -41.29)"))
            points.dataProvider().addFeatures([feature])
            refused = QgsVectorFileWriter.writeAsVectorFormatV3(
                points, os.path.join(folder, "POINTS.NDX"), QgsCoordinateTransformContext(),
                options)
            self.assertNotEqual(refused[0], QgsVectorFileWriter.NoError)
            self.assertIn("not Point geometries", refused[1])
            self.assertEqual(sorted(name for name in os.listdir(folder)
                                    if name.upper().startswith("POINTS")), [])

    def test_layer_has_the_grids_count_extent_crs_and_title(self):
        layer = self.layer
        self.assertTrue(layer.isValid())
        self.assertEqual(layer.dataProvider().storageType(), "SEGDB")
        self.assertEqual(layer.featureCount(), 7 * 6 + 7 * 6)
        self.assertEqual(sum(1 for _ in layer.getFeatures()), 84)
        extent = layer.extent()
        self.assertEqual((extent.xMinimum(), extent.yMinimum(), extent.xMaximum(),
                          extent.yMaximum()), (-106.0, 40.0, -105.0, 41.0))
        self.assertEqual(layer.crs().authid(), "EPSG:4326")
        self.assertEqual(layer.metadata().title(), "FINE GRID")
        self.assertIn("complete", layer.metadata().abstract())
        self.assertEqual([f.name() for f in layer.fields()],
                         ["segment", "code", "first_record", "last_record", "aux1", "aux2"])

    def test_zoomed_render_draws_the_lines_where_they_belong(self):
        layer = self.layer
        symbol = layer.renderer().symbol()
        symbol.setColor(QColor("black"))
        symbol.setWidth(0.3)  # millimetres: a line a pixel or two wide at 96 dpi
        settings = QgsMapSettings()
        settings.setLayers([layer])
        settings.setDestinationCrs(layer.crs())
        settings.setBackgroundColor(QColor("white"))
        settings.setOutputDpi(96)
        settings.setOutputSize(QSize(300, 300))
        # A window around the grid's centre: meridians at 105 40', 105 30'
        # and 105 20' W, parallels at 40 20', 40 30' and 40 40' N.
        settings.setExtent(QgsRectangle(-105.75, 40.25, -105.25, 40.75))
        job = QgsMapRendererSequentialJob(settings)
        job.start()
        job.waitForFinished()
        image = job.renderedImage()
        self.assertEqual((image.width(), image.height()), (300, 300))
        to_pixel = settings.mapToPixel()

        def dark(x, y):
            return QColor(image.pixel(x, y)).lightness() < 128

        def column_coverage(longitude):
            x = round(to_pixel.transform(QgsPointXY(longitude, 40.5)).x())
            rows = range(10, 290)
            return sum(any(dark(c, y) for c in (x - 1, x, x + 1) if 0 <= c < 300)
                       for y in rows) / len(rows)

        def row_coverage(latitude):
            y = round(to_pixel.transform(QgsPointXY(-105.5, latitude)).y())
            columns = range(10, 290)
            return sum(any(dark(x, r) for r in (y - 1, y, y + 1) if 0 <= r < 300)
                       for x in columns) / len(columns)

        lines = [-105 - 2 / 3, -105.5, -105 - 1 / 3]
        between = [-105.75 + STEP / 4, -105 - 7 / 12, -105 - 5 / 12, -105.25 - STEP / 4]
        for longitude in lines:
            self.assertGreater(column_coverage(longitude), 0.95, f"meridian {longitude}")
        for longitude in between:
            self.assertLess(column_coverage(longitude), 0.05, f"between meridians: {longitude}")
        for latitude in [40 + 1 / 3, 40.5, 40 + 2 / 3]:
            self.assertGreater(row_coverage(latitude), 0.95, f"parallel {latitude}")
        for latitude in [40.25 + STEP / 4, 40 + 5 / 12, 40 + 7 / 12, 40.75 - STEP / 4]:
            self.assertLess(row_coverage(latitude), 0.05, f"between parallels: {latitude}")


    @staticmethod
    def line_layer():
        """A layer in memory of one line, with the field code and a field the
        data base does not store."""
        layer = QgsVectorLayer("LineString?crs=EPSG:4326&field=code:double&field=name:string",
                               "coast", "memory")
        feature = QgsFeature(layer.fields())
        feature.setAttributes([7.0, "river"])
        feature.setGeometry(QgsGeometry.fromWkt("LINESTRING(1 2, 3 4)"))
        layer.dataProvider().addFeatures([feature])
        return layer

    def test_vector_file_writer_replaces_or_appends_as_each_action_says(self):
        source = self.line_layer()
        unstored = ("SEGDB: layer GRID1: fields not stored (a segment data base keeps a code and "
                    "two aux values for each segment): name")
        # QGIS removes the index file alone before it creates the file anew.
        orphan = "GRID1.LSF has no index file {0}/GRID1.NDX beside it: it is replaced"
        for action, name, count, warned in [
                ("CreateOrOverwriteFile", "GRID1", 1, [orphan, unstored]),
                ("CreateOrOverwriteLayer", "GRID1", 1, [unstored]),
                ("AppendToLayerNoNewFields", "GRID1", 13, []),
                # The one layer answers to any name.
                ("AppendToLayerNoNewFields", "coast", 13, []),
                ("AppendToLayerAddFields", "GRID1", 13, [unstored])]:
            with self.subTest(action=action, name=name), tempfile.TemporaryDirectory() as folder:
                run = client.run_talvik(folder)
                self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
                path = os.path.join(folder, "GRID1.NDX")
                options = QgsVectorFileWriter.SaveVectorOptions()
                options.driverName = "SEGDB"
                options.layerName = name
                options.actionOnExistingFile = getattr(QgsVectorFileWriter, action)
                warnings = []
                if gdal is not None:  # GDAL's messages in this process, where the bindings are
                    gdal.PushErrorHandler(lambda kind, number, text: warnings.append(text))
                try:
                    error, message, _, _ = QgsVectorFileWriter.writeAsVectorFormatV3(
                        source, path, QgsProject.instance().transformContext(), options)
                finally:
                    if gdal is not None:
                        gdal.PopErrorHandler()
                self.assertEqual((error, message), (QgsVectorFileWriter.NoError, ""))
                if gdal is not None:
                    self.assertEqual(len(warnings), len(warned), warnings)
                    for found, expected in zip(warnings, warned):
                        self.assertIn(expected.format(folder), found)
                written = QgsVectorLayer(path, "written", "ogr")
                self.assertTrue(written.isValid())
                self.assertEqual(written.featureCount(), count)
                self.assertNotIn("name", written.fields().names())
                last = max(written.getFeatures(), key=lambda f: f["segment"])
                self.assertEqual((last["code"], last.geometry().asWkt()),
                                 (7.0, "LineString (1 2, 3 4)"))
                del written

    def test_features_added_in_an_edit_session_are_appended(self):
        with tempfile.TemporaryDirectory() as folder:
            run = client.run_talvik(folder)
            self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
            path = os.path.join(folder, "GRID1.NDX")
            layer = QgsVectorLayer(path, "grid", "ogr")
            self.assertTrue(layer.startEditing())
            feature = QgsFeature(layer.fields())
            feature["code"] = 9.0
            feature.setGeometry(QgsGeometry.fromWkt("LINESTRING(-105.5 40.5, -105.25 40.75)"))
            self.assertTrue(layer.addFeature(feature))
            self.assertTrue(layer.commitChanges(), layer.commitErrors())
            del layer
            again = QgsVectorLayer(path, "again", "ogr")
            self.assertEqual(again.featureCount(), 13)
            self.assertEqual([f["code"] for f in again.getFeatures() if f["segment"] == 13], [9.0])
            del again


if __name__ == "__main__":
    client.main()
