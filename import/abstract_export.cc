#include "import/abstract_export.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/field_lookup.h"
#include "base/file_writer.h"
#include "base/raw_file.h"
#include "base/values.h"
#include "catalogue/folder_names.h"

namespace lumbrak {

namespace {

// The copy's one buffer: big enough that a large file costs few calls.
constexpr int64_t kCopyBlock = 64 * 1024;
// The line break the printer channel writes before the first line.
constexpr int64_t kLeadingLineBreak = 2;

// "n1      | abstract": the article number as stored, "| ", the abstract
// without the markers of broken lines and without trailing blanks.
void WriteAbstractLines(Runtime& rt) {
  rt.CloseAll();
  rt.Use(kArticleTable);
  Table& core = rt.table();
  const int nr = RequireField(rt, "nr");
  const int ab = RequireField(rt, "ab");
  core.GoTop();

  Console& con = rt.con();
  RawErase(kAbstractPrinterFile);
  con.SetPrinterFile(kAbstractPrinterFile);
  con.SetPrinterOutput(true);
  std::string line;
  Progress& progress = rt.progress();
  progress.SetTotal(core.RecCount(), "articles");
  while (!core.Eof()) {
    progress.Advance(core.RecNo());
    const std::string text = ReplaceAll(core.GetMemo(ab), "||| ", "");
    if (IsFilled(text)) {
      line.assign(core.Raw(nr));
      line += "| ";
      line += RTrimView(text);
      con.NewLine(line);
    }
    core.Skip();
  }
  con.SetPrinterOutput(false);
  con.SetPrinterFile("");
}

// abstract.txt: temp.txt without its first CR LF, copied block by block.
// A failure to open or read temp.txt, or to create or write abstract.txt,
// is reported, so that a missing or cut file does not pass unnoticed.
void CopyWithoutFirstLineBreak(Runtime& rt) {
  const FileHandle in = RawOpenInput(rt, kAbstractPrinterFile);
  RawErase(kAbstractFile);
  // Each block is written as it is read; a failing write may be retried,
  // and after "Default" the copy ends there.
  FileWriter out(
      &rt,
      FileReports{kTableSubsystem, errc::kCreateTextFile,
                  Choices::kRetryOrDefault, Choices::kRetryOrDefault},
      /*buffer_bytes=*/0);
  out.Create(kAbstractFile);
  out.WillNotReread();
  std::string buffer(static_cast<size_t>(kCopyBlock), '\0');
  char* const block = buffer.data();
  bool first = true;
  for (;;) {
    const int64_t n = out.is_open() ? RawReadInput(rt, in, kAbstractPrinterFile,
                                                   block, kCopyBlock)
                                    : 0;
    if (n <= 0) break;
    int64_t from = 0;
    if (first) {
      from = n < kLeadingLineBreak ? n : kLeadingLineBreak;
      first = false;
    }
    if (n > from && !out.Write(std::string_view(
                        block + from, static_cast<size_t>(n - from)))) {
      break;
    }
  }
  RawClose(in);
  out.Close();
}

}  // namespace

void ExportAbstracts(Runtime& rt) {
  rt.progress().Stage("abstracts");
  WriteAbstractLines(rt);
  CopyWithoutFirstLineBreak(rt);
  rt.ClearAll();
}

}  // namespace lumbrak
