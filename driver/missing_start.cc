#include "driver/missing_start.h"

#include <cerrno>

#include "base/file_system.h"
#include "base/values.h"
#include "driver/working_folder.h"

namespace lumbrak {

namespace {
constexpr const char* kArticleTableFile = "core.dbf";
constexpr const char* kInputFile = "data.txt";
constexpr const char* kTablesAnswer = "V1";
}  // namespace

std::string MissingStartLine(bool imports, bool has_data_txt,
                             std::string_view folder) {
  std::string line = "lumbrak: ";
  if (imports) {
    line += "no data.txt in ";
    line += folder;
    line +=
        " to import; save a Web of Science export there as data.txt, or "
        "name the exports: lumbrak savedrecs.txt";
    return line;
  }
  line += "no tables in ";
  line += folder;
  line += " to build the network from (core.dbf is missing); ";
  line += has_data_txt
              ? "answer N to import data.txt"
              : "answer N to import a Web of Science export saved there as "
                "data.txt";
  return line;
}

void SayWhatIsMissing(Runtime& rt, QuitRun& quit) {
  // Only an open that found no such file: a core.dbf that is there but
  // cannot be read needs the report alone.
  const ErrorReport& report = quit.report();
  if (report.code != errc::kOpenTable || report.target != kArticleTableFile ||
      report.os_error != ENOENT)
    return;
  FileSystem& fs = CurrentFileSystem();
  const std::string* answer = rt.vars().Text(kTablesAnswer);
  const bool imports = answer != nullptr && PrefixMatch(*answer, "N");
  quit.SetFirstLine(
      MissingStartLine(imports, fs.IsOrdinaryFile(kInputFile), WorkingFolder()));
}

}  // namespace lumbrak
