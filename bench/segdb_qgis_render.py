#!/usr/bin/python3
"""Benchmark (not a test; it prints figures): QGIS, headless through PyQGIS,
renders 0.2-degree windows of the largest grid through the SEGDB driver and
of its GeoPackage and FlatGeobuf copies (QgsVectorLayer, ogr provider), as a
user zooming in does: the layer's open, the first render (the driver builds
its index) and the median of RENDERS more at random places, the same windows
for every file.

    GDAL_DRIVER_PATH=BUILD/gdalplugins bench/segdb_qgis_render.py WORK_DIR [RENDERS]

WORK_DIR holds LARGE.NDX/LSF, LARGE.gpkg and LARGE.fgb as
bench/segdb_spatial_query.sh makes them (it runs this script at its end).
RENDERS defaults to 100.
"""
import os
import random
import statistics
import sys
import time

os.environ.setdefault("QT_QPA_PLATFORM", "offscreen")
from qgis.core import (QgsApplication, QgsMapRendererSequentialJob, QgsMapSettings,
                       QgsRectangle, QgsVectorLayer)
from qgis.PyQt.QtCore import QSize
from qgis.PyQt.QtGui import QColor

work = sys.argv[1]
renders = int(sys.argv[2]) if len(sys.argv) > 2 else 100
random.seed(16)
windows = [(-104.1, 40.0, -103.9, 40.2)]  # the window of ogrinfo -spat
for _ in range(renders):
    x, y = random.uniform(-106, -102.3), random.uniform(-950, 950)
    windows.append((x, y, x + 0.2, y + 0.2))

app = QgsApplication([], False)
app.initQgis()


def render(layer, window):
    """Wall time of one 400x400 px render of the window, and its dark pixels."""
    settings = QgsMapSettings()
    settings.setLayers([layer])
    settings.setDestinationCrs(layer.crs())
    settings.setBackgroundColor(QColor("white"))
    settings.setOutputDpi(96)
    settings.setOutputSize(QSize(400, 400))
    settings.setExtent(QgsRectangle(*window))
    start = time.perf_counter()
    job = QgsMapRendererSequentialJob(settings)
    job.start()
    job.waitForFinished()
    took = time.perf_counter() - start
    image = job.renderedImage()
    dark = sum(QColor(image.pixel(x, y)).lightness() < 200
               for x in range(0, 400, 4) for y in range(0, 400, 4))
    return took, dark


print(f"PyQGIS render of a 0.2-degree window, 400x400 px (QgsMapRendererSequentialJob): "
      f"layer open, first render, then {renders} more at random places:")
medians, inked = {}, {}
for name in ("LARGE.NDX", "LARGE.gpkg", "LARGE.fgb"):
    start = time.perf_counter()
    layer = QgsVectorLayer(os.path.join(work, name), name, "ogr")
    opened = time.perf_counter() - start
    if not layer.isValid():
        sys.exit(f"segdb_qgis_render: QGIS cannot open {name} (GDAL_DRIVER_PATH?)")
    layer.renderer().symbol().setColor(QColor("black"))
    timed = [render(layer, window) for window in windows]
    times = [took for took, _ in timed]
    inked[name] = [dark for _, dark in timed]
    medians[name] = statistics.median(times[1:])
    print(f"  {name:10} open {opened * 1e3:7.1f} ms, first {times[0] * 1e3:7.1f} ms, "
          f"repeated median {medians[name] * 1e3:6.2f} ms "
          f"({min(times[1:]) * 1e3:.2f}-{max(times[1:]) * 1e3:.2f})")
    del layer
print(f"repeated render, driver / GeoPackage: "
      f"{medians['LARGE.NDX'] / medians['LARGE.gpkg']:.2f}; "
      f"driver / FlatGeobuf: {medians['LARGE.NDX'] / medians['LARGE.fgb']:.2f}; "
      f"the same pixels inked in every window: "
      f"{inked['LARGE.NDX'] == inked['LARGE.gpkg'] == inked['LARGE.fgb']} "
      f"({sum(map(bool, inked['LARGE.NDX']))} of {len(windows)} windows hold lines)")
app.exitQgis()
