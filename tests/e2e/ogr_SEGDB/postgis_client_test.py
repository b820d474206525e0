#!/usr/bin/env python3
"""PostGIS, where a data base's segments go when its 2^24 records are too
few: ogr2ogr -f PostgreSQL copies a data base into a PostGIS table, value
for value, and ogr2ogr -f SEGDB copies the table back out into a data base
with the same bytes. The test runs its own PostgreSQL server with PostGIS in
a temporary folder (initdb, pg_ctl), on a Unix socket there and no TCP port,
and stops it at the end, also when a case fails. PostgreSQL refuses to run
as root: as root the server runs as the user nobody. Skipped (status 77)
where PostgreSQL, PostGIS or ogr2ogr is missing, or as root where the user
nobody is missing or cannot make the server's folder in the temporary one.

    postgis_client_test.py TALVIK PLUGIN_DIR
"""
import glob
import os
import pwd
import struct
import subprocess
import tempfile
import unittest

import client_support as client

from osgeo import ogr

OGR2OGR = client.program("ogr2ogr", "gdal-bin")
# Debian keeps the server's programs out of PATH, one folder per version;
# the newest that has PostGIS serves.
SERVERS = [folder for folder in sorted(glob.glob("/usr/lib/postgresql/*/bin"),
                                       key=lambda f: int(f.split("/")[-2]))
           if os.path.exists(os.path.join(folder, "initdb")) and os.path.exists(
               f"/usr/share/postgresql/{folder.split('/')[-2]}/extension/postgis.control")]
if not SERVERS:
    client.skip("PostgreSQL with PostGIS is missing; Debian's postgresql and postgis provide "
                "them")
SERVER = SERVERS[-1]
if os.geteuid() == 0:
    try:
        OWNER = pwd.getpwnam("nobody")
    except KeyError:
        client.skip("PostgreSQL refuses to run as root, and there is no user nobody to run it")
else:
    OWNER = pwd.getpwuid(os.geteuid())

# Lines whose numbers need all of a double's bits, aux1 and aux2 apart.
SOURCE = """{"type": "FeatureCollection", "features": [
{"type": "Feature", "properties": {"code": 3, "aux1": 0.1, "aux2": -2.5},
 "geometry": {"type": "LineString", "coordinates": [[-105.123456789012345, 40.1], [-105.3, 40.7]]}},
{"type": "Feature", "properties": {"code": 1e6, "aux1": 7, "aux2": 1e-9},
 "geometry": {"type": "Polygon", "coordinates": [[[-106, 40], [-105.9, 40.0000001], [-105.95, 40.3],
                                                  [-106, 40]]]}},
{"type": "Feature", "properties": {"code": -4, "aux1": 0, "aux2": 33},
 "geometry": {"type": "LineString", "coordinates": [[-105.5, 40.5], [-105.25, 40.75],
                                                     [-105.0000000000001, 41]]}}]}
"""


def single(value):
    """VALUE rounded to the nearest single, as its four bytes."""
    return struct.pack("<f", value)


class PostgisClientTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        cls.addClassCleanup(cls.folder.cleanup)
        folder = cls.folder.name
        os.chmod(folder, 0o711)  # the server's user passes through to its own folder
        cluster = os.path.join(folder, "cluster")
        os.mkdir(cluster, 0o700)
        os.chown(cluster, OWNER.pw_uid, OWNER.pw_gid)

        def as_owner(*command):
            user = {"user": OWNER.pw_uid, "group": OWNER.pw_gid, "extra_groups": []} \
                if os.geteuid() == 0 else {}
            run = subprocess.run(command, capture_output=True, timeout=60, cwd=cluster,
                                 env={"PATH": "/usr/bin:/bin", "HOME": cluster, "LC_ALL": "C"},
                                 **user)
            said = (run.stdout + run.stderr).decode(errors="replace").strip().splitlines()
            assert run.returncode == 0, f"{' '.join(command)}: {said[-1] if said else ''}"
            return run

        data = os.path.join(cluster, "data")
        try:
            as_owner(os.path.join(SERVER, "initdb"), "-D", data, "-U", "talvik",
                     "--auth=trust", "-E", "UTF8", "--no-sync")
        except (AssertionError, OSError) as failed:
            if os.geteuid() != 0:
                raise
            cls.folder.cleanup()
            client.skip(f"the user {OWNER.pw_name} cannot make a PostgreSQL cluster in "
                        f"{folder}: {failed}")
        pg_ctl = os.path.join(SERVER, "pg_ctl")
        as_owner(pg_ctl, "-D", data, "-w", "-l", os.path.join(cluster, "log"), "-o",
                 f"-c listen_addresses='' -c unix_socket_directories={cluster} -c fsync=off",
                 "start")
        cls.addClassCleanup(as_owner, pg_ctl, "-D", data, "-w", "-m", "fast", "stop")
        cls.connection = f"PG:host={cluster} dbname=postgres user=talvik"
        database = ogr.Open(cls.connection, update=1)
        database.ExecuteSQL("CREATE EXTENSION postgis")
        del database

    def ogr2ogr(self, *arguments):
        run = subprocess.run([OGR2OGR, *arguments], capture_output=True, cwd=self.folder.name,
                             timeout=60)
        self.assertEqual(run.returncode, 0, run.stderr)
        return run

    def test_data_base_into_a_postgis_table_and_back(self):
        folder = self.folder.name
        with open(os.path.join(folder, "source.geojson"), "w", encoding="ascii") as source:
            source.write(SOURCE)
        self.ogr2ogr("-f", "SEGDB", "-dsco", "TITLE=LINES", "LINES.NDX", "source.geojson")
        lines = client.segments(os.path.join(folder, "LINES.NDX"))
        self.assertEqual(len(lines), 3)

        self.ogr2ogr("-f", "PostgreSQL", self.connection, "LINES.NDX", "-nln", "lines")
        database = ogr.Open(self.connection)
        table = database.GetLayerByName("lines")
        self.assertEqual(table.GetSpatialRef().GetAuthorityCode(None), "4326")
        # The points exactly; a data base's codes and aux values are singles,
        # which GDAL gives PostgreSQL to 15 significant digits: the same
        # singles.
        self.assertEqual(
            [(f["segment"], *(single(f[name]) for name in ("code", "aux1", "aux2")),
              f.GetGeometryRef().GetPoints()) for f in table],
            [(segment, *(single(value) for value in values), points)
             for segment, *values, points in lines])
        types = {d.GetName(): d.GetTypeName() for d in table.schema}
        self.assertEqual(types, {"segment": "Integer", "code": "Real", "first_record": "Integer",
                                 "last_record": "Integer", "aux1": "Real", "aux2": "Real"})
        del table, database

        self.ogr2ogr("-f", "SEGDB", "-dsco", "TITLE=LINES", "BACK.NDX", self.connection, "lines")
        for suffix in ("NDX", "LSF"):
            with open(os.path.join(folder, "LINES." + suffix), "rb") as original, \
                    open(os.path.join(folder, "BACK." + suffix), "rb") as back:
                self.assertEqual(back.read(), original.read(), suffix)


if __name__ == "__main__":
    client.main()
