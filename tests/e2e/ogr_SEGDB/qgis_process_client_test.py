#!/usr/bin/env python3
"""QGIS Processing from the command line, qgis_process run headless, writes
data bases through the built plugin into a typed .ndx path (QGIS lists no
plugin format among its outputs, but takes the path): native:creategrid
draws a grid of lines, native:clip cuts a data base written by the built
talvik to a window (the window's own fields are not taken). Both end with status 0; the driver's warnings (here the
fields a data base does not store), which qgis_process prints among its
errors, are warnings. A point output is refused with the driver's reason
and leaves no file. Skipped (status 77) where qgis_process is missing.

    qgis_process_client_test.py TALVIK PLUGIN_DIR
"""
import os
import subprocess
import tempfile
import unittest

import client_support as client

QGIS_PROCESS = client.program("qgis_process", "qgis")
UNSTORED = ("SEGDB: layer {0}: fields not stored (a segment data base keeps a code and two "
            "aux values for each segment): {1}")
WINDOW = ('{"type": "FeatureCollection", "features": [{"type": "Feature", "properties": '
          '{"name": "window"}, "geometry": {"type": "Polygon", "coordinates": [[[-105.75, '
          '40.25], [-105.25, 40.25], [-105.25, 40.75], [-105.75, 40.75], [-105.75, 40.25]]]}}]}')


def parallel(west, east, latitude):
    """A parallel piece's points as talvik writes them: one every 3 minutes."""
    steps = round((east - west) / 0.05)
    return [(round(west + 0.05 * i, 2), latitude) for i in range(steps + 1)]


class QgisProcessClientTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        # qgis_process keeps a profile under HOME; headless, without a display.
        cls.environment = dict(os.environ, HOME=cls.folder.name, QT_QPA_PLATFORM="offscreen",
                               XDG_RUNTIME_DIR=cls.folder.name)
        cls.program = QGIS_PROCESS
        # Debian 12's wrapper passes an option (--noversioncheck) that its
        # QGIS 3.22 does not know and so fails every command: the program
        # itself runs beside it.
        probe = cls.run_process([], "help", "native:clip")
        if probe.returncode != 0 and b"--noversioncheck" in probe.stdout + probe.stderr \
                and os.path.exists(QGIS_PROCESS + ".bin"):
            cls.program = QGIS_PROCESS + ".bin"

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    @classmethod
    def run_process(cls, parameters, *command):
        return subprocess.run([getattr(cls, "program", QGIS_PROCESS), *command, "--",
                               *parameters], capture_output=True, cwd=cls.folder.name,
                              env=cls.environment, timeout=120)

    def run_algorithm(self, algorithm, output, unstored, **parameters):
        """Runs ALGORITHM into the data base OUTPUT (in the test's folder);
        it must succeed and warn once that the fields UNSTORED are not
        stored (none when None). The segments written."""
        path = os.path.join(self.folder.name, output)
        run = self.run_process([f"{key}={value}" for key, value in parameters.items()]
                               + [f"OUTPUT={path}"], "run", algorithm)
        text = (run.stdout + run.stderr).decode()
        self.assertEqual(run.returncode, 0, text)
        self.assertEqual(text.count("fields not stored"), 0 if unstored is None else 1, text)
        if unstored is not None:
            self.assertIn(UNSTORED.format(os.path.splitext(output)[0], unstored), text)
        return client.segments(path)

    def test_creategrid_writes_a_grid_of_lines(self):
        written = self.run_algorithm(
            "native:creategrid", "GRID.ndx", "id, left, top, right, bottom", TYPE=1,
            EXTENT="-106,-105,40,41 [EPSG:4326]", HSPACING=0.5, VSPACING=0.5, CRS="EPSG:4326")
        self.assertEqual(written, [
            (1, 0.0, 0.0, 0.0, [(-106, 41), (-105, 41)]),
            (2, 0.0, 0.0, 0.0, [(-106, 40.5), (-105, 40.5)]),
            (3, 0.0, 0.0, 0.0, [(-106, 40), (-105, 40)]),
            (4, 0.0, 0.0, 0.0, [(-106, 41), (-106, 40)]),
            (5, 0.0, 0.0, 0.0, [(-105.5, 41.0), (-105.5, 40.0)]),
            (6, 0.0, 0.0, 0.0, [(-105, 41), (-105, 40)])])

    def test_point_output_is_refused_and_leaves_no_file(self):
        with tempfile.TemporaryDirectory() as folder:
            run = self.run_process(
                ["TYPE=0", "EXTENT=-106,-105,40,41 [EPSG:4326]", "HSPACING=0.5",
                 "VSPACING=0.5", "CRS=EPSG:4326", f"OUTPUT={folder}/POINTS.NDX"],
                "run", "native:creategrid")
            self.assertNotEqual(run.returncode, 0)
            self.assertIn(b"SEGDB: layer POINTS: a segment data base holds lines and rings, not "
                          b"Point geometries", run.stdout + run.stderr)
            self.assertEqual(os.listdir(folder), [])

    def test_clip_cuts_a_data_base_to_a_window(self):
        run = client.run_talvik(self.folder.name)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        window = os.path.join(self.folder.name, "window.geojson")
        with open(window, "w", encoding="ascii") as file:
            file.write(WINDOW)
        written = self.run_algorithm("native:clip", "CLIP.NDX", None,
                                     INPUT=os.path.join(self.folder.name, "GRID1.NDX"),
                                     OVERLAY=window)
        # The middle meridian's two pieces and the middle parallel's, cut
        # at the window; GRID1's code is 5.
        self.assertEqual(written, [
            (1, 5.0, 0.0, 0.0, [(-105.5, 40.25), (-105.5, 40.5)]),
            (2, 5.0, 0.0, 0.0, [(-105.5, 40.5), (-105.5, 40.75)]),
            (3, 5.0, 0.0, 0.0, parallel(-105.75, -105.5, 40.5)),
            (4, 5.0, 0.0, 0.0, parallel(-105.5, -105.25, 40.5))])


if __name__ == "__main__":
    client.main()
