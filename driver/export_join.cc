#include "driver/export_join.h"

#include <algorithm>
#include <cstring>

#include "base/durable_replace.h"
#include "base/file_name.h"
#include "base/file_system.h"
#include "exports/file_input.h"
#include "exports/plain_text_input.h"
#include "exports/scopus_csv.h"
#include "import/record_check.h"

namespace lumbrak {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kExportStarts[] = {"FN ", "PT "};
// Enough of a file's start to tell an export: the mark and a tag.
constexpr size_t kHeadBytes = 6;
constexpr size_t kChunk = size_t{1} << 20;

std::string ErrorText(int err) {
  return err == kSharingViolation ? "in use by another program"
                                  : std::strerror(err);
}

// Reads up to `len` bytes from the start of `path`; the error number, or 0.
int ReadHead(FileSystem& fs, const std::string& path, std::string* head) {
  FileHandle h = kNoFile;
  if (int err = fs.Open(path, OpenMode::kRead, Locking::kNone, &h)) return err;
  head->assign(kHeadBytes, '\0');
  size_t done = 0;
  int err = fs.Read(h, head->data(), head->size(), &done);
  head->resize(done);
  fs.Close(h);  // read only: nothing can have been lost
  return err;
}

// Copies the plain text of `from` to the sequential position of `to`: its
// bytes, or those of its conversion when it is an export of another form
// (`fault` then says why a conversion stopped short).
int Append(FileSystem& fs, const std::string& from, FileHandle to,
           std::vector<char>& buffer, std::string* fault,
           ConversionNotes* notes) {
  FileInput file(from);
  if (file.error() != 0) return file.error();
  PlainTextInput text(file);
  int err = 0;
  for (;;) {
    const size_t got = text.Read(buffer.data(), buffer.size());
    if ((err = file.error()) != 0) break;
    if (got == 0) break;
    size_t put = 0;
    if ((err = fs.Write(to, buffer.data(), got, &put)) != 0) break;
  }
  if (err == 0 && !text.fault().empty())
    *fault = std::string(text.form()->name) + ": " + text.fault();
  notes->Add(text.notes());
  return err;
}

// Whether the files `a` (open as `ha`) and `b` hold the same bytes.
int SameBytes(FileSystem& fs, FileHandle ha, const std::string& b, bool* same) {
  FileHandle hb = kNoFile;
  if (int err = fs.Open(b, OpenMode::kRead, Locking::kNone, &hb)) return err;
  uint64_t size_a = 0, size_b = 0;
  bool ordinary = false;
  int err = fs.Size(ha, &size_a, &ordinary);
  if (err == 0) err = fs.Size(hb, &size_b, &ordinary);
  *same = err == 0 && size_a == size_b;
  std::vector<char> x(kChunk), y(kChunk);
  for (uint64_t off = 0; err == 0 && *same && off < size_a;) {
    size_t got_a = 0, got_b = 0;
    if ((err = fs.ReadAt(ha, off, x.data(), x.size(), &got_a)) != 0) break;
    if ((err = fs.ReadAt(hb, off, y.data(), y.size(), &got_b)) != 0) break;
    if (got_a == 0 || got_a != got_b ||
        std::memcmp(x.data(), y.data(), got_a) != 0) {
      *same = got_a == 0 && got_b == 0;
      break;
    }
    off += got_a;
  }
  fs.Close(hb);
  return err;
}

}  // namespace

bool StartsLikeAnExport(std::string_view head) {
  if (head.substr(0, kByteOrderMark.size()) == kByteOrderMark)
    head.remove_prefix(kByteOrderMark.size());
  for (std::string_view start : kExportStarts)
    if (head.substr(0, start.size()) == start) return true;
  return false;
}

std::vector<std::string> ExpandPattern(const std::string& pattern,
                                       bool fold_case) {
  const size_t slash = pattern.find_last_of(fold_case ? "/\\:" : "/");
  const std::string folder =
      slash == std::string::npos ? "" : pattern.substr(0, slash + 1);
  const std::string last =
      slash == std::string::npos ? pattern : pattern.substr(slash + 1);
  if (!HasWildcard(last)) return {pattern};
  std::vector<std::string> names;
  FileSystem& fs = CurrentFileSystem();
  if (fs.ListFolder(folder.empty() ? "." : folder, &names) != 0) return {};
  std::vector<std::string> found;
  for (const std::string& name : names) {
    if (name == "." || name == "..") continue;
    if (WildcardMatch(last, name,
                      fold_case ? LetterCase::kFolded : LetterCase::kExact) &&
        fs.IsOrdinaryFile(folder + name))
      found.push_back(folder + name);
  }
  std::sort(found.begin(), found.end());
  return found;
}

