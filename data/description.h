// The dataset description: the geographic area of the grid.
#pragma once

#include <cstddef>

// The reader looks at a description's first DESCRIPTION_FILE_CAP - 1 bytes; an area line and
// an extras line never come near it.
constexpr size_t DESCRIPTION_FILE_CAP = 4096;

// A description may carry a second line of named values, blank-separated "name=value" pairs:
//   west=-98.2504 east=-98.1596 north=33.3004 south=33.2096 radius_km=6371.0088 nodata=-32768
//   unit=metre
// west, east, north and south are the exact bounds in decimal degrees (all four or none),
// radius_km the body's mean radius, nodata the stored value of points without data, unit the
// source's height unit, for the record (one word). The first line keeps the bounds in whole
// degrees, rounded outward, and its scan stops at the first name, so a reader of the first line
// alone sees an ordinary description.
struct DescriptionExtras {
    bool hasBounds;
    double west;
    double east;
    double north;
    double south;
    bool hasRadius;
    double radiusKm;
    bool hasNoData;
    int noData;
    char unit[32];  // empty when absent
};

// Writes a whole description: the area line ("Globe" or "Area" and the whole-degree bounds),
// then the extras line when any extra is present. False when the text does not fit in cap.
bool formatDescription(char* out, size_t cap, bool wholeGlobe, int west, int east, int north,
                       int south, const DescriptionExtras& extras);

// Parses description text like the scanf format "%s %d %d %d %d %d %d %d %d %f %f %f" into the
// area bounds of `viewer`, applying the rule of an area word beginning with "P". Returns the
// number of fields converted. A number that does not fit int ends the scan there and is copied
// to tooBig (empty when every number fit), when tooBig is given.
int parseDescription(const char* text, size_t length, char* tooBig = nullptr, size_t tooBigCap = 0);

// The area of a description without extras: whole-degree bounds, the exact ones the same.
void setArea(int west, int east, int north, int south);

// The area of a description with exact bounds, the cells' outer edges: the whole degrees
// rounded outward from them, grid points at the cells' centres.
void setCellArea(double west, double east, double north, double south);

// Prints its line, reads descriptionPath and checks it; any problem is a fatal error, and an
// unknown extras name a warning. Sets the area, the exact bounds (the whole degrees without
// extras) and cellCentres, bodyRadiusKm (DEFAULT_RADIUS_KM without a radius) and the NoData
// declaration.
void readDescription();
