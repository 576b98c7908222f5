"""The sources the benchmark scripts open: the Jacksboro DEM resampled to any size, as
gdal_translate writes a GeoTIFF."""

import os
import shutil
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))
JACKSBORO = os.path.join(HERE, "..", "tools", "make_demo", "jacksboro.i16")


def make_geotiff(folder, side, name, creation=()):
    """The Jacksboro DEM resampled (bilinear) to side x side signed 16-bit points, as the
    GeoTIFF folder/name; creation holds gdal_translate's -co options. Returns its path."""
    raw = os.path.join(folder, "jacksboro.bil")
    if not os.path.exists(raw):
        shutil.copy(JACKSBORO, raw)
        with open(os.path.join(folder, "jacksboro.hdr"), "w") as f:
            f.write("ncols 403\nnrows 344\nnbits 16\npixeltype signedint\nbyteorder lsbfirst\n")
    options = [word for option in creation for word in ("-co", option)]
    subprocess.run(["gdal_translate", "-q", "-a_srs", "EPSG:4326", "-a_ullr", "-84.4129",
                    "36.7337", "-84.0771", "36.4471", "-outsize", str(side), str(side), "-r",
                    "bilinear", *options, "jacksboro.bil", name], cwd=folder, check=True)
    return os.path.join(folder, name)
