"""What the tests of the driver's Python clients share: the built programs
they are given, a data base written by the built talvik, and their start.

    CLIENT_test.py TALVIK PLUGIN_DIR [unittest arguments]
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..")
sys.path.insert(0, os.path.join(SOURCE, "tests", "support"))
import unittest_run  # noqa: E402
# The answers of the example data base GRID1 (12 segments, 40N-41N, 106W-105W).
EXAMPLE = os.path.join(SOURCE, "examples", "grid1.txt")
TALVIK = PLUGIN_DIR = None


def skip(reason):
    """Ends the test as skipped (status 77), REASON printed."""
    print(f"SKIPPED: {reason}")
    sys.exit(unittest_run.SKIPPED)


def run_talvik(folder, answers=None):
    """The built talvik run in FOLDER on ANSWERS (text; the example's when None)."""
    if answers is None:
        with open(EXAMPLE, encoding="ascii") as example:
            answers = example.read()
    return subprocess.run([TALVIK], input=answers.encode(), capture_output=True, cwd=folder,
                          timeout=60)


def program(name, package):
    """The path of the program NAME, or the test skipped: PACKAGE provides it."""
    path = shutil.which(name)
    if path is None:
        skip(f"{name} is missing; Debian's {package} provides it")
    return path


def segments(index):
    """The features of the data base INDEX read through the built plugin with
    GDAL's bindings: (segment, code, aux1, aux2, points) in index order, the
    points a list of (x, y)."""
    from osgeo import ogr
    ogr.UseExceptions()
    data = ogr.Open(index)
    layer = data.GetLayer(0)
    return [(f["segment"], f["code"], f["aux1"], f["aux2"], f.GetGeometryRef().GetPoints())
            for f in layer]


class TalvikGridTest(unittest.TestCase):
    """GRID1 as the built talvik writes it, made once for the class in
    cls.template, with cls.grid its features (segments())."""
    @classmethod
    def setUpClass(cls):
        cls.template = tempfile.TemporaryDirectory()
        run = run_talvik(cls.template.name)
        assert run.returncode == 0, run.stdout + run.stderr
        cls.grid = segments(os.path.join(cls.template.name, "GRID1.NDX"))

    @classmethod
    def tearDownClass(cls):
        cls.template.cleanup()

    def copy_grid(self, folder):
        """GRID1's two files copied into FOLDER: the index's path."""
        for file in ("GRID1.NDX", "GRID1.LSF"):
            shutil.copy(os.path.join(self.template.name, file), folder)
        return os.path.join(folder, "GRID1.NDX")


def main():
    global TALVIK, PLUGIN_DIR
    TALVIK, PLUGIN_DIR = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    unittest_run.main(sys.argv[3:])
