// Numbers as text, the same in every output.
#pragma once

#include <string>

// The shortest text that reads back as the same double: "14", "0.25", "1e-07".
std::string Shortest(double value);

// Scientific notation with `digits` significant digits: "1.23e-04"; "0" for 0.
std::string Scientific(double value, int digits);

// A duration as people read it: "0.42 s", "12.3 s", "4m 05s", "2h 07m".
std::string Duration(double seconds);
