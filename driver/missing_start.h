// What a run says when it stops because its folder holds neither data.txt
// to import nor the tables to build the network from: the open of the
// article table fails, and the report (which scripts may read, and which
// stays as it is) gets one line before it in words: the folder, what is
// missing, and what would work.
#ifndef LUMBRAK_DRIVER_MISSING_START_H_
#define LUMBRAK_DRIVER_MISSING_START_H_

#include <string>
#include <string_view>

#include "base/error.h"
#include "runtime/runtime.h"

namespace lumbrak {

// The line, without a line break. `imports`: the first answer was "N", so
// the import looked for data.txt and found none; otherwise the tables were
// said to exist. `has_data_txt`: the folder holds a data.txt now.
std::string MissingStartLine(bool imports, bool has_data_txt,
                             std::string_view folder);

// Called where "Quit" at the open error of the article table unwinds:
// when the open found no core.dbf, `quit` gets the line for the run's first
// answer as its first line. Any other cause of the error (a core.dbf that
// is there but cannot be read) leaves the report alone.
void SayWhatIsMissing(Runtime& rt, QuitRun& quit);

}  // namespace lumbrak

#endif  // LUMBRAK_DRIVER_MISSING_START_H_
