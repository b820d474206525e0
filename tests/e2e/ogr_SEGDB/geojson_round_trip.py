#!/usr/bin/env python3
"""Checks that a GeoJSON copy of a data base written by the SEGDB driver holds
exactly the segments that the source GeoJSON's features make: one per line,
per part of a multi-line and per ring of a polygon, in order, features without
geometry or with an empty one left out, Z dropped; each with the feature's
"code" property (0 when it has none) and every coordinate exactly as in the
source.

    geojson_round_trip.py SOURCE.geojson COPY.json

Prints what differs and exits 1; exits 0 when they agree."""
import json
import sys


def parts(geometry):
    if geometry is None:
        return []
    kind, coordinates = geometry["type"], geometry.get("coordinates")
    if kind == "LineString":
        lines = [coordinates]
    elif kind in ("MultiLineString", "Polygon"):
        lines = coordinates
    elif kind == "MultiPolygon":
        lines = [ring for polygon in coordinates for ring in polygon]
    elif kind == "GeometryCollection":
        return [p for member in geometry["geometries"] for p in parts(member)]
    else:
        lines = []
    return [[(p[0], p[1]) for p in line] for line in lines if line]


def main():
    source = json.load(open(sys.argv[1]))
    copy = json.load(open(sys.argv[2]))
    expected = []
    for feature in source["features"]:
        code = (feature.get("properties") or {}).get("code") or 0
        expected += [(code, line) for line in parts(feature["geometry"])]
    found = [(f["properties"]["code"], [tuple(p) for p in f["geometry"]["coordinates"]])
             for f in copy["features"]]
    faults = []
    if len(found) != len(expected):
        faults.append(f"{len(found)} segments, expected {len(expected)}")
    for number, (want, got) in enumerate(zip(expected, found), start=1):
        if want[0] != got[0]:
            faults.append(f"segment {number}: code {got[0]!r}, expected {want[0]!r}")
        if want[1] != got[1]:
            faults.append(f"segment {number}: points {got[1]!r}, expected {want[1]!r}")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
