#!/usr/bin/env python3
"""GeoPandas through pyogrio, its default engine from GeoPandas 1.0, reads
and writes data bases written by the built talvik through the built plugin
with the README's lines (pyogrio needs no list of drivers): to_file in mode
"w" replaces an existing data base, in mode "a" appends to it (a frame with
the data base's columns in its order: pyogrio appends by position); what is not
kept is a warning (a Python RuntimeWarning, as pyogrio gives GDAL's
warnings), and a table without geometry is refused with the reason.
Skipped (status 77) where pyogrio or GeoPandas is missing.

    pyogrio_client_test.py TALVIK PLUGIN_DIR

With the name PyogrioArrowTest, the one case of use_arrow=True instead: it
reads through GDAL's Arrow stream, and writes through it where GDAL has one
for writing (3.8); skipped (status 77) where pyarrow is missing too.

    pyogrio_client_test.py TALVIK PLUGIN_DIR PyogrioArrowTest
"""
import os
import re
import sys
import tempfile
import warnings

import client_support as client
from client_support import SOURCE

try:
    import geopandas
    import pyogrio
    from shapely.geometry import LineString
except ImportError as error:
    client.skip(f"pyogrio or GeoPandas is missing ({error}); Debian's python3-pyogrio (from "
                "Debian 13 on) and python3-geopandas provide them")
# The Arrow case, which needs pyarrow besides, runs alone when named
# (PyogrioArrowTest), and is skipped without pyarrow.
ARROW = "PyogrioArrowTest" in sys.argv[3:]
if ARROW:
    try:
        import pyarrow  # noqa: F401
    except ImportError as error:
        client.skip(f"pyarrow is missing ({error}); Debian's python3-pyarrow provides it, where "
                    "the release has it")

UNSTORED = ("SEGDB: layer {0}: fields not stored (a segment data base keeps a code and two "
            "aux values for each segment): name")
SKIPPED = ("SEGDB: feature #2 (in the order given) is skipped: it has no geometry, or an "
           "empty one (and so is every later such feature)")


def readme_snippet():
    """The README's indented Python block that names the engine pyogrio."""
    with open(os.path.join(SOURCE, "README.md"), encoding="utf-8") as readme:
        text = readme.read()
    block = re.search(r"^    import geopandas\n(?:    .*\n)*?    .*engine=\"pyogrio\".*\n"
                      r"(?:    .*\n)*", text, re.M)
    assert block, "the README shows no Python block of GeoPandas with the engine pyogrio"
    return "\n".join(line[4:] for line in block.group(0).splitlines())


def two_lines():
    """A frame of a line and a row without geometry, each with a field the
    data base does not keep."""
    return geopandas.GeoDataFrame(
        {"code": [3, 4], "aux1": [0.5, 1.5], "aux2": [-1.0, -2.0], "name": ["north", "south"]},
        geometry=[LineString([(-106, 40), (-105, 41)]), None], crs="EPSG:4326")


class GridTest(client.TalvikGridTest):
    """A copy of GRID1 for each case (self.index)."""
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)
        self.index = self.copy_grid(self.folder.name)


class PyogrioClientTest(GridTest):

    def test_readme_lines_read_copy_and_append(self):
        snippet = readme_snippet()
        self.assertNotIn("supported_drivers", snippet)
        names = {}
        cwd = os.getcwd()
        os.chdir(self.folder.name)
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
        copy = geopandas.read_file(os.path.join(self.folder.name, "COPY.NDX"), engine="pyogrio")
        self.assertEqual(len(copy), 15)
        self.assertEqual(list(copy.geometry[12:]), list(grid.geometry[:3]))

    def test_to_file_replaces_in_mode_w_and_appends_in_mode_a_with_warnings(self):
        for mode, kept, warned in [("w", [], [UNSTORED.format("GRID1"), SKIPPED]),
                                   ("a", list(range(12)), [SKIPPED])]:
            with self.subTest(mode=mode), tempfile.TemporaryDirectory() as folder:
                index = self.copy_grid(folder)
                grid = geopandas.read_file(index, engine="pyogrio")
                frame = two_lines()
                if mode == "a":
                    # pyogrio appends a frame's columns by position: those
                    # of the data base, in its order.
                    fields = pyogrio.read_info(index)["fields"]
                    frame = frame.reindex(columns=[*fields, "geometry"])
                with warnings.catch_warnings(record=True) as caught:
                    warnings.simplefilter("always")
                    frame.to_file(index, driver="SEGDB", engine="pyogrio", mode=mode)
                said = [str(w.message) for w in caught if issubclass(w.category, RuntimeWarning)]
                self.assertEqual(len(said), len(warned), said)
                for text, expected in zip(said, warned):
                    self.assertIn(expected, text)
                written = geopandas.read_file(index, engine="pyogrio")
                self.assertEqual(len(written), len(kept) + 1)
                self.assertEqual(list(written.geometry.iloc[:-1]), list(grid.geometry[kept]))
                last = written.iloc[-1]
                self.assertEqual(list(last[["code", "aux1", "aux2"]]), [3.0, 0.5, -1.0])
                self.assertEqual(list(last.geometry.coords), [(-106, 40), (-105, 41)])

    def test_table_without_geometry_is_refused(self):
        table = geopandas.pd.DataFrame({"name": ["north"]})
        path = os.path.join(self.folder.name, "TABLE.NDX")
        with self.assertRaises(Exception) as refused:  # pyogrio's error, whichever it takes
            pyogrio.write_dataframe(table, path, driver="SEGDB")
        self.assertIn("SEGDB: layer TABLE has no geometry field: a segment data base holds "
                      "lines and rings, and cannot store a table of attributes alone",
                      str(refused.exception))
        self.assertEqual(sorted(os.listdir(self.folder.name)), ["GRID1.LSF", "GRID1.NDX"])

class PyogrioArrowTest(GridTest):
    def test_use_arrow_reads_and_writes_the_same_frames(self):
        grid = geopandas.read_file(self.index, engine="pyogrio")
        arrow = geopandas.read_file(self.index, engine="pyogrio", use_arrow=True)
        self.assertEqual(list(arrow.columns), list(grid.columns))
        self.assertEqual(arrow.values.tolist(), grid.values.tolist())
        if pyogrio.__gdal_version__ < (3, 8, 0):
            return  # GDAL writes through Arrow from 3.8 on
        copy = os.path.join(self.folder.name, "COPY.NDX")
        grid.to_file(copy, driver="SEGDB", engine="pyogrio", use_arrow=True)
        written = geopandas.read_file(copy, engine="pyogrio")
        self.assertEqual(written.values.tolist(), grid.values.tolist())


def load_tests(loader, tests, pattern):
    """Without names on the command line: every case but the Arrow one."""
    return loader.loadTestsFromTestCase(PyogrioClientTest)


if __name__ == "__main__":
    client.main()
