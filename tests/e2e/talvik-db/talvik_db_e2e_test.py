#!/usr/bin/env python3
"""End-to-end tests of the built talvik-db on data bases written by the built
talvik: the export parsed back by Python's json and csv modules and compared
with the files decoded here, independently, byte by byte; the picture parsed
as XML and rendered by rsvg-convert; exit statuses and messages.

    talvik_db_e2e_test.py TALVIK TALVIK_DB [TEST_NAME]
"""
import csv
import io
import json
import math
import os
import random
import re
import resource
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import xml.etree.ElementTree as ElementTree
import zlib
from fractions import Fraction

TALVIK, TALVIK_DB = (os.path.realpath(p) for p in sys.argv[1:3])

# Answers for talvik after the name: title, code, south, north, latitude
# spacing, west, east, longitude spacing.
GRIDS = {
    "example": ["GRID1", "5", "40,0,0,N", "41,0,0,N", "0,30,0", "106,0,0,W", "105,0,0,W", "0,30,0"],
    "negative spacings": ["NEG", "-3", "10,0,0,S", "10,0,0,N", "-2,30,0", "5,0,0,W", "5,0,0,E",
                          "-2,30,0"],
    "remainders": ["REST", "2.5", "0,0,0,N", "1,10,0,N", "0,25,0", "0,0,0,E", "0,52,0,E", "0,17,0"],
    "12- to 15-point pieces": ["PIECES", "1", "50,0,0,N", "50,1,0,N", "0,0,30", "1,0,0,W",
                               "0,59,0,W", "0,0,25"],
    "no segments": ["EMPTY", "0", "1,0,0,N", "1,0,0,N", "0,1,0", "1,0,0,E", "1,0,0,E", "0,1,0"],
}


def run(arguments, cwd, **options):
    return subprocess.run(arguments, cwd=cwd, capture_output=True, text=True, **options)


def write_grid(folder, name, answers, overwrite=False, file_size_limit=None, status=0, env=None):
    # The last "Y" answers the question after a warning, when there is one.
    lines = [name] + (["Y"] if overwrite else []) + answers + ["Y"]

    def limit():
        if file_size_limit is not None:
            resource.setrlimit(resource.RLIMIT_FSIZE, (file_size_limit, file_size_limit))

    result = subprocess.run([TALVIK], cwd=folder, input="\n".join(lines) + "\n",
                            capture_output=True, text=True, preexec_fn=limit, env=env)
    assert result.returncode == status, result.stdout


def mbf(data):
    """An MBF single (4 bytes) or double (8 bytes), exactly."""
    exponent = data[-1]
    if exponent == 0:
        return 0.0
    bits = 8 * len(data) - 9
    fraction = int.from_bytes(data[:-1], "little") & ((1 << bits) - 1)
    sign = -1 if data[-2] & 0x80 else 1
    return float(sign * Fraction((1 << bits) + fraction, 1 << bits) * Fraction(2) ** (exponent - 129))


def decode(folder, name):
    """The segments of NAME.NDX and NAME.LSF: (entry, points) pairs."""
    with open(os.path.join(folder, name + ".NDX"), "rb") as index_file:
        index = index_file.read()
    with open(os.path.join(folder, name + ".LSF"), "rb") as coordinate_file:
        coordinates = coordinate_file.read()
    segments = []
    for k in range(1, int(mbf(index[0:4])) + 1):
        record = index[20 * k:20 * k + 20]
        entry = [mbf(record[i:i + 4]) for i in range(0, 20, 4)]
        points = []
        for r in range(int(entry[0]), int(entry[1]) + 1):
            at = 16 * (r - 1)
            points.append((mbf(coordinates[at:at + 8]), mbf(coordinates[at + 8:at + 16])))
        segments.append((entry, points))
    return segments, coordinates[:16].decode("ascii").rstrip(" ")


def mbf_single(value):
    """The 4 MBF bytes of a number that a single holds exactly (1.5, 2^24 + 2)."""
    if value == 0:
        return bytes(4)
    fraction, exponent = math.frexp(abs(value))  # value = fraction * 2^exponent, 1/2 <= fraction < 1
    bits = int(fraction * (1 << 24)) - (1 << 23)
    return bytes([bits & 255, (bits >> 8) & 255, ((bits >> 16) & 127) | (128 if value < 0 else 0),
                  exponent + 128])


def write_entries(folder, name, entries, coordinate_records):
    """NAME.NDX with the given (first, last) entries and the header they
    imply, beside a NAME.LSF of `coordinate_records` records that is sparse
    behind its title: every point reads as 0, 0."""
    last = min(max([5] + [entry[1] for entry in entries]), 2 ** 24)
    index = mbf_single(len(entries)) + mbf_single(5) + mbf_single(last) + bytes(8)
    for first, final in entries:
        index += mbf_single(first) + mbf_single(final) + mbf_single(1) + bytes(8)
    with open(os.path.join(folder, name + ".NDX"), "wb") as index_file:
        index_file.write(index)
    with open(os.path.join(folder, name + ".LSF"), "wb") as coordinate_file:
        coordinate_file.write(name.encode("ascii").ljust(16))
        coordinate_file.truncate(16 * coordinate_records)


