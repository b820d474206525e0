#!/usr/bin/env python3
"""GRASS reads and writes data bases through the built plugin, each run in
a temporary location in WGS 84 (grass --tmp-location EPSG:4326 --exec):
v.in.ogr imports and v.external links a data base written by the built
talvik, with its lines and attributes; v.out.ogr exports lines (GRID1
again) and areas (each ring a segment); a point map is refused and leaves
no file (GRASS exits without closing what it created), so that the next
export of that name succeeds. Skipped (status 77) where GRASS is missing.

    grass_client_test.py TALVIK PLUGIN_DIR
"""
import os
import subprocess
import tempfile

import client_support as client

GRASS = client.program("grass", "grass-core")

# A square with a square hole (code 4) and a triangle beside it (code 6).
AREAS = """{"type": "FeatureCollection", "features": [
{"type": "Feature", "properties": {"code": 4}, "geometry": {"type": "Polygon", "coordinates": [
 [[-106, 40], [-105.5, 40], [-105.5, 40.5], [-106, 40.5], [-106, 40]],
 [[-105.875, 40.125], [-105.875, 40.375], [-105.625, 40.375], [-105.625, 40.125],
  [-105.875, 40.125]]]}},
{"type": "Feature", "properties": {"code": 6}, "geometry": {"type": "Polygon", "coordinates": [
 [[-105.25, 40.75], [-105, 40.75], [-105.125, 41], [-105.25, 40.75]]]}}]}
"""


def wkt_lines(text):
    """The points of each LINESTRING line of v.out.ascii's WKT output."""
    return [[tuple(float(n) for n in point.split())
             for point in line[line.index("(") + 1:line.rindex(")")].split(",")]
            for line in text.splitlines() if line.startswith("LINESTRING")]


class GrassClientTest(client.TalvikGridTest):
    def grass(self, folder, script):
        """SCRIPT (shell commands) run by GRASS in a new temporary location."""
        return subprocess.run([GRASS, "--tmp-location", "EPSG:4326", "--exec", "bash", "-c",
                               "set -e\n" + script], capture_output=True, cwd=folder,
                              timeout=120)

    def test_v_in_ogr_and_v_external_read_lines_and_attributes(self):
        for command in ("v.in.ogr", "v.external"):
            with self.subTest(command):
                run = self.grass(self.template.name, f"""
                    {command} input=GRID1.NDX output=grid
                    v.out.ascii input=grid format=wkt precision=17 type=line
                    v.db.select map=grid separator=pipe""")
                self.assertEqual(run.returncode, 0, run.stderr)
                out = run.stdout.decode()
                self.assertEqual(wkt_lines(out), [s[4] for s in self.grid])
                table = [line.split("|") for line in out.splitlines() if "|" in line]
                columns = table[0]
                self.assertEqual(
                    [tuple(float(row[columns.index(name)]) for name in
                           ("segment", "code", "aux1", "aux2")) for row in table[1:]],
                    [s[:4] for s in self.grid])

    def test_v_out_ogr_writes_lines_and_areas_and_refuses_points(self):
        with tempfile.TemporaryDirectory() as folder:
            self.copy_grid(folder)
            with open(os.path.join(folder, "areas.geojson"), "w", encoding="ascii") as areas:
                areas.write(AREAS)
            run = self.grass(folder, """
                v.in.ogr input=GRID1.NDX output=grid
                v.out.ogr input=grid type=line format=SEGDB output=LINES.NDX
                v.in.ogr input=areas.geojson output=areas
                v.out.ogr input=areas type=area format=SEGDB output=AREAS.NDX
                echo '1|-105.5|40.5' | v.in.ascii input=- output=points x=2 y=3 cat=1
                if v.out.ogr input=points type=point format=SEGDB output=POINTS.NDX; then
                  exit 3
                fi
                echo listed: $(LC_ALL=C ls)
                v.out.ogr input=grid type=line format=SEGDB output=POINTS.NDX""")
            self.assertIn(b"SEGDB: layer points: a segment data base holds lines and rings, "
                          b"not Point geometries", run.stderr)
            listed = [line for line in run.stdout.decode().splitlines()
                      if line.startswith("listed:")]
            self.assertEqual(listed, ["listed: AREAS.LSF AREAS.NDX GRID1.LSF GRID1.NDX LINES.LSF "
                                      "LINES.NDX areas.geojson"])
            self.assertEqual(run.returncode, 0, run.stderr[-2000:])
            # The lines as GRID1 holds them; GRASS's cat is a field not stored.
            for name in ("LINES", "POINTS"):
                self.assertEqual(client.segments(os.path.join(folder, name + ".NDX")),
                                 self.grid)
            # Every ring closed, with its area's code; GRASS may start and
            # turn a ring as its topology has it.
            rings = sorted((code, sorted(set(points)), points[0] == points[-1])
                           for _, code, _, _, points in
                           client.segments(os.path.join(folder, "AREAS.NDX")))
            self.assertEqual(rings, [
                (4.0, [(-106, 40), (-106, 40.5), (-105.5, 40), (-105.5, 40.5)], True),
                (4.0, [(-105.875, 40.125), (-105.875, 40.375), (-105.625, 40.125),
                       (-105.625, 40.375)], True),
                (6.0, [(-105.25, 40.75), (-105.125, 41), (-105, 40.75)], True)])


if __name__ == "__main__":
    client.main()
