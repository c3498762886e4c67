// Positioning toolpaths: text files of the hardware folder, named after the
// scanner model, that the host or the positioning window follows to scan the
// reference sphere. A row holds values 1, 2, 3 and 7 of a file line.
#pragma once

#include <array>
#include <string>
#include <vector>

using ToolpathRow = std::array<double, 4>;

// Reads a toolpath file line by line, each trimmed of white space: empty
// lines and lines starting with '#', ';' or '$' are comments; every other
// line must hold seven decimal numbers and an integer separated by blanks
// ("%f %f %f %f %f %f %f %d"; what follows them is not read) and gives one
// row. False when the file cannot be read or a line does not give the eight
// values, with rows holding the lines read before it.
bool ImportToolpath(const std::string& path, std::vector<ToolpathRow>& rows);

// Where a row whose fourth value is 0 is followed by one whose fourth value
// is not, the pass across the sphere starts: their third values become
// -1.3 x diameter / 2 and +1.3 x diameter / 2.
void AdjustToolpathToSphere(std::vector<ToolpathRow>& rows, double diameter);
