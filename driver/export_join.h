// Exports named on the command line (as Web of Science saves them,
// "savedrecs.txt", "savedrecs (1).txt", ...) joined byte for byte, in the
// order given, into the data.txt that the import reads. Every name is
// checked before anything is written, and a data.txt that differs from the
// join is replaced only when asked to.
#ifndef LUMBRAK_DRIVER_EXPORT_JOIN_H_
#define LUMBRAK_DRIVER_EXPORT_JOIN_H_

#include <string>
#include <string_view>
#include <vector>

#include "exports/export_form.h"

namespace lumbrak {

// How a step ended: status 0, or the exit status with its one line for
// standard error (without "lumbrak: " and the newline).
struct StepOutcome {
  int status = 0;
  std::string report;
};

// A plain-text export starts, after an optional UTF-8 byte-order mark, with
// "FN " (the file's first field) or "PT " (a record).
bool StartsLikeAnExport(std::string_view head);

// The names a pattern with "*" or "?" in its last part stands for, in byte
// order of their names, each with the pattern's folder part in front;
// ASCII letters match either case when `fold_case`. A name without those
// characters stands for itself; a pattern that matches nothing, for
// nothing.
std::vector<std::string> ExpandPattern(const std::string& pattern,
                                       bool fold_case);

// Every name must be an ordinary file that can be read and starts like an
// export: otherwise status 2 and a line naming the first that is not.
// Exports of Scopus and of Web of Science are not read in one run (their
// duplicate keys differ): status 2 when both are named.
StepOutcome CheckExports(const std::vector<std::string>& names);

// Joins the exports into `target`, through a new file beside it that takes
// its place only when complete. When `target` exists and differs from the
// join, status 2 unless `replace`; when it holds the same bytes it is left
// as it is. A failing read or write: status 1, nothing left behind.
// `notes`, when given, receives what the conversion of exports of another
// form could not carry.
StepOutcome JoinExports(const std::vector<std::string>& names,
                        const std::string& target, bool replace,
                        ConversionNotes* notes = nullptr);

}  // namespace lumbrak

#endif  // LUMBRAK_DRIVER_EXPORT_JOIN_H_
