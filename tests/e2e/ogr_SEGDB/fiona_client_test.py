#!/usr/bin/env python3
"""GeoPandas through Fiona (engine="fiona", which GeoPandas 1.0 no longer
takes by default) reads a data base written by the built talvik through
the built plugin with the lines the README shows (Fiona opens only the
drivers it lists: one line registers SEGDB, for reading and writing).
GeoPandas writes data bases: to_file in mode "w" replaces an existing one,
in mode "a" appends to it (a frame that Fiona refuses leaves it, and Fiona's
own error is what the user sees); what is not kept (a field, a row without a
geometry) is a warning and not a failure, and a table without geometry is
refused with the reason. Every write goes through Fiona; the warnings are
gathered as either engine gives them. Skipped (status 77) where Fiona or
GeoPandas is missing.

    fiona_client_test.py TALVIK PLUGIN_DIR
"""
import logging
import os
import re
import tempfile
import unittest
import warnings

import client_support as client
from client_support import SOURCE

try:
    import fiona
    import geopandas
    from shapely.geometry import LineString
except ImportError as error:
    client.skip(f"Fiona or GeoPandas is missing ({error}); Debian's python3-fiona and "
                "python3-geopandas provide them")


def readme_snippet():
    """The README's indented Python block that starts with `import fiona`."""
    with open(os.path.join(SOURCE, "README.md"), encoding="utf-8") as readme:
        text = readme.read()
    block = re.search(r"^    import fiona.*?(?=^(?!    ))", text, re.M | re.S)
    assert block, "the README shows no Python block starting with import fiona"
    return "\n".join(line[4:] for line in block.group(0).splitlines())


def driver_warnings(action):
    """The texts of the warnings GDAL reports while `action` runs, whichever
    engine GeoPandas uses: Fiona logs them (logger fiona), pyogrio gives them
    as Python RuntimeWarnings."""
    texts = []

    class Collect(logging.Handler):
        def emit(self, record):
            texts.append(record.getMessage())

    handler = Collect(logging.WARNING)
    logger = logging.getLogger("fiona")
    logger.addHandler(handler)
    try:
        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always")
            action()
    finally:
        logger.removeHandler(handler)
    texts += [str(w.message) for w in caught if issubclass(w.category, RuntimeWarning)]
    return texts


class FionaClientTest(unittest.TestCase):
    def test_readme_lines_read_the_example(self):
        with tempfile.TemporaryDirectory() as folder:
            run = client.run_talvik(folder)
            self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
            snippet = readme_snippet()
            self.assertIn('fiona.supported_drivers["SEGDB"] = "raw"', snippet)
            self.assertEqual(snippet.count('engine="fiona"'), 3, snippet)
            names = {}
            cwd = os.getcwd()
            os.chdir(folder)
            try:
                exec(snippet, names)
            finally:
                os.chdir(cwd)
            grid = names["grid"]
            self.assertEqual(len(grid), 12)
            self.assertEqual(list(grid.columns),
                             ["segment", "code", "first_record", "last_record", "aux1", "aux2",
                              "geometry"])
            self.assertEqual(grid.crs.to_epsg(), 4326)
            self.assertEqual(list(grid.total_bounds), [-106.0, 40.0, -105.0, 41.0])
            self.assertEqual(sorted(grid["segment"]), list(range(1, 13)))
            # The README's copy: the grid, then three of its segments again.
            copy = geopandas.read_file(os.path.join(folder, "COPY.NDX"), engine="fiona")
            self.assertEqual(len(copy), 15)
            self.assertEqual(list(copy.geometry[12:]), list(grid.geometry[:3]))

    def test_to_file_replaces_in_mode_w_and_appends_in_mode_a(self):
        fiona.supported_drivers["SEGDB"] = "raw"
        for mode, rows in [("w", 3), ("a", 12 + 3)]:
            with self.subTest(mode=mode), tempfile.TemporaryDirectory() as folder:
                run = client.run_talvik(folder)
                self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
                path = os.path.join(folder, "GRID1.NDX")
                three = geopandas.read_file(path, engine="fiona").head(3)
                three.to_file(path, driver="SEGDB", engine="fiona", mode=mode)
                written = geopandas.read_file(path, engine="fiona")
                self.assertEqual(len(written), rows)
                self.assertEqual(list(written.geometry[-3:]), list(three.geometry))

    def test_an_append_that_fiona_refuses_raises_fionas_own_error(self):
        # Fiona writes within a transaction and raises on any warning at the
        # close: the close within the transaction rolls back quietly, so that
        # Fiona's error about the columns is what the user sees.
        fiona.supported_drivers["SEGDB"] = "raw"
        with tempfile.TemporaryDirectory() as folder:
            run = client.run_talvik(folder)
            self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
            path = os.path.join(folder, "GRID1.NDX")
            with open(path, "rb") as index:
                before = index.read()
            frame = geopandas.GeoDataFrame(
                {"code": [3], "name": ["north"]},
                geometry=[LineString([(-106, 40), (-105, 41)])], crs="EPSG:4326")
            # Through Fiona whatever GeoPandas' default engine (pyogrio from
            # GeoPandas 1.0 on).
            with self.assertRaises(ValueError) as refused:
                frame.to_file(path, driver="SEGDB", mode="a", engine="fiona")
            self.assertIn("does not match collection schema", str(refused.exception))
            self.assertNotIn("transaction", str(refused.exception))
            with open(path, "rb") as index:
                self.assertEqual(index.read(), before)

    def test_geopandas_write_warns_of_what_is_not_kept(self):
        fiona.supported_drivers["SEGDB"] = "raw"
        with tempfile.TemporaryDirectory() as folder:
            index = os.path.join(folder, "COAST.NDX")
            frame = geopandas.GeoDataFrame(
                {"code": [3, 4], "name": ["north", "south"]},
                geometry=[LineString([(-106, 40), (-105, 41)]), None], crs="EPSG:4326")
            self.assertEqual(driver_warnings(lambda: frame.to_file(index, driver="SEGDB",
                                                                 engine="fiona")), [
                "SEGDB: layer COAST: fields not stored (a segment data base keeps a code and two "
                "aux values for each segment): name",
                "SEGDB: feature #2 (in the order given) is skipped: it has no geometry, or an "
                "empty one (and so is every later such feature)"])
            written = geopandas.read_file(index, engine="fiona")
            self.assertEqual(list(written["code"]), [3.0])
            self.assertEqual(list(written.total_bounds), [-106.0, 40.0, -105.0, 41.0])

    def test_table_without_geometry_is_refused(self):
        fiona.supported_drivers["SEGDB"] = "raw"
        with tempfile.TemporaryDirectory() as folder:
            with self.assertRaises(fiona.errors.DriverIOError) as refused:
                fiona.open(os.path.join(folder, "TABLE.NDX"), "w", driver="SEGDB",
                           schema={"geometry": "None", "properties": {"name": "str"}})
            self.assertEqual(str(refused.exception),
                             "SEGDB: layer TABLE has no geometry field: a segment data base "
                             "holds lines and rings, and cannot store a table of attributes "
                             "alone")


if __name__ == "__main__":
    client.main()
