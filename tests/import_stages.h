// Runs the import stages in process on a data.txt: normalisation, GENERATE,
// the line table, and as far on as a test asks, in the order of the import.
// The tables are then read with the independent reader of dbf_reader.h. The
// files are kept in memory, unless a test of what the platform's files do
// asks for a fresh folder on the disk.
#ifndef LUMBRAK_TESTS_IMPORT_STAGES_H_
#define LUMBRAK_TESTS_IMPORT_STAGES_H_

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/catalogue.h"
#include "import/abstract_export.h"
#include "import/addresses.h"
#include "import/article_records.h"
#include "import/cited_references.h"
#include "import/input_normalisation.h"
#include "import/keyword_lists.h"
#include "import/multiline_fields.h"
#include "tests/dbf_reader.h"
#include "tests/in_process_run.h"
#include "tests/test_util.h"

namespace lumbrak::testing {

// Lines joined with CR LF after each, as an export saved on Windows.
inline std::string CrLfLines(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\r\n";
  return s;
}

// An export: header lines, then each record as "PT J", its lines, "ER" and
// an empty line, then "EF".
inline std::string ExportOf(
    const std::vector<std::vector<std::string>>& records) {
  std::vector<std::string> lines = {"FN Clarivate Analytics Web of Science",
                                    "VR 1.0"};
  for (const std::vector<std::string>& r : records) {
    lines.push_back("PT J");
    lines.insert(lines.end(), r.begin(), r.end());
    lines.push_back("ER");
    lines.push_back("");
  }
  lines.push_back("EF");
  return CrLfLines(lines);
}

class ImportStages {
 public:
  // In the order the import runs them; each includes those before it.
  enum Stage {
    kNormalised,
    kLineTable,
    kArticles,
    kMultiLineFields,
    kAddresses,
    kReferences,
    kLists,
    kAbstracts,
  };

  // Where the files are.
  enum Files {
    kInMemory,
    kOnDisk,  // in a fresh folder, which Path names
  };

  // Writes data.txt only: the test may add files before RunTo.
  explicit ImportStages(std::string_view data_txt, Files files = kInMemory) {
    if (files == kOnDisk) {
      disk_ = std::make_unique<InFolderRun>();
    } else {
      memory_ = std::make_unique<InMemoryRun>();
    }
    Put("data.txt", data_txt);
  }
  ImportStages(std::string_view data_txt, Stage last) : ImportStages(data_txt) {
    RunTo(last);
  }

  // How the multi-line stage of RunTo stores its memos, and which rows the
  // cited references stage writes.
  void SetMemoStores(MemoStores m) { memo_stores_ = m; }
  // Whether the article records stage joins the multi-line fields (as the
  // import does) or leaves them to the multi-line stage.
  void SetJoinsInArticleRecords(bool on) { joins_in_article_records_ = on; }
  void SetReferenceRows(ReferenceRows r) { reference_rows_ = r; }

  void RunTo(Stage last) {
    Runtime& r = rt();
    using StageFn = std::function<void(Runtime&)>;
    const StageFn stages[] = {
        NormaliseInput,
        CreateImportTables,
        [this](Runtime& rt) { loaded_ = LoadLineTable(rt); },
        [this](Runtime& rt) {
          joined_ = BuildArticleRecords(
              rt,
              joins_in_article_records_ ? std::optional(memo_stores_)
                                        : std::nullopt,
              &loaded_);
        },
        [this](Runtime& rt) {
          JoinMultiLineFields(rt, memo_stores_, joined_, &loaded_);
        },
        [this](Runtime& rt) { ReadAddresses(rt, &loaded_); },
        [this](Runtime& rt) {
          ReadCitedReferences(rt, reference_rows_, &loaded_);
        },
        SplitListsAndLabel,
        ExportAbstracts,
    };
    // GENERATE and the line table make up one stage here. As in the
    // import, each stage leaves its tables open for the next to close.
    const int count = last == kNormalised ? 1 : last + 2;
    for (int i = 0; i < count; ++i) stages[i](r);
  }

  Runtime& rt() { return memory_ ? memory_->rt() : disk_->rt(); }
  // The line table's load, after RunTo passed it.
  const LoadedLines& loaded() const { return loaded_; }
  // The path of a file in the folder on the disk (kOnDisk only).
  std::string Path(std::string_view name) const {
    if (!disk_) throw std::logic_error("the files are in memory");
    return disk_->dir().File(name);
  }
  void Put(const std::string& name, std::string_view bytes) {
    if (memory_) {
      memory_->files().Put(name, bytes);
    } else {
      WriteFile(Path(name), bytes);
    }
  }
  bool Exists(const std::string& name) const {
    return memory_ ? memory_->files().Bytes(name) != nullptr
                   : FileExists(Path(name));
  }
  void Remove(const std::string& name) {
    if (memory_) {
      memory_->files().Remove(name);
    } else {
      std::remove(Path(name).c_str());
    }
  }
  // The file's bytes; empty when there is none.
  std::string File(const std::string& name) const {
    if (!memory_) return ReadFile(Path(name));
    const std::string* bytes = memory_->files().Bytes(name);
    return bytes ? *bytes : std::string();
  }
  DbfFile Table(std::string_view name) {
    rt().CloseAll();
    const std::string file = std::string(name) + ".dbf";
    return ParseDbf(File(file), file);
  }
  // The values (Value() of the reader) of the named fields, record by record.
  std::vector<std::vector<std::string>> Values(
      std::string_view table, const std::vector<std::string>& fields) {
    const DbfFile t = Table(table);
    std::vector<std::vector<std::string>> rows;
    for (int64_t r = 0; r < t.count(); ++r) {
      std::vector<std::string> row;
      for (const std::string& f : fields) row.push_back(t.Value(r, f));
      rows.push_back(row);
    }
    return rows;
  }
  // The text of a memo field of core: from its block to the first 0x1A.
  std::string CoreMemo(int64_t record, std::string_view field) {
    const std::string ref = Table("core").Value(record, field);
    if (ref.empty()) return "";
    const std::string dbt = File("core.dbt");
    const size_t at = std::stoul(ref) * 512;
    const size_t end = dbt.find('\x1a', at);
    return dbt.substr(at, end == std::string::npos ? end : end - at);
  }

 private:
  // One of them.
  std::unique_ptr<InMemoryRun> memory_;
  std::unique_ptr<InFolderRun> disk_;
  // The line table's load, which the stages after it read as the import does.
  LoadedLines loaded_;
  MemoStores memo_stores_ = MemoStores::kEveryLine;
  bool joins_in_article_records_ = true;
  bool joined_ = false;
  ReferenceRows reference_rows_ = ReferenceRows::kAll;
};

}  // namespace lumbrak::testing

#endif  // LUMBRAK_TESTS_IMPORT_STAGES_H_
