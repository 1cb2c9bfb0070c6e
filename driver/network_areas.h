// The work areas in which the network stages hand each other their open
// tables, and the values that say what a stage leaves where. The numbers are
// part of what a run shows (an error report names the table of the area it
// failed in, and opening a table closes what its area held), so they are
// fixed here and nowhere else.
#ifndef LUMBRAK_DRIVER_NETWORK_AREAS_H_
#define LUMBRAK_DRIVER_NETWORK_AREAS_H_

#include <cstdint>

namespace lumbrak {

inline constexpr int kCoreArea = 1;    // core, the articles
inline constexpr int kCrArea = 2;      // cr, until jcr takes its place
inline constexpr int kCr1Area = 3;     // cr1, the cleaned copy of cr
inline constexpr int kMatrixArea = 4;  // matrix, (article, journal, count)

// core and cr as the opening step leaves them: core without an index, cr
// with the controlling index "nr2". Duplicate removal takes them so and
// leaves them packed in the same areas, core with the index "uti".
struct ArticleTables {
  int core = kCoreArea;
  int cr = kCrArea;
};

struct MatrixCounts {
  int64_t articles = 0;    // record count of core
  int64_t journals = 0;    // record count of jcr
  int64_t references = 0;  // record count of cr, before it made way for jcr
};

// What the matrix stage leaves for the network writer; the cr1 area is
// current.
struct MatrixTables {
  int core = kCoreArea;      // core, controlling index "nr"
  int jcr = kCrArea;         // jcr, controlling index "cr2"
  int cr1 = kCr1Area;        // cr1, controlling index "index3", at its end
  int matrix = kMatrixArea;  // matrix, its rows appended
  MatrixCounts counts;
};

}  // namespace lumbrak

#endif  // LUMBRAK_DRIVER_NETWORK_AREAS_H_
