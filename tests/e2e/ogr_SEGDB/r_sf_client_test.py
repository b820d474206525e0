#!/usr/bin/env python3
"""R's sf reads and writes data bases through the built plugin, each case a
script run by Rscript over a copy of a data base written by the built
talvik: st_read with a query and with a WKT filter; st_write of a new data
base (sf guesses no driver from .ndx: driver = "SEGDB"), over an existing
one in sf's three ways of replacing it (write_sf, delete_layer = TRUE,
append = FALSE), each of which must leave the new segments, and with
delete_dsn = TRUE; an append of the columns the data base keeps, and sf's
refusal of one with a column it does not (the data base unchanged);
st_delete. Skipped (status 77) where R or sf is missing.

    r_sf_client_test.py TALVIK PLUGIN_DIR
"""
import os
import subprocess
import tempfile

import client_support as client

RSCRIPT = client.program("Rscript", "r-base-core")
if subprocess.run([RSCRIPT, "-e", "library(sf)"], capture_output=True,
                  timeout=60).returncode != 0:
    client.skip("R's sf is missing; Debian's r-cran-sf provides it")

# Two lines with a code, two aux values and a field a data base does not keep.
FRAME = """suppressPackageStartupMessages(library(sf))
x <- st_sf(code = c(3, 4), aux1 = c(1.5, 2.5), aux2 = c(-1, -2), name = c("a", "b"),
           geometry = st_sfc(st_linestring(rbind(c(-106, 40), c(-105, 41))),
                             st_linestring(rbind(c(-105.5, 40), c(-105.5, 41), c(-105, 41))),
                             crs = 4326))
"""
NEW = [(1, 3.0, 1.5, -1.0, [(-106, 40), (-105, 41)]),
       (2, 4.0, 2.5, -2.0, [(-105.5, 40), (-105.5, 41), (-105, 41)])]


class RSfClientTest(client.TalvikGridTest):
    def run_r(self, folder, script):
        return subprocess.run([RSCRIPT, "-e", FRAME + script], capture_output=True, cwd=folder,
                              timeout=60)

    def test_st_read_with_a_query_and_a_wkt_filter(self):
        for script, segments in [
                ('g <- st_read("GRID1.NDX", query = "SELECT * FROM GRID1 WHERE segment > 10")',
                 "11 12"),
                # A window across the middle meridian's southern piece.
                ('g <- st_read("GRID1.NDX", wkt_filter = "POLYGON ((-105.6 40.1, -105.4 40.1, '
                 '-105.4 40.4, -105.6 40.4, -105.6 40.1))")', "3"),
                ('g <- st_read("GRID1.NDX")', " ".join(str(s) for s in range(1, 13)))]:
            with self.subTest(script=script):
                run = self.run_r(self.template.name,
                                 script + '\ncat(sort(g$segment), st_crs(g)$epsg, "\\n")')
                self.assertEqual(run.returncode, 0, run.stderr)
                self.assertEqual(run.stdout.decode().splitlines()[-1], segments + " 4326 ")

    def test_st_write_creates_replaces_appends_and_deletes(self):
        unstored = ("SEGDB: layer GRID1: fields not stored (a segment data base keeps a code and "
                    "two aux values for each segment): name")
        kept = 'x[c("code", "aux1", "aux2")]'
        for name, script, expected, warned in [
                ("new", 'st_write(x, "NEW.NDX", driver = "SEGDB")', NEW, unstored.replace(
                    "GRID1", "NEW")),
                ("write_sf", 'write_sf(x, "GRID1.NDX", driver = "SEGDB")', NEW, unstored),
                ("delete_layer", 'st_write(x, "GRID1.NDX", driver = "SEGDB", delete_layer = TRUE)',
                 NEW, unstored),
                ("append = FALSE", 'st_write(x, "GRID1.NDX", driver = "SEGDB", append = FALSE)',
                 NEW, unstored),
                ("delete_dsn", 'st_write(x, "GRID1.NDX", driver = "SEGDB", delete_dsn = TRUE)',
                 NEW, unstored),
                ("append", f'st_write({kept}, "GRID1.NDX", driver = "SEGDB", append = TRUE)',
                 self.grid + [(13,) + NEW[0][1:], (14,) + NEW[1][1:]], None),
                ("append of an unkept column",
                 'st_write(x, "GRID1.NDX", driver = "SEGDB", append = TRUE)', self.grid, None),
                ("st_delete", 'st_delete("GRID1.NDX", driver = "SEGDB")', None, None)]:
            with self.subTest(name), tempfile.TemporaryDirectory() as folder:
                self.copy_grid(folder)
                run = self.run_r(folder, script)
                text = run.stderr.decode()
                # sf refuses to append a column the layer lacks.
                refused = name == "append of an unkept column"
                self.assertEqual(run.returncode != 0, refused, text)
                self.assertEqual(text.count("SEGDB:"), 0 if warned is None else 1, text)
                if warned is not None:
                    self.assertIn(warned, text.replace("\n  ", " "))
                target = "NEW" if name == "new" else "GRID1"
                if expected is None:
                    self.assertEqual(os.listdir(folder), [])
                else:
                    self.assertEqual(client.segments(os.path.join(folder, target + ".NDX")),
                                     expected)


if __name__ == "__main__":
    client.main()
