#!/usr/bin/env python3
"""One whole read of a vector file's first layer through GDAL's Arrow stream
(not a test): prints "ROWS rows SECONDS s" (open to the last batch, without
the start of the interpreter), for bench/segdb_arrow_bench.sh.

  segdb_arrow_read.py numpy|raw|pyogrio PATH

numpy: osgeo's GetArrowStreamAsNumPy; raw: osgeo's GetArrowStream, each
batch taken and let go (the producer's time alone); pyogrio:
pyogrio.read_dataframe(PATH, use_arrow=True), a GeoDataFrame.
"""
import sys
import time


def main(how, path):
    if how == "pyogrio":
        import pyogrio
        start = time.perf_counter()
        frame = pyogrio.read_dataframe(path, use_arrow=True)
        rows = len(frame)
    else:
        from osgeo import gdal, ogr
        gdal.UseExceptions()
        start = time.perf_counter()
        dataset = ogr.Open(path)
        layer = dataset.GetLayer(0)
        rows = 0
        if how == "numpy":
            for batch in layer.GetArrowStreamAsNumPy():
                rows += len(batch[next(iter(batch))])
        else:
            stream = layer.GetArrowStream()
            while (array := stream.GetNextRecordBatch()) is not None:
                rows += array.GetLength()
    print(f"{rows} rows {time.perf_counter() - start:.3f} s")


if __name__ == "__main__":
    main(*sys.argv[1:3])