StepOutcome CheckExports(const std::vector<std::string>& names) {
  FileSystem& fs = CurrentFileSystem();
  std::string scopus, wos;  // the first export named of each database
  for (const std::string& name : names) {
    if (!fs.IsOrdinaryFile(name)) {
      std::string head;
      const int err = ReadHead(fs, name, &head);
      return {2, "cannot read export '" + name + "': " +
                     (err != 0 ? ErrorText(err) : "not an ordinary file")};
    }
    std::string head;
    if (int err = ReadHead(fs, name, &head))
      return {2, "cannot read export '" + name + "': " + ErrorText(err)};
    // Read as the import will read it, up to its first record.
    FileInput file(name);
    PlainTextInput text(file);
    const bool holds = ImportFindsARecord(text);
    if (int err = file.error())
      return {2, "cannot read export '" + name + "': " + ErrorText(err)};
    if (!holds && !text.fault().empty() &&
        ClassifyFileStart(text.head()) != HeaderKind::kLocalised)
      return {2, "'" + name + "' cannot be read as " +
                     std::string(text.form()->name) + ": " + text.fault()};
    if (!holds) return {2, NoRecordText("'" + name + "'", text.head())};
    if (!text.form() && !StartsLikeAnExport(head))
      return {2, "'" + name +
                     "' is not a Web of Science export (it starts neither "
                     "with FN or PT nor with a tab-delimited header)"};
    std::string& first = IsScopusForm(text.form()) ? scopus : wos;
    if (first.empty()) first = name;
  }
  if (!scopus.empty() && !wos.empty())
    return {2, "'" + scopus + "' is a Scopus export and '" + wos +
                   "' a Web of Science one: lumbrak reads the exports of one "
                   "database per run (their duplicate keys differ); import "
                   "them in folders of their own"};
  return {};
}

StepOutcome JoinExports(const std::vector<std::string>& names,
                        const std::string& target, bool replace,
                        ConversionNotes* notes_out) {
  FileSystem& fs = CurrentFileSystem();
  std::string joined;
  FileHandle h = kNoFile;
  if (int err = fs.CreateTemporary(target, &joined, &h))
    return {1, "cannot write " + target + " here: " + ErrorText(err)};
  std::vector<char> buffer(kChunk);
  int err = 0;
  std::string failed;
  std::string fault;
  ConversionNotes notes;
  for (const std::string& name : names) {
    if ((err = Append(fs, name, h, buffer, &fault, &notes)) != 0) {
      failed = "cannot join '" + name + "' into " + target + ": ";
      break;
    }
    if (!fault.empty()) {
      fs.Close(h);
      fs.Remove(joined);
      return {2, "'" + name + "' cannot be read as " + fault};
    }
  }
  bool same = false;
  const bool exists = err == 0 && fs.IsOrdinaryFile(target);
  if (exists && (err = SameBytes(fs, h, target, &same)) != 0)
    failed = "cannot compare " + target + " with the exports: ";
  const int close_err = fs.Close(h);
  if (err == 0 && close_err != 0) {
    err = close_err;
    failed = "cannot write " + target + ": ";
  }
  if (err != 0) {
    fs.Remove(joined);
    return {1, failed + ErrorText(err)};
  }
  if (exists && (same || !replace)) {
    fs.Remove(joined);
    if (same) {
      if (notes_out) *notes_out = notes;
      return {};
    }
    return {2, target +
                   " is there and differs from the exports named (--replace "
                   "replaces it)"};
  }
  // On the disk before it replaces data.txt, which may be the user's own.
  if ((err = ReplaceDurably(fs, joined, target)) != 0) {
    fs.Remove(joined);
    return {1, "cannot write " + target + ": " + ErrorText(err)};
  }
  if (notes_out) *notes_out = notes;
  return {};
}

}  // namespace lumbrak