def set_aux_values(folder, name):
    """Gives entry k of NAME.NDX the aux values k/4 and -1000 k, as another
    program may write them (talvik writes 0 for both): each field a value of
    its own, so that one read in place of the other shows."""
    with open(os.path.join(folder, name + ".NDX"), "r+b") as index_file:
        index = bytearray(index_file.read())
        for k in range(1, len(index) // 20):
            index[20 * k + 12:20 * k + 20] = mbf_single(k / 4) + mbf_single(-1000 * k)
        index_file.seek(0)
        index_file.write(index)


def mbf_double(value):
    """The 8 MBF bytes of a double."""
    if value == 0:
        return bytes(8)
    fraction, exponent = math.frexp(abs(value))  # value = fraction * 2^exponent, 1/2 <= fraction < 1
    bits = int(fraction * (1 << 56)) - (1 << 55) | ((1 << 55) if value < 0 else 0)
    return bits.to_bytes(7, "little") + bytes([exponent + 128])


def write_database(folder, name, title, segments):
    """NAME.NDX and NAME.LSF holding `segments` (lists of (latitude,
    longitude) points), code 1, the corners those of the box of all points."""
    points = [point for segment in segments for point in segment]
    south, north = min(p[0] for p in points), max(p[0] for p in points)
    west, east = min(p[1] for p in points), max(p[1] for p in points)
    index = mbf_single(len(segments)) + mbf_single(5) + mbf_single(5 + len(points)) + bytes(8)
    record = 6
    for segment in segments:
        index += mbf_single(record) + mbf_single(record + len(segment) - 1) + mbf_single(1) + bytes(8)
        record += len(segment)
    coordinates = title.encode("ascii").ljust(16)
    for latitude, longitude in [(north, west), (south, west), (south, east), (north, east)] + points:
        coordinates += mbf_double(latitude) + mbf_double(longitude)
    with open(os.path.join(folder, name + ".NDX"), "wb") as index_file:
        index_file.write(index)
    with open(os.path.join(folder, name + ".LSF"), "wb") as coordinate_file:
        coordinate_file.write(coordinates)


def coastline():
    """A coastline as GIS data has it, on 50°N to 60°N, 10°W to 10°E: 2,000
    islets, closed rings 2 to 3 px tall (or wide) and well under a tenth of a
    pixel the other way, each rounding onto one pixel column (or row), many
    closer together than 5 px; longer shore lines; and two borders straight
    along meridians 1 px apart."""
    rand = random.Random(21)
    segments = []
    for i in range(2000):
        latitude, longitude = rand.uniform(50.5, 59.5), rand.uniform(-9.5, 9.5)
        along, across = rand.uniform(0.03, 0.05), 1e-6
        ring = []
        for k in range(9):
            a, b = math.sin(math.pi * (k % 8) / 4), math.cos(math.pi * (k % 8) / 4)
            ring.append((latitude + along * a, longitude + across * b) if i % 2 else
                        (latitude + across * a, longitude + along * b))
        segments.append(ring)
    for line in range(4):
        shore = [(51.0 + 2 * line, -9.0)]
        for _ in range(300):
            shore.append((shore[-1][0] + rand.uniform(-0.01, 0.01), shore[-1][1] + 0.06))
        segments.append(shore)
    segments += [[(52, 0), (58, 0)], [(52, 0.025), (58, 0.025)]]
    return segments


def subpaths(svg):
    """The number of subpaths of each stroke colour, in the order the colours first come."""
    counts = {}
    for path in ElementTree.fromstring(svg).iter("{http://www.w3.org/2000/svg}path"):
        counts[path.get("stroke")] = counts.get(path.get("stroke"), 0) + path.get("d").count("M")
    return counts


def png_pixels(path):
    """(width, height, rows of RGB(A) tuples) of an 8-bit RGB or RGBA PNG."""
    with open(path, "rb") as png:
        data = png.read()
    at, chunks = 8, {}
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        chunks[kind] = chunks.get(kind, b"") + data[at + 8:at + 8 + length]
        at += 12 + length
    width, height, depth, colour = struct.unpack(">IIBB", chunks[b"IHDR"][:10])
    assert depth == 8 and colour in (2, 6), "not 8-bit RGB or RGBA"
    size = 3 if colour == 2 else 4  # bytes per pixel
    raw, stride, rows, previous = zlib.decompress(chunks[b"IDAT"]), size * width, [], bytearray(size * width)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - size] if i >= size else 0
            up, corner = previous[i], previous[i - size] if i >= size else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        rows.append([tuple(line[i:i + size]) for i in range(0, stride, size)])
        previous = line
    return width, height, rows


class TalvikDbTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.folder)

    def test_export_gives_back_every_stored_value_exactly(self):
        for case, answers in GRIDS.items():
            with self.subTest(case):
                name = "G" + str(len(os.listdir(self.folder)))
                write_grid(self.folder, name, answers)
                set_aux_values(self.folder, name)
                segments, title = decode(self.folder, name)
                exported = run([TALVIK_DB, "export", name.lower()], self.folder)
                self.assertEqual((exported.returncode, exported.stderr), (0, ""))
                collection = json.loads(exported.stdout)
                self.assertEqual(collection["type"], "FeatureCollection")
                self.assertEqual(collection["title"], title)
                features = collection["features"]
                self.assertEqual([f["id"] for f in features], list(range(1, len(segments) + 1)))
                for feature, (entry, points) in zip(features, segments):
                    self.assertEqual(feature["geometry"]["type"], "LineString")
                    self.assertEqual(feature["geometry"]["coordinates"],
                                     [[lon, lat] for lat, lon in points])
                    properties = feature["properties"]
                    self.assertEqual([properties[p] for p in ("first_record", "last_record", "aux1", "aux2")],
                                     entry[0:2] + entry[3:5])
                    self.assertEqual(properties["segment"], feature["id"])
                    self.assertEqual(float(answers[1]), properties["code"])
                rows = list(csv.reader(io.StringIO(
                    run([TALVIK_DB, "export", name, "--format", "csv"], self.folder).stdout)))
                self.assertEqual(rows[0], ["segment", "point", "latitude", "longitude", "code"])
                expected = [[k, i, lat, lon] for k, (_, points) in enumerate(segments, 1)
                            for i, (lat, lon) in enumerate(points, 1)]
                self.assertEqual([[int(r[0]), int(r[1]), float(r[2]), float(r[3])] for r in rows[1:]],
                                 expected)

    def test_check_and_info_on_good_overwritten_and_broken_data_bases(self):
        write_grid(self.folder, "GRID1", GRIDS["example"])
        self.assertEqual(run([TALVIK_DB, "check", "GRID1"], self.folder).returncode, 0)
        write_grid(self.folder, "GRID1", GRIDS["no segments"], overwrite=True)
        check = run([TALVIK_DB, "check", "grid1"], self.folder)
        self.assertEqual(check.returncode, 1)
        self.assertIn("GRID1.NDX record 1: error: provisional header", check.stdout)
        self.assertIn("header:     provisional", run([TALVIK_DB, "info", "GRID1"], self.folder).stdout)

        # A run stopped midway by a full disk (61) leaves a provisional header.
        finer = GRIDS["example"][:4] + ["0,10,0"] + GRIDS["example"][5:7] + ["0,10,0"]
        write_grid(self.folder, "CUT", finer, file_size_limit=3000, status=61)
        check = run([TALVIK_DB, "check", "cut"], self.folder)
        self.assertEqual(check.returncode, 1)
        self.assertIn("CUT.NDX record 1: error: provisional header", check.stdout)
        self.assertIn("CUT.LSF: error: 3000 bytes are not a whole number of 16-byte records",
                      check.stdout)
        self.assertIn("header:     provisional", run([TALVIK_DB, "info", "CUT"], self.folder).stdout)

        write_grid(self.folder, "GRID1", GRIDS["example"], overwrite=True)
        smaller = ["SMALLER", "5", "40,0,0,N", "40,20,0,N", "0,10,0", "106,0,0,W", "105,40,0,W", "0,17,0"]
        write_grid(self.folder, "GRID1", smaller, overwrite=True)
        check = run([TALVIK_DB, "check", "GRID1.NDX"], self.folder)
        self.assertEqual((check.returncode, check.stdout.count("error")), (0, 0))
        self.assertIn("stale records", check.stdout)
        info = run([TALVIK_DB, "info", "GRID1"], self.folder).stdout
        self.assertIn("spacings:   0°10'00\" in latitude, 0°17'00\" in longitude (a graticule)", info)

    def test_exit_statuses_and_messages(self):
        write_grid(self.folder, "GRID1", GRIDS["example"])
        with open(os.path.join(self.folder, "GRID1.NDX"), "r+b") as index:
            index.seek(20 + 4)
            index.write(bytes([0, 0, 0x60, 0x84]))  # segment 1 ends at record 14
        cases = [
            ([], 2, "", "talvik-db: A subcommand is required"),
            (["info"], 2, "", "talvik-db: NAME is required"),
            (["draw", "GRID1"], 2, "", "talvik-db: unknown command draw"),
            (["export", "GRID1", "--format", "kml"], 2, "", "talvik-db: --format"),
            # talvik-db's own words of its help; CLI11 words the rest its way.
            (["--help"], 0, "Reads, checks, exports and draws a segment data base", ""),
            (["export", "--help"], 0, "--format", ""),
            (["--version"], 0, "talvik-db 1.0\n", ""),
            (["info", "nothere"], 3, "", "talvik-db: NOTHERE.NDX: No such file or directory\n"),
            (["check", "GRID1"], 1, "GRID1.NDX record 3: error: point records 8 to 9 overlap segment 1", ""),
            (["export", "GRID1", "-o", "no/such/folder.json"], 1, "",
             "talvik-db: no/such/folder.json: No such file or directory\n"),
            (["svg", "grid1", "-o", "./GRID1.LSF"], 1, "",
             "talvik-db: ./GRID1.LSF: is GRID1.LSF of the data base; nothing written\n"),
        ]
        for arguments, status, out, err in cases:
            with self.subTest(arguments):
                result = run([TALVIK_DB] + arguments, self.folder)
                self.assertEqual(result.returncode, status, result.stderr)
                self.assertIn(out, result.stdout)
                self.assertTrue(result.stderr.startswith(err), result.stderr)
                self.assertLessEqual(result.stderr.count("\n"), 1)
        self.assertEqual(os.path.getsize(os.path.join(self.folder, "GRID1.LSF")), 1328)

    def test_export_and_svg_name_what_check_calls_an_error_and_end_with_three(self):
        # Each case edits a copy of GRID1: (offset, single) pairs in the index,
        # or a shorter index; the features the export still holds; the message.
        write_grid(self.folder, "GRID1", GRIDS["example"])
        with open(os.path.join(self.folder, "GRID1.NDX"), "rb") as index_file:
            index = index_file.read()
        with open(os.path.join(self.folder, "GRID1.LSF"), "rb") as coordinate_file:
            coordinates = coordinate_file.read()
        cases = [
            ("index of 6 of its 12 entries", index[:140], list(range(1, 7)),
             "GRID1.NDX: error: 7 records are too few for the header's 12 segments"),
            ("segment count -3", [(0, -3.0)], [],
             "GRID1.NDX record 1: error: segment count -3 is negative"),
            ("segment count 1.5", [(0, 1.5)], [],
             "GRID1.NDX record 1: error: segment count 1.5 is not a whole number"),
            ("segment count 2^24 + 2", [(0, 16777218.0)], list(range(1, 13)),
             "GRID1.NDX record 1: error: segment count 16777218 is beyond 16777216"),
            ("provisional header", [(0, 0.0), (8, 5.0)], [],
             "GRID1.NDX record 1: error: provisional header (0 segments, last point record 5)"),
            ("entry naming the header's records", [(20, 1.0)], list(range(2, 13)),
             "GRID1.NDX record 2: error: point records 1 to 7 lie outside 6 to 83 "
             "(segment left out)"),
        ]
        for label, edit, ids, message in cases:
            with self.subTest(label):
                edited = bytearray(index)
                if isinstance(edit, bytes):
                    edited = bytearray(edit)
                else:
                    for offset, value in edit:
                        edited[offset:offset + 4] = mbf_single(value)
                with open(os.path.join(self.folder, "BAD.NDX"), "wb") as bad:
                    bad.write(edited)
                with open(os.path.join(self.folder, "BAD.LSF"), "wb") as bad:
                    bad.write(coordinates)
                check = run([TALVIK_DB, "check", "BAD"], self.folder)
                self.assertEqual(check.returncode, 1)
                self.assertIn(message.replace("GRID1", "BAD").replace(" (segment left out)", ""),
                              check.stdout)
                for command in (["export", "BAD"], ["svg", "BAD", "-o", "bad.svg"]):
                    result = run([TALVIK_DB] + command, self.folder)
                    self.assertEqual(result.returncode, 3, result.stderr)
                    lines = result.stderr.splitlines()
                    self.assertTrue(lines[0].startswith("talvik-db: " + message.replace("GRID1", "BAD")),
                                    result.stderr)
                    self.assertEqual(lines[-1], "talvik-db: %d segments written from a data base with "
                                     "errors; talvik-db check BAD names what is wrong" % len(ids))
                    if command[0] == "export":
                        features = json.loads(result.stdout)["features"]
                        self.assertEqual([f["id"] for f in features], ids)
                    else:
                        ElementTree.parse(os.path.join(self.folder, "bad.svg"))
                # info calls no header complete whose counts disagree with the files.
                info = run([TALVIK_DB, "info", "BAD"], self.folder)
                self.assertEqual(info.returncode, 0)
                header_fault = message.startswith(("GRID1.NDX:", "GRID1.NDX record 1:"))
                self.assertEqual("header:     complete" in info.stdout, not header_fault)
        self.assertIn("header:     complete\n", run([TALVIK_DB, "info", "GRID1"], self.folder).stdout)
        with open(os.path.join(self.folder, "BAD.NDX"), "wb") as bad:
            bad.write(index[:140])
        info = run([TALVIK_DB, "info", "BAD"], self.folder).stdout
        self.assertIn("segments:   12 in the header, 6 in BAD.NDX\n", info)
        self.assertIn("header:     incomplete: BAD.NDX: 7 records are too few for the header's 12 "
                      "segments: see talvik-db check\n", info)

    def test_no_segments_is_warned_of_as_an_empty_grid_or_an_interrupted_run(self):
        # An empty grid, and a run stopped by the file size limit before its
        # first segment (61): the same bytes, the same warning, status 0.
        write_grid(self.folder, "EMPTY", GRIDS["no segments"])
        write_grid(self.folder, "CUT", GRIDS["example"], file_size_limit=80, status=61)
        for name in ("EMPTY", "CUT"):
            with self.subTest(name):
                check = run([TALVIK_DB, "check", name], self.folder)
                self.assertEqual((check.returncode, check.stdout),
                                 (0, name + ".NDX record 1: warning: no segments: an empty grid, or a "
                                  "run that stopped before its first segment (the files cannot tell "
                                  "them apart)\n"))
                info = run([TALVIK_DB, "info", name], self.folder)
                self.assertIn("header:     complete, with no segments: an empty grid, or a run that "
                              "stopped before its first segment (the files cannot tell them apart)\n",
                              info.stdout)
                exported = run([TALVIK_DB, "export", name], self.folder)
                self.assertEqual((exported.returncode, exported.stderr), (0, ""))
                self.assertEqual(json.loads(exported.stdout)["features"], [])

    def test_a_name_beyond_ascii_is_found_by_the_name_it_was_written_with(self):
        # In a UTF-8 locale talvik names the files in UTF-8, the letters a-z
        # alone upper-cased.
        utf8 = dict(os.environ, LC_ALL="C.UTF-8")
        write_grid(self.folder, "café", ["Café", "5"] + GRIDS["example"][2:], env=utf8)
        self.assertEqual(sorted(os.listdir(self.folder)), ["CAFé.LSF", "CAFé.NDX"])
        for name in ("café", "CAFé", "café.ndx", "CAFé.LSF"):
            with self.subTest(name):
                result = run([TALVIK_DB, "info", name], self.folder, env=utf8)
                self.assertEqual((result.returncode, result.stderr), (0, ""))
                self.assertIn("title:      Café\n", result.stdout)
        self.assertEqual(run([TALVIK_DB, "check", "café"], self.folder).returncode, 0)

    def test_a_data_base_under_names_as_typed_is_found_when_talviks_names_are_missing(self):
        # As the GIS driver names what it writes: the index file as given, the
        # coordinate file beside it in the letter case of the index extension.
        write_grid(self.folder, "GRID1", GRIDS["example"])
        expected = run([TALVIK_DB, "info", "GRID1"], self.folder).stdout
        for index, coordinates in (("coast.ndx", "coast.lsf"), ("Shore.NDX", "Shore.LSF")):
            shutil.copy(os.path.join(self.folder, "GRID1.NDX"), os.path.join(self.folder, index))
            shutil.copy(os.path.join(self.folder, "GRID1.LSF"),
                        os.path.join(self.folder, coordinates))
        for name, index, coordinates in (("coast", "coast.ndx", "coast.lsf"),
                                         ("coast.ndx", "coast.ndx", "coast.lsf"),
                                         ("Shore", "Shore.NDX", "Shore.LSF"),
                                         ("Shore.NDX", "Shore.NDX", "Shore.LSF")):
            with self.subTest(name):
                info = run([TALVIK_DB, "info", name], self.folder)
                self.assertEqual((info.returncode, info.stderr), (0, ""))
                self.assertEqual(info.stdout, expected.replace("GRID1.NDX", index)
                                 .replace("GRID1.LSF", coordinates))
                check = run([TALVIK_DB, "check", name], self.folder)
                self.assertEqual((check.returncode, check.stderr), (0, ""))
                with open(os.path.join(self.folder, coordinates), "ab") as out:
                    result = subprocess.run([TALVIK_DB, "export", name], cwd=self.folder,
                                            stdout=out, stderr=subprocess.PIPE, text=True)
                self.assertEqual((result.returncode, result.stderr),
                                 (1, "talvik-db: standard output: is " + coordinates +
                                  " of the data base; nothing written\n"))
        # talvik's names stay the first choice, and what is found nowhere is
        # reported by them.
        self.assertEqual(run([TALVIK_DB, "info", "grid1"], self.folder).stdout, expected)
        missing = run([TALVIK_DB, "info", "coast.NDX"], self.folder)
        self.assertEqual((missing.returncode, missing.stderr),
                         (3, "talvik-db: COAST.NDX: No such file or directory\n"))
        os.remove(os.path.join(self.folder, "coast.lsf"))
        missing = run([TALVIK_DB, "check", "coast"], self.folder)
        self.assertEqual((missing.returncode, missing.stderr),
                         (3, "talvik-db: coast.lsf: No such file or directory\n"))

    def test_refused_output_is_never_a_silent_success(self):
        write_grid(self.folder, "GRID1", GRIDS["example"])
        for arguments in (["export", "GRID1"], ["export", "GRID1", "--format", "csv"],
                          ["svg", "GRID1"], ["info", "GRID1"], ["svg", "GRID1", "-o", "/dev/full"]):
            with self.subTest(arguments):
                with open("/dev/full", "w") as full:
                    result = subprocess.run([TALVIK_DB] + arguments, cwd=self.folder, stdout=full,
                                            stderr=subprocess.PIPE, text=True)
                self.assertEqual(result.returncode, 1)
                self.assertRegex(result.stderr, r"^talvik-db: (standard output|/dev/full): "
                                                r"No space left on device\n$")
                reading, writing = os.pipe()
                os.close(reading)
                result = subprocess.run([TALVIK_DB] + arguments[:2], cwd=self.folder, stdout=writing,
                                        stderr=subprocess.PIPE, text=True)
                os.close(writing)
                self.assertEqual((result.returncode, result.stderr),
                                 (1, "talvik-db: standard output: Broken pipe\n"))

    def test_standard_output_on_the_data_base_is_refused_and_changes_nothing(self):
        write_grid(self.folder, "GRID1", GRIDS["example"])
        files = {name: open(os.path.join(self.folder, name), "rb").read()
                 for name in ("GRID1.NDX", "GRID1.LSF")}
        for own in files:
            for arguments in (["export", "GRID1"], ["svg", "grid1"], ["info", "GRID1"],
                              ["check", "GRID1.ndx"]):
                with self.subTest(own=own, arguments=arguments):
                    # As the shell's "1<> FILE" (and ">> FILE") opens it.
                    for mode in ("r+b", "ab"):
                        with open(os.path.join(self.folder, own), mode) as out:
                            result = subprocess.run([TALVIK_DB] + arguments, cwd=self.folder,
                                                    stdout=out, stderr=subprocess.PIPE, text=True)
                        self.assertEqual((result.returncode, result.stderr),
                                         (1, "talvik-db: standard output: is " + own +
                                          " of the data base; nothing written\n"))
                        for name, data in files.items():
                            with open(os.path.join(self.folder, name), "rb") as f:
                                self.assertEqual(f.read(), data, name)

    def test_output_into_a_named_pipe_waits_for_its_reader(self):
        write_grid(self.folder, "GRID1", GRIDS["example"])
        expected = run([TALVIK_DB, "export", "GRID1"], self.folder).stdout
        pipe = os.path.join(self.folder, "out.fifo")
        os.mkfifo(pipe)
        writer = subprocess.Popen([TALVIK_DB, "export", "GRID1", "-o", "out.fifo"], cwd=self.folder,
                                  stderr=subprocess.PIPE, text=True)
        self.addCleanup(writer.kill)
        time.sleep(0.3)
        self.assertIsNone(writer.poll())  # no reader yet
        with open(pipe) as reader:
            exported = reader.read()
        _, errors = writer.communicate(timeout=60)
        self.assertEqual((writer.returncode, errors), (0, ""))
        self.assertEqual(exported, expected)

    def test_the_picture_is_xml_and_renders_the_lines(self):
        if shutil.which("rsvg-convert") is None:
            self.skipTest("rsvg-convert (librsvg2-bin) is not installed")
        write_grid(self.folder, "GRID1", GRIDS["example"])
        self.assertEqual(run([TALVIK_DB, "svg", "GRID1", "-o", "grid1.svg"], self.folder).returncode, 0)
        root = ElementTree.parse(os.path.join(self.folder, "grid1.svg")).getroot()
        self.assertEqual(root.tag, "{http://www.w3.org/2000/svg}svg")
        self.assertLessEqual(max(float(root.get("width")), float(root.get("height"))), 1000)
        subprocess.run(["rsvg-convert", "grid1.svg", "-o", "grid1.png"], cwd=self.folder, check=True)
        width, height, rows = png_pixels(os.path.join(self.folder, "grid1.png"))
        self.assertEqual((width, height), (809, 1000))  # 808.3 rounded up

        def dark(x, y):
            return sum(rows[y][x][:3]) < 3 * 160

        # The box spans x 100 to 708.3 and y 100 to 900: the meridian of
        # 105°30'W is at x 404.2, the parallel of 40°30'N at y 500.
        for x, y in [(404, 300), (250, 500), (100, 700), (404, 700), (600, 900)]:
            self.assertTrue(dark(x, y), (x, y))
        for x, y in [(250, 300), (600, 700), (250, 950), (750, 300), (404, 960)]:
            self.assertFalse(dark(x, y), (x, y))

    def test_huge_entries_in_flat_memory_and_entries_of_one_point_or_none(self):
        # Under a sanitizer, whose shadow memory takes terabytes of address
        # space, the cases run without the limit.
        limit = [] if os.environ.get("TALVIK_SANITIZED") else ["prlimit", "--as=100000000"]
        beyond = "is beyond 16777216, the last whole number a single holds exactly"
        cases = [
            # name, entries, coordinate records, check status, its finding, export status
            ("BIG", [(6, 2 ** 32)], 2 ** 32, 1,
             "BIG.NDX record 2: error: last point record 4294967296 " + beyond, 3),
            ("HALF", [(6, 2 ** 27)], 2 ** 27, 1,
             "HALF.NDX record 2: error: last point record 134217728 " + beyond, 3),
            ("ALL", [(6, 2 ** 24)], 2 ** 24, 0, "", 0),
        ]
        for name, entries, records, check_status, finding, export_status in cases:
            with self.subTest(name):
                write_entries(self.folder, name, entries, records)
                check = run(limit + [TALVIK_DB, "check", name], self.folder)
                self.assertEqual(check.returncode, check_status, check.stderr)
                self.assertIn(finding, check.stdout)
                for command in (["export"], ["export", "--format", "csv"], ["svg"]):
                    result = run(limit + [TALVIK_DB] + command + [name, "-o", "/dev/null"],
                                 self.folder)
                    self.assertEqual(result.returncode, export_status, (command, result.stderr))
                    if export_status != 0:
                        self.assertIn(name + ".NDX record 2: last point record", result.stderr)
        # Every one of the 2^24 - 5 points, counted as the CSV export streams by.
        rows = subprocess.Popen(limit + [TALVIK_DB, "export", "ALL", "--format", "csv"],
                                cwd=self.folder, stdout=subprocess.PIPE)
        count = sum(chunk.count(b"\n") for chunk in iter(lambda: rows.stdout.read(1 << 20), b""))
        self.assertEqual((rows.wait(), count), (0, 1 + 2 ** 24 - 5))

        # Segment 2 of one point, segment 3 of none.
        write_entries(self.folder, "FEW", [(6, 7), (8, 8), (9, 8), (9, 10)], 10)
        exported = run([TALVIK_DB, "export", "FEW"], self.folder)
        features = json.loads(exported.stdout)["features"]
        line = {"type": "LineString", "coordinates": [[0, 0], [0, 0]]}
        self.assertEqual([f["geometry"] for f in features], [line, line, None, line])
        self.assertEqual([f["properties"]["last_record"] for f in features], [7, 8, 8, 10])
        self.assertEqual(exported.stderr.splitlines()[0],
                         "talvik-db: FEW.NDX record 4: error: point records 9 to 8: the range is empty")

    def test_a_dense_grid_stays_a_picture_of_lines(self):
        if shutil.which("rsvg-convert") is None:
            self.skipTest("rsvg-convert (librsvg2-bin) is not installed")
        # Half a degree each way on 800 x 800 px: 601 parallels 1.3 px apart
        # and 301 meridians 2.7 px apart (360,900 segments, 1,623,305
        # coordinate records), drawn
        # with 1 px strokes, would be one black square.
        write_grid(self.folder, "DENSE", ["DENSE", "1", "0,0,0,N", "0,30,0,N", "0,0,3", "0,0,0,E",
                                          "0,30,0,E", "0,0,6"])
        result = run([TALVIK_DB, "svg", "DENSE", "-o", "dense.svg"], self.folder)
        self.assertEqual((result.returncode, result.stderr), (0, ""))
        with open(os.path.join(self.folder, "dense.svg")) as svg:
            note = re.search(r">(\d+) of (\d+) segments not drawn: lines closer than 5 px to a line "
                             r"drawn are left out<", svg.read())
        self.assertIsNotNone(note)
        self.assertEqual(note.group(2), "360900")
        subprocess.run(["rsvg-convert", "dense.svg", "-o", "dense.png"], cwd=self.folder, check=True)
        width, height, rows = png_pixels(os.path.join(self.folder, "dense.png"))
        self.assertEqual((width, height), (1000, 1000))
        # Inside the box (100 to 900 both ways): rows on a parallel drawn are
        # dark throughout, the rows between them light but for the meridians
        # drawn; the same for the columns.
        inside = range(110, 890)
        dark = [[sum(rows[y][x][:3]) < 3 * 160 for x in inside] for y in inside]
        for name, lines in (("rows", dark), ("columns", list(zip(*dark)))):
            shares = [sum(line) / len(line) for line in lines]
            self.assertGreater(sum(share > 0.9 for share in shares), 100, name)
            self.assertGreater(sum(share < 0.5 for share in shares), 400, name)

    def test_a_coastline_is_drawn_whole(self):
        segments = coastline()
        write_database(self.folder, "COAST", "Coastline", segments)
        self.assertEqual(run([TALVIK_DB, "check", "COAST"], self.folder).returncode, 0)
        result = run([TALVIK_DB, "svg", "COAST"], self.folder)
        self.assertEqual((result.returncode, result.stderr), (0, ""))
        self.assertEqual(subpaths(result.stdout), {"#000": len(segments)})
        self.assertNotIn("not drawn", result.stdout)

    def test_several_data_bases_make_one_picture(self):
        write_grid(self.folder, "GRID1", GRIDS["example"])
        write_grid(self.folder, "DENSE", ["DENSE", "1", "40,0,0,N", "40,6,0,N", "0,0,3", "106,0,0,W",
                                          "105,54,0,W", "0,0,6"])
        # The coastline moved into GRID1's box: 40.1°N to 40.9°N, 105.9°W to 105.1°W.
        write_database(self.folder, "COAST", "Coastline",
                       [[(40.1 + (p[0] - 50) * 0.08, -105.9 + (p[1] + 10) * 0.04) for p in segment]
                        for segment in coastline()])
        coast_alone = run([TALVIK_DB, "svg", "COAST"], self.folder).stdout
        result = run([TALVIK_DB, "svg", "COAST", "GRID1", "DENSE", "-o", "map.svg"], self.folder)
        self.assertEqual((result.returncode, result.stderr), (0, ""))
        with open(os.path.join(self.folder, "map.svg")) as svg:
            picture = svg.read()
        root = ElementTree.fromstring(picture)
        # GRID1's box: 808.3 by 800 px in the margins; the legend's three rows
        # under it (at 45, 65 and 85 px) take 10 px more than the margin.
        self.assertEqual((root.get("width"), root.get("height")), ("808.3", "1010"))
        # Each data base in its colour and in the order given, the coastline
        # whole, the dense grid (3" apart: 0.7 px on this frame) thinned, as
        # its legend says.
        legend = [text.text for text in root.iter("{http://www.w3.org/2000/svg}text")][-3:]
        self.assertEqual(legend[:2], ["COAST: Coastline", "GRID1: GRID1"])
        note = re.fullmatch(r"DENSE: DENSE; (\d+) of 14580 segments not drawn: lines closer than "
                            r"5 px to a line drawn are left out", legend[2])
        self.assertIsNotNone(note, legend[2])
        counts = subpaths(picture)
        self.assertEqual(list(counts.values()),
                         [subpaths(coast_alone)["#000"], 12, 14580 - int(note.group(1))])
        self.assertEqual(len(set(counts)), 3)
        # Each data base's errors as for it alone, and the status; one that
        # cannot be read is named, and then nothing is drawn.
        write_entries(self.folder, "FEW", [(6, 7), (9, 8), (9, 10)], 10)
        few = run([TALVIK_DB, "svg", "FEW"], self.folder)
        both = run([TALVIK_DB, "svg", "GRID1", "FEW"], self.folder)
        self.assertEqual((both.returncode, both.stderr), (3, few.stderr))
        self.assertEqual(few.returncode, 3)
        missing = run([TALVIK_DB, "svg", "GRID1", "NONE", "FEW", "GONE"], self.folder)
        self.assertEqual((missing.returncode, missing.stdout, missing.stderr),
                         (3, "", "talvik-db: NONE.NDX: No such file or directory\n"
                                 "talvik-db: GONE.NDX: No such file or directory\n"))

    def test_the_readmes_coastline_under_its_graticule(self):
        # The README's lines as written, in a copy of the source folder's
        # examples, through the built plugin.
        plugins = os.environ.get("GDAL_DRIVER_PATH")
        if not plugins or shutil.which("ogr2ogr") is None:
            self.skipTest("no ogr2ogr or no SEGDB plugin built")
        source = os.path.join(os.path.dirname(os.path.realpath(__file__)), "..", "..", "..")
        with open(os.path.join(source, "README.md")) as readme:
            text = readme.read()
        convert = re.search(r"^    (ogr2ogr -f SEGDB .* examples/coast\.geojson)$", text, re.M).group(1)
        draw = re.search(r"`\./build/dev/(talvik-db svg COAST GRID1 -o map\.svg)`", text).group(1)
        shutil.copytree(os.path.join(source, "examples"), os.path.join(self.folder, "examples"))
        write_grid(self.folder, "GRID1", GRIDS["example"])
        preload = os.environ.get("TALVIK_PLUGIN_PRELOAD")
        gdal = dict(os.environ, LD_PRELOAD=preload, ASAN_OPTIONS="detect_leaks=0") if preload else None
        # The shore's names are the one thing the conversion leaves out, and says so.
        names_left = ("Warning 1: SEGDB: layer coast: fields not stored (a segment data base "
                      "keeps a code and two aux values for each segment): name\n")
        for line, env, said in ((convert, gdal, names_left),
                                (draw.replace("talvik-db", TALVIK_DB, 1), None, "")):
            result = subprocess.run(line, shell=True, cwd=self.folder, capture_output=True, text=True,
                                    env=env)
            self.assertEqual((result.returncode, result.stderr), (0, said), line)
        with open(os.path.join(self.folder, "map.svg")) as svg:
            picture = svg.read()
        self.assertEqual(list(subpaths(picture).values()), [5, 12])  # the shore, 3 islands, a river
        self.assertIn(">COAST: Coastline<", picture)

    def test_a_name_with_its_extension_names_exactly_that_file(self):
        write_grid(self.folder, "GRID1", GRIDS["example"])
        write_grid(self.folder, "COAST", GRIDS["remainders"])
        for ending in ("NDX", "LSF"):
            os.rename(os.path.join(self.folder, "GRID1." + ending),
                      os.path.join(self.folder, "coast." + ending.lower()))
        for name, title in (("coast.ndx", "GRID1"), ("COAST.NDX", "REST"), ("coast", "REST"),
                            ("COAST.ndx", "REST")):
            with self.subTest(name):
                info = run([TALVIK_DB, "info", name], self.folder)
                self.assertEqual((info.returncode, info.stderr), (0, ""))
                self.assertIn("title:      " + title + "\n", info.stdout)

    def test_progress_on_a_terminal_for_long_work_only(self):
        if shutil.which("tmux") is None:
            self.skipTest("tmux is not installed")
        # 7,201 meridians of 12 pieces and 13 parallels of 7,200 pieces:
        # 1,202,405 coordinate records.
        write_grid(self.folder, "BIG", ["BIG", "5", "0,0,0,N", "6,0,0,N", "0,30,0", "0,0,0,E",
                                        "20,0,0,E", "0,0,10"])
        result = run([TALVIK_DB, "check", "BIG"], self.folder)
        self.assertEqual((result.returncode, result.stdout, result.stderr), (0, "", ""))

        # The export goes into a named pipe that is read only in part at
        # first: talvik-db waits with its progress line on the screen.
        os.mkfifo(os.path.join(self.folder, "out"))
        tmux = ["tmux", "-L", "talvik-db-" + str(os.getpid()), "-f", "/dev/null"]
        self.addCleanup(subprocess.run, tmux + ["kill-server"], capture_output=True)
        subprocess.run(tmux + ["new-session", "-d", "-x", "80", "-y", "25", "-c", self.folder,
                               TALVIK_DB + " export BIG -o out; echo status=$?; sleep 60"], check=True)

        def screen(history=False):
            lines = ["-S", "-3000"] if history else []
            return subprocess.run(tmux + ["capture-pane", "-p"] + lines, capture_output=True,
                                  text=True).stdout.rstrip("\n").split("\n")

        def wait_for(ready):
            deadline = time.monotonic() + 60
            while time.monotonic() < deadline:
                rows = screen()
                if ready(rows):
                    return rows
                time.sleep(0.05)
            self.fail("\n".join(screen()))

        with open(os.path.join(self.folder, "out"), "rb") as out:
            exported = out.read(2_000_000)
            rows = wait_for(lambda rows: any(r.startswith("talvik-db: export BIG: ") for r in rows))
            self.assertRegex(rows[0], r"^talvik-db: export BIG: \d{1,2}%$")
            exported += out.read()
        rows = wait_for(lambda rows: "status=0" in rows)
        # The progress line was wiped, and the cursor taken back to its start.
        self.assertEqual([r for r in rows if r], ["status=0"])
        self.assertEqual(len(json.loads(exported)["features"]), 7201 * 12 + 13 * 7200)

        # Findings on the same terminal: each on a line of its own, the
        # progress line never in between. 1,500 entries from segment 100,000
        # on get the first point record 4.5.
        with open(os.path.join(self.folder, "BIG.NDX"), "r+b") as index:
            for k in range(100_000, 101_500):
                index.seek(20 * k)
                index.write(bytes([0, 0, 0x10, 0x83]))
        # A terminal of its own: a tmux server just told to stop may still
        # hold its socket, and a new session there would fail.
        subprocess.run(tmux + ["kill-server"], capture_output=True)
        tmux = ["tmux", "-L", "talvik-db-findings-" + str(os.getpid()), "-f", "/dev/null"]
        self.addCleanup(subprocess.run, tmux + ["kill-server"], capture_output=True)
        subprocess.run(tmux + ["new-session", "-d", "-x", "80", "-y", "25", "-c", self.folder,
                               TALVIK_DB + " check BIG; echo status=$?; sleep 60"], check=True)
        wait_for(lambda rows: "status=1" in rows)
        lines = [r for r in screen(history=True) if r]
        self.assertEqual(lines[-1], "status=1")
        errors = [r for r in lines if r.startswith("BIG.NDX record ")]
        self.assertEqual(len(errors), len(lines) - 1, "\n".join(lines))
        self.assertGreaterEqual(len(errors), 1500)


if __name__ == "__main__":
    sys.dont_write_bytecode = True  # nothing is left in the source tree
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.realpath(__file__)), "..", "..",
                                    "support"))
    import unittest_run
    unittest_run.main(sys.argv[3:])
