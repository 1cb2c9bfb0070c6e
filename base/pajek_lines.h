// The lines of a Pajek network file, byte for byte: the "*Vertices" line,
// a vertex line with its label, the "*Arcs" line and the fixed layout of an
// arc. Every network file the program writes builds its lines here, so
// they all have one layout.
#ifndef LUMBRAK_BASE_PAJEK_LINES_H_
#define LUMBRAK_BASE_PAJEK_LINES_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "base/values.h"

namespace lumbrak::pajek {

inline constexpr std::string_view kVerticesHeading = "*Vertices ";
inline constexpr std::string_view kArcsHeading = "*Arcs";
inline constexpr std::string_view kLabelGap = "   ";   // number, then label
inline constexpr std::string_view kModesGap = "   ";   // all, first mode
inline constexpr std::string_view kArcLead = "   ";    // before the row
inline constexpr std::string_view kArcGap = " ";       // row, column
inline constexpr std::string_view kWeightGap = "   ";  // column, weight
// Display widths of the numbers of an arc line: the vertices are record
// numbers or sums of them, the weight a count of a numeric field of five.
inline constexpr int kVertexWidth = 10;
inline constexpr int kWeightWidth = 5;

// "*Vertices 12" (one mode) or "*Vertices 12   5" (two modes, the first
// of which has 5 vertices).
std::string VerticesLine(int64_t vertices);
std::string VerticesLine(int64_t vertices, int64_t first_mode);

// "7   \"label\"", the label with its trailing blanks removed and otherwise
// as given.
std::string VertexLine(int64_t vertex, std::string_view label);

// Appends the arc line: three blanks, the row and the column right-aligned
// in their display widths with one blank between them, three blanks, the
// weight right-aligned in its display width.
void AppendArcLine(std::string& line, const Number& row, const Number& column,
                   const Number& weight);

// Appends NumberText(x): a non-negative integer that fits its width without
// the temporaries of the general form; the bytes are the same.
void AppendNumberText(std::string& line, const Number& x);

}  // namespace lumbrak::pajek

#endif  // LUMBRAK_BASE_PAJEK_LINES_H_
