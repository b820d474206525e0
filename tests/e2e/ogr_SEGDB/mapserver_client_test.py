#!/usr/bin/env python3
"""MapServer draws a data base written by the built talvik through the built
plugin: a mapfile whose layer has CONNECTIONTYPE OGR, drawn by map2img, and
a WMS GetMap answered by the CGI program mapserv run as a web server runs it
(the request in QUERY_STRING, no other environment). The mapfile names the
plugin folder with CONFIG "GDAL_DRIVER_PATH", since a web server passes no
environment; MapServer 8 takes the mapfile's path from its config file
(MAPSERVER_CONFIG_FILE). Each picture must show the grid's lines where they
lie and nothing between them. Skipped (status 77) where map2img or mapserv
is missing.

    mapserver_client_test.py TALVIK PLUGIN_DIR
"""
import os
import subprocess
import tempfile
import unittest

import client_support as client

from osgeo import gdal

gdal.UseExceptions()
MAP2IMG = client.program("map2img", "mapserver-bin")
MAPSERV = client.program("mapserv", "cgi-mapserver")

# GRID1's lines (30 minutes apart in 40N-41N, 106W-105W) in a window a
# tenth of a degree wider on every side.
SIZE = 240
WEST, SOUTH, EAST, NORTH = -106.1, 39.9, -104.9, 41.1
MERIDIANS = [-106.0, -105.5, -105.0]
PARALLELS = [40.0, 40.5, 41.0]

MAPFILE = """MAP
  NAME "grid"
  SIZE {size} {size}
  EXTENT {west} {south} {east} {north}
  IMAGECOLOR 255 255 255
  IMAGETYPE "png"
  CONFIG "GDAL_DRIVER_PATH" "{plugins}"
  PROJECTION "init=epsg:4326" END
  WEB
    METADATA
      "wms_title" "grid"
      "wms_onlineresource" "http://localhost/cgi-bin/mapserv?"
      "wms_srs" "EPSG:4326"
      "wms_enable_request" "*"
    END
  END
  LAYER
    NAME "grid"
    TYPE LINE
    STATUS ON
    CONNECTIONTYPE OGR
    CONNECTION "{index}"
    PROJECTION "init=epsg:4326" END
    CLASS STYLE COLOR 0 0 0 WIDTH 1 END END
  END
END
"""


class MapServerClientTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        folder = cls.folder.name
        run = client.run_talvik(folder)
        assert run.returncode == 0, run.stdout + run.stderr
        cls.mapfile = os.path.join(folder, "grid.map")
        with open(cls.mapfile, "w", encoding="ascii") as mapfile:
            mapfile.write(MAPFILE.format(size=SIZE, west=WEST, south=SOUTH, east=EAST,
                                         north=NORTH, plugins=client.PLUGIN_DIR,
                                         index=os.path.join(folder, "GRID1.NDX")))
        config = os.path.join(folder, "mapserver.conf")
        with open(config, "w", encoding="ascii") as text:
            text.write(f'CONFIG\n  MAPS\n    GRID "{cls.mapfile}"\n  END\nEND\n')
        # What a web server gives the program: no GDAL_DRIVER_PATH (but a
        # sanitizer build's runtime, which its plugin needs).
        cls.environment = {"PATH": "/usr/bin:/bin", "MAPSERVER_CONFIG_FILE": config,
                           **{name: os.environ[name] for name in ("LD_PRELOAD", "ASAN_OPTIONS")
                              if name in os.environ}}

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def assert_grid_drawn(self, png):
        """The PNG bytes PNG show the grid's lines, each within a pixel of
        where it lies, and nothing else, along a row and a column through
        the middle of the grid's cells."""
        picture = os.path.join(self.folder.name, "picture.png")
        with open(picture, "wb") as file:
            file.write(png)
        image = gdal.Open(picture)
        self.assertEqual((image.RasterXSize, image.RasterYSize), (SIZE, SIZE))
        red = image.GetRasterBand(1).ReadRaster()
        step_x, step_y = (EAST - WEST) / SIZE, (NORTH - SOUTH) / SIZE

        def near(lines, to_pixel):
            pixels = [round(to_pixel(line)) for line in lines]
            return pixels, {p + d for p in pixels for d in (-1, 0, 1)}

        columns, column_band = near(MERIDIANS, lambda x: (x - WEST) / step_x)
        rows, row_band = near(PARALLELS, lambda y: (NORTH - y) / step_y)
        for latitude in (40.25, 40.75):  # across the meridians
            y = round((NORTH - latitude) / step_y)
            dark = {x for x in range(SIZE) if red[y * SIZE + x] < 128}
            self.assertLessEqual(dark, column_band, f"row of {latitude}")
            for x in columns:
                self.assertTrue(dark & {x - 1, x, x + 1}, f"meridian at column {x}")
        for longitude in (-105.75, -105.25):  # across the parallels
            x = round((longitude - WEST) / step_x)
            dark = {y for y in range(SIZE) if red[y * SIZE + x] < 128}
            self.assertLessEqual(dark, row_band, f"column of {longitude}")
            for y in rows:
                self.assertTrue(dark & {y - 1, y, y + 1}, f"parallel at row {y}")

    def test_map2img_draws_the_mapfile(self):
        output = os.path.join(self.folder.name, "map2img.png")
        run = subprocess.run([MAP2IMG, "-m", self.mapfile, "-o", output], capture_output=True,
                             env=self.environment, timeout=60)
        self.assertEqual((run.returncode, run.stdout, run.stderr), (0, b"", b""))
        with open(output, "rb") as png:
            self.assert_grid_drawn(png.read())

    def test_wms_getmap_through_the_cgi_program(self):
        query = ("map=GRID&SERVICE=WMS&VERSION=1.3.0&REQUEST=GetMap&LAYERS=grid&STYLES="
                 # WMS 1.3.0 gives EPSG:4326 latitude first.
                 f"&CRS=EPSG:4326&BBOX={SOUTH},{WEST},{NORTH},{EAST}"
                 f"&WIDTH={SIZE}&HEIGHT={SIZE}&FORMAT=image/png")
        run = subprocess.run([MAPSERV], capture_output=True, timeout=60,
                             env=dict(self.environment, REQUEST_METHOD="GET",
                                      QUERY_STRING=query))
        self.assertEqual(run.returncode, 0, run.stderr)
        head, _, body = run.stdout.partition(b"\r\n\r\n")
        self.assertEqual(head, b"Content-Type: image/png", run.stdout[:500])
        self.assert_grid_drawn(body)


if __name__ == "__main__":
    client.main()
