#!/usr/bin/env python3
"""Compares a GeoJSON copy of a segment data base with the data base's bytes.

    geojson_matches_database.py NAME.NDX NAME.LSF COPY.json [EXPORT.json]

Decodes both files on its own (MBF numbers, the index header, every index
entry and its point records, up to the header's counts) and checks that
COPY.json holds one Feature per segment, in order: "id" the segment number,
the properties segment, code, first_record, last_record, aux1 and aux2 as
stored, and a LineString of [longitude, latitude] pairs equal to the stored
doubles. With EXPORT.json (talvik-db's export of the same data base), also
checks that it holds the same features: ids, record numbers and coordinates
equal, and code and aux values equal as the singles they are stored as (the
export writes a single's shortest form, "0.1" for the single nearest 0.1).
Prints every difference and exits 1, or prints "N features match" and exits
0.
"""
import json
import struct
import sys
from fractions import Fraction

INDEX_RECORD = 20
COORDINATE_RECORD = 16


def mbf_value(fraction, fraction_bits, exponent, negative):
    """(-1)^sign (1 + fraction / 2^bits) 2^(E - 129), rounded to a double."""
    if exponent == 0:
        return 0.0
    significand = (1 << fraction_bits) | fraction
    value = float(Fraction(significand) * Fraction(2) ** (exponent - 129 - fraction_bits))
    return -value if negative else value


def mbf_single(data, offset):
    b = data[offset:offset + 4]
    return mbf_value(((b[2] & 0x7F) << 16) | (b[1] << 8) | b[0], 23, b[3], b[2] & 0x80)


def mbf_double(data, offset):
    b = data[offset:offset + 8]
    fraction = int.from_bytes(b[0:6], "little") | ((b[6] & 0x7F) << 48)
    return mbf_value(fraction, 55, b[7], b[6] & 0x80)


def stored_segments(index, coordinates):
    """(number, entry fields, points) of every segment the header counts."""
    count = int(mbf_single(index, 0))
    for number in range(1, count + 1):
        at = number * INDEX_RECORD
        first, last, code, aux1, aux2 = (mbf_single(index, at + 4 * i) for i in range(5))
        points = []
        for record in range(int(first), int(last) + 1):
            base = (record - 1) * COORDINATE_RECORD
            latitude, longitude = mbf_double(coordinates, base), mbf_double(coordinates, base + 8)
            points.append([longitude, latitude])
        properties = {"segment": number, "code": code, "first_record": int(first),
                      "last_record": int(last), "aux1": aux1, "aux2": aux2}
        yield number, properties, points


def differences(index, coordinates, collection):
    features = collection.get("features", [])
    expected = list(stored_segments(index, coordinates))
    if len(features) != len(expected):
        yield f"{len(features)} features, the data base holds {len(expected)} segments"
    for feature, (number, properties, points) in zip(features, expected):
        if feature.get("id") != number:
            yield f"segment {number}: id {feature.get('id')!r}"
        if feature.get("properties") != properties:
            yield f"segment {number}: properties {feature.get('properties')!r}, stored {properties!r}"
        geometry = feature.get("geometry") or {}
        if geometry.get("type") != "LineString" or geometry.get("coordinates") != points:
            yield f"segment {number}: geometry {geometry!r}, stored points {points!r}"


def as_single(value):
    return struct.unpack("<f", struct.pack("<f", value))[0]


def export_differences(copy, export):
    """Where talvik-db's export and the copy disagree on the features."""
    ours, theirs = copy.get("features", []), export.get("features", [])
    if len(ours) != len(theirs):
        yield f"the export holds {len(theirs)} features, the copy {len(ours)}"
    for a, b in zip(ours, theirs):
        label = f"segment {a.get('id')}"
        if a.get("id") != b.get("id"):
            yield f"{label}: the export's id is {b.get('id')!r}"
        pa, pb = a.get("properties", {}), b.get("properties", {})
        if pa.keys() != pb.keys():
            yield f"{label}: the export's properties are {sorted(pb)}"
            continue
        for name in pa:
            same = (as_single(pa[name]) == as_single(pb[name])
                    if name in ("code", "aux1", "aux2") else pa[name] == pb[name])
            if not same:
                yield f"{label}: {name} {pa[name]!r}, in the export {pb[name]!r}"
        if a.get("geometry") != b.get("geometry"):
            yield f"{label}: the export's geometry is {b.get('geometry')!r}"


def main(arguments):
    if len(arguments) not in (3, 4):
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    with open(arguments[0], "rb") as f:
        index = f.read()
    with open(arguments[1], "rb") as f:
        coordinates = f.read()
    with open(arguments[2], encoding="utf-8") as f:
        collection = json.load(f)
    found = list(differences(index, coordinates, collection))
    if len(arguments) == 4:
        with open(arguments[3], encoding="utf-8") as f:
            found += export_differences(collection, json.load(f))
    for line in found:
        print(line)
    if found:
        return 1
    print(f"{len(collection.get('features', []))} features match")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
