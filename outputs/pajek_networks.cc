#include "outputs/pajek_networks.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/file_system.h"
#include "base/file_writer.h"
#include "base/pajek_lines.h"
#include "base/raw_file.h"
#include "base/values.h"
#include "import/line_walk.h"
#include "outputs/first_seen.h"
#include "outputs/first_sightings.h"
#include "outputs/sorted_entries.h"
#include "outputs/work_keys.h"
#include "runtime/field_lookup.h"

namespace lumbrak {

namespace {

// Key widths. A cited reference is stored cut to 90 characters, and a
// citation label to 80, so their keys are never longer than 90; an
// article's DOI field and a reference's are 90 wide; names and keywords
// are kept as wide as the list tables keep them, journals as the journal
// field.
constexpr int kWorkKeyWidth = 90;
constexpr int kDoiWidth = 90;
constexpr int kArticleNumberWidth = 8;
constexpr int kNameWidth = 80;
constexpr int kKeywordWidth = 80;
constexpr int kJournalWidth = 40;

// The lookups of every reference go first through a filter of the
// articles' keys (KeyFilter below), so that most references, which are no
// article, cost no search of the sorted keys. Those are searched at random:
// more of them in memory than the usual budget.
constexpr size_t kLookupResidentBytes = 32u << 20;

constexpr size_t kWriteBuffer = 1u << 20;
constexpr size_t kReadBlock = 1u << 20;

constexpr FileReports kNetworkFileReports{
    kTableSubsystem, errc::kCreateTextFile, Choices::kRetryOrDefault,
    Choices::kRetryOrDefault};

// Line ends as in "mtrx.net": the break stands before every line but the
// first.
constexpr std::string_view kLineBreak = "\r\n";

// The work areas of the walks.
constexpr int kWalkArea = 1;
constexpr int kLineArea = 2;

// A bit set of key hashes (FNV-1a): "maybe" or "certainly not".
class KeyFilter {
 public:
  explicit KeyFilter(size_t bits)
      : mask_(std::max<size_t>(std::bit_floor(bits), 1) - 1),
        words_(mask_ / 64 + 1, 0) {}
  void Add(std::string_view key) {
    const uint64_t h = Hash(key);
    words_[h / 64] |= uint64_t{1} << (h % 64);
  }
  bool MayHold(std::string_view key) const {
    const uint64_t h = Hash(key);
    return (words_[h / 64] >> (h % 64)) & 1;
  }

 private:
  uint64_t Hash(std::string_view key) const {
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : key) {
      h ^= c;
      h *= 1099511628211ull;
    }
    return (h ^ (h >> 29)) & mask_;
  }
  uint64_t mask_;
  std::vector<uint64_t> words_;
};

// The scratch folder: emptied when it is taken (of what a run that
// stopped on the way left there) and removed with everything in it when
// the set is written, or when the run stops on the way.
class ScratchFolder {
 public:
  explicit ScratchFolder(Runtime& rt) {
    FileSystem& fs = CurrentFileSystem();
    for (;;) {
      const int err = fs.CreateFolder(kNetworkScratchFolder);
      if (err == 0) break;
      if (rt.Report(MakeReport(kTableSubsystem, errc::kCreateTextFile,
                               "Create error", kNetworkScratchFolder, err,
                               Choices::kRetry)) != ErrorChoice::kRetry)
        break;
    }
    Empty();
  }
  ~ScratchFolder() {
    Empty();
    CurrentFileSystem().RemoveFolder(kNetworkScratchFolder);
  }
  // The path of a file in the folder.
  static std::string File(std::string_view name) {
    std::string path = std::string(kNetworkScratchFolder) + "/";
    path += name;
    return path;
  }

 private:
  static void Empty() {
    FileSystem& fs = CurrentFileSystem();
    std::vector<std::string> names;
    if (fs.ListFolder(kNetworkScratchFolder, &names) != 0) return;
    for (const std::string& name : names)
      if (name != "." && name != "..") fs.Remove(File(name));
  }
};

// A file written in one go; nothing of it is read back by the run unless
// it is scratch.
class OutFile {
 public:
  OutFile(Runtime& rt, const std::string& path)
      : writer_(&rt, kNetworkFileReports, kWriteBuffer) {
    writer_.Create(path);
  }
  void Write(std::string_view bytes) {
    if (writer_.is_open()) writer_.Write(bytes);
  }
  // A line: the break before it unless it is the file's first.
  void Line(std::string_view line) {
    if (lines_++ != 0) Write(kLineBreak);
    Write(line);
  }
  // Records of scratch files: the length in two bytes, then the bytes.
  void Record(std::string_view bytes) {
    const size_t n = std::min<size_t>(bytes.size(), 0xFFFF);
    const char length[2] = {static_cast<char>(n >> 8), static_cast<char>(n)};
    Write(std::string_view(length, 2));
    Write(bytes.substr(0, n));
  }
  void Close() { writer_.Close(); }
  // The lines written so far, counted by Line.
  void CountLines(int64_t n) { lines_ += n; }

 private:
  FileWriter writer_;
  int64_t lines_ = 0;
};

// Reads a scratch file back in blocks.
class InFile {
 public:
  InFile(Runtime& rt, std::string path)
      : rt_(rt), path_(std::move(path)), handle_(RawOpenInput(rt, path_)) {}
  ~InFile() { RawClose(handle_); }
  InFile(const InFile&) = delete;
  InFile& operator=(const InFile&) = delete;

  // The next record written by OutFile::Record; false at the end.
  bool Record(std::string* out) {
    if (!Have(2)) return false;
    const size_t n = (static_cast<unsigned char>(buf_[pos_]) << 8) |
                     static_cast<unsigned char>(buf_[pos_ + 1]);
    pos_ += 2;
    if (!Have(n)) return false;
    out->assign(buf_.data() + pos_, n);
    pos_ += n;
    return true;
  }
  // Everything from here to the end, to `out`.
  void CopyTo(OutFile& out) {
    for (;;) {
      if (pos_ < buf_.size())
        out.Write(std::string_view(buf_).substr(pos_));
      pos_ = buf_.size();
      if (!Have(1)) return;
    }
  }

 private:
  // At least n bytes from pos_ in buf_; false when the file ends first.
  bool Have(size_t n) {
    while (buf_.size() - pos_ < n) {
      buf_.erase(0, pos_);
      pos_ = 0;
      const size_t had = buf_.size();
      buf_.resize(had + kReadBlock);
      const int64_t got =
          RawReadInput(rt_, handle_, path_, buf_.data() + had,
                       static_cast<int64_t>(kReadBlock));
      buf_.resize(had + static_cast<size_t>(got > 0 ? got : 0));
      if (got <= 0) return false;
    }
    return true;
  }

  Runtime& rt_;
  std::string path_;
  FileHandle handle_;
  std::string buf_;
  size_t pos_ = 0;
};

uint32_t Vertex(int64_t n) { return static_cast<uint32_t>(n); }

// The work of an article number, for rows that come article by article:
// the search is made once for each run of one number.
class ArticleOf {
 public:
  explicit ArticleOf(const SortedEntries& by_nr) : by_nr_(by_nr) {}
  uint32_t operator()(std::string_view nr) {
    if (!sought_ || nr != last_) {
      last_.assign(nr);
      work_ = by_nr_.Find(last_);
      sought_ = true;
    }
    return work_;
  }

 private:
  const SortedEntries& by_nr_;
  std::string last_;
  uint32_t work_ = 0;
  bool sought_ = false;
};

// A number as a stored numeric field reads: the integer part.
int64_t WholeNumber(std::string_view text) {
  const Number n = ReadNumber(text);
  return n.is_integer ? n.i : static_cast<int64_t>(n.d);
}

std::string NumberLine(int64_t value) {
  std::string line;
  pajek::AppendNumberText(line, Number::Integer(value));
  return line;
}

// The arc line into `line`, whose memory serves again.
const std::string& ArcLine(uint32_t from, uint32_t to, uint32_t weight,
                           std::string& line) {
  Number w = Number::Integer(weight);
  w.width = pajek::kWeightWidth;
  // A weight wider than its columns keeps its digits.
  for (uint32_t v = weight / 100000; v != 0; v /= 10) ++w.width;
  line.clear();
  pajek::AppendArcLine(line, Number::Integer(from), Number::Integer(to), w);
  return line;
}

// The arcs of a sort of (from, to) pairs, runs of equal pairs summed.
void WriteArcs(OutFile& out, SortedEntries& pairs) {
  std::string pair;
  std::string line;
  uint32_t weight = 0;
  auto flush = [&] {
    if (weight != 0)
      out.Line(ArcLine(ReadBe32(pair),
                       ReadBe32(std::string_view(pair).substr(4)), weight,
                       line));
  };
  for (SortedEntries::Walk w(pairs); !w.AtEnd(); w.Next()) {
    if (weight != 0 && w.Key() != pair) {
      flush();
      weight = 0;
    }
    if (weight == 0) pair.assign(w.Key());
    weight += w.Value();
  }
  flush();
}

// Removes a file of an earlier run before the new one is made, so that a
// run that stops on the way leaves no file that looks whole.
void Erase(std::string_view name) { RawErase(name); }

// A two-mode network: the works, then the items, then the arcs.
void WriteTwoMode(Runtime& rt, ScratchFolder& scratch, const char* name,
                  const std::string& works_path, int64_t works,
                  FirstSeenItems& items) {
  const std::string item_lines = scratch.File(std::string(name) + ".items");
  {
    OutFile lines(rt, item_lines);
    items.Finish([&](uint32_t number, std::string_view key) {
      lines.Write(kLineBreak);
      lines.Write(pajek::VertexLine(works + number, VertexLabel(key)));
    });
    lines.Close();
  }
  OutFile out(rt, name);
  out.Line(pajek::VerticesLine(works + items.items(), works));
  {
    InFile in(rt, works_path);
    in.CopyTo(out);
  }
  {
    InFile in(rt, item_lines);
    in.CopyTo(out);
  }
  out.CountLines(works + items.items());
  out.Line(pajek::kArcsHeading);
  std::string line;
  items.ForEachArc([&](uint32_t work, uint32_t number, uint32_t weight) {
    out.Line(ArcLine(work, Vertex(works + number), weight, line));
  });
  out.Close();
}

// The keyword occurrences of the articles: DE lines of the line table,
// each field whole, then the rows of "id", sorted into work order.
void AddDescriptorKeywords(Runtime& rt, const LoadedLines* loaded,
                           const SortedEntries& by_nr,
                           SortedEntries& keywords) {
  rt.progress().Stage("keyword network");
  LineWalk walk(rt, kLineArea, loaded);
  walk.Start();
  int64_t article = 1;
  std::string field;
  std::string key;
  auto add = [&](uint32_t vertex) {
    uint32_t position = 0;
    for (const std::string& keyword : SplitKeywords(field)) {
      key = Be32(vertex);
      key += '\0';
      AppendBe32(key, ++position);
      AppendBe32(key, 0);
      key += keyword;
      keywords.Add(key, 0);
    }
  };
  while (!walk.AtEnd()) {
    if (walk.AtArticleStart()) {
      ++article;
      walk.Next();
      continue;
    }
    if (!PrefixMatch(walk.Tag(), "DE ")) {
      walk.Next();
      continue;
    }
    // The field's lines: a line the normalisation broke goes on directly
    // in the next, any other next line after one blank.
    field.assign(RTrimView(walk.Data()));
    walk.Next();
    while (walk.AtContinuation()) {
      const std::string_view more = RTrimView(walk.Data());
      if (field.size() >= kContinuationMarker.size() &&
          std::string_view(field).substr(field.size() -
                                         kContinuationMarker.size()) ==
              kContinuationMarker) {
        field.resize(field.size() - kContinuationMarker.size());
      } else {
        field += ' ';
      }
      field += more;
      walk.Next();
    }
    const uint32_t vertex = by_nr.Find("n" + std::to_string(article));
    if (vertex != 0) add(vertex);
  }
  rt.CloseArea();
}

}  // namespace

NetworkCounts WritePajekNetworks(Runtime& rt, const LoadedLines* loaded,
                                 const NetworkSettings& settings) {
  Progress& progress = rt.progress();
  NetworkCounts counts;
  for (const char* f :
       {kCitationNetworkFile, kAuthorNetworkFile, kJournalNetworkFile,
        kKeywordNetworkFile, kYearPartitionFile, kDescribedPartitionFile})
    Erase(f);
  ScratchFolder scratch(rt);
  const std::string works_path = scratch.File("works");
  const std::string years_path = scratch.File("years");
  const std::string journals_path = scratch.File("journals");
  const std::string authors_path = scratch.File("authors");
  const std::string refs_path = scratch.File("refs");

  // Works 1 to the article count: the articles. Their labels, years and
  // journals are kept in work order; their article numbers, label keys and
  // DOIs are sorted for the references to find them.
  progress.Stage("citation network");
  auto by_nr = std::make_unique<SortedEntries>(scratch.File("nr"),
                                               kArticleNumberWidth, &rt);
  auto by_label =
      std::make_unique<SortedEntries>(scratch.File("label"), kWorkKeyWidth, &rt);
  auto by_doi =
      std::make_unique<SortedEntries>(scratch.File("doi"), kDoiWidth, &rt);
  std::unique_ptr<KeyFilter> filter;
  OutFile works(rt, works_path);
  OutFile years(rt, years_path);
  OutFile journals(rt, journals_path);
  int64_t articles = 0;
  {
    rt.Select(kWalkArea);
    rt.Use("core");
    Table& core = rt.table();
    const int nr = RequireField(rt, "nr");
    const int label = RequireField(rt, "cr");
    const int doi = RequireField(rt, "doi");
    const int py = RequireField(rt, "py");
    const int j9 = RequireField(rt, "j9");
    core.ClearIndexes();
    core.GoTop();
    progress.SetTotal(core.RecCount(), "articles");
    // Two keys an article, about 16 bits each: a filter that stays in the
    // processor's cache as long as the articles are few enough for it.
    filter = std::make_unique<KeyFilter>(std::min<size_t>(
        settings.filter_bits,
        std::bit_ceil(static_cast<size_t>(core.RecCount()) * 32 + 1)));
    while (!core.Eof()) {
      const uint32_t v = Vertex(core.RecNo());
      progress.Advance(v);
      works.Write(kLineBreak);
      works.Write(pajek::VertexLine(v, VertexLabel(core.Raw(label))));
      years.Write(kLineBreak);
      years.Write(NumberLine(WholeNumber(core.Raw(py))));
      journals.Record(JournalKey(core.Raw(j9)));
      by_nr->Add(core.Raw(nr), v);
      const std::string key = MatchKey(core.Raw(label));
      by_label->Add(key, v);
      filter->Add(key);
      const std::string d = Upper(AllTrim(core.Raw(doi)));
      if (!d.empty()) {
        by_doi->Add(d, v);
        filter->Add(d);
      }
      core.Skip();
    }
    articles = core.RecCount();
    rt.CloseArea();
  }
  counts.articles = articles;
  by_nr->Finish();
  by_nr->SetResidentBytes(kLookupResidentBytes);
  by_label->Finish();
  by_label->SetResidentBytes(kLookupResidentBytes);
  by_doi->Finish();
  by_doi->SetResidentBytes(kLookupResidentBytes);

  // Every reference: to an article (by DOI, else by key) or to the cited
  // work of its key, numbered below by its first reference. The sort of
  // those keys keeps each reference's row number, the order in which they
  // came; the data of a cited work's label, author, journal and year are
  // kept aside for each reference whose key the filter has certainly not
  // seen before (a first reference), and read from cr again for the few
  // first references the filter mistook for seen ones.
  auto cited = std::make_unique<SortedEntries>(scratch.File("cited"),
                                               kWorkKeyWidth + 4, &rt);
  SortedEntries cites(scratch.File("cites"), 8, &rt);
  auto seen = std::make_unique<KeyFilter>(settings.filter_bits);
  // The keys of cited works met before, while there is room for them. The
  // table takes keys only until it is full, so the works it holds are the
  // first cited works in the order of their first references: their
  // numbers are known at once (after the articles, in the order taken),
  // and their references need no sort of their keys. The works after them
  // are numbered through the sorts.
  auto sightings = std::make_unique<FirstSightings>(settings.sighting_bytes);
  uint32_t held_works = 0;
  {
    OutFile refs(rt, refs_path);
    rt.Select(kWalkArea);
    rt.Use("cr");
    Table& cr = rt.table();
    const int nr = RequireField(rt, "nr");
    const int text = RequireField(rt, "cr");
    const int doi = RequireField(rt, "doi");
    const int rau = RequireField(rt, "rau");
    const int rpy = RequireField(rt, "rpy");
    const int journal = RequireField(rt, "journalcr");
    cr.ClearIndexes();
    cr.GoTop();
    progress.SetTotal(cr.RecCount(), "references");
    std::string last_nr;
    uint32_t citing = 0;
    bool sought = false;
    std::string entry;
    std::string key;
    std::vector<std::string> dois;
    while (!cr.Eof()) {
      const uint32_t row = Vertex(cr.RecNo());
      progress.Advance(row);
      if (!sought || cr.Raw(nr) != last_nr) {
        last_nr.assign(cr.Raw(nr));
        citing = by_nr->Find(last_nr);
        sought = true;
      }
      // A reference of an article that is not in core has no work to
      // start from.
      if (citing == 0) {
        cr.Skip();
        continue;
      }
      uint32_t target = 0;
      ReferenceDois(RTrimView(cr.Raw(doi)), &dois);
      for (const std::string& d : dois) {
        if (!filter->MayHold(d)) continue;
        const uint32_t t = by_doi->Find(d);
        if (t != 0 && (target == 0 || t < target)) target = t;
      }
      MatchKey(RTrimView(cr.Raw(text)), &key);
      if (target == 0 && key.size() <= static_cast<size_t>(kWorkKeyWidth) &&
          filter->MayHold(key))
        target = by_label->Find(key);
      if (target != 0) {
        ++counts.local_citations;
        entry = Be32(citing);
        AppendBe32(entry, target);
        cites.Add(entry, 1);
      } else {
        key.resize(static_cast<size_t>(kWorkKeyWidth), ' ');
        // A key the table holds was taken at its first reference; one it
        // has no room for goes through the sort of keys, and the filter of
        // those keys tells its first reference.
        const uint32_t held = sightings->Sight(
            key, static_cast<uint32_t>(sightings->keys() + 1));
        bool is_first = sightings->keys() != held_works;
        held_works = static_cast<uint32_t>(sightings->keys());
        if (held == 0 && !seen->MayHold(key)) {
          seen->Add(key);
          is_first = true;
        }
        if (is_first) {
          refs.Record(Be32(row));
          refs.Record(RTrimView(cr.Raw(text)));
          refs.Record(RTrimView(cr.Raw(rau)));
          refs.Record(JournalKey(cr.Raw(journal)));
          refs.Record(NumberDigits(cr.GetNumber(rpy)));
        }
        if (held != 0) {
          entry = Be32(citing);
          AppendBe32(entry, Vertex(articles + held));
          cites.Add(entry, 1);
        } else {
          AppendBe32(key, row);
          cited->Add(key, citing);
        }
      }
      cr.Skip();
    }
    rt.CloseArea();
    refs.Close();
  }
  by_label.reset();
  by_doi.reset();
  filter.reset();
  seen.reset();
  sightings.reset();
  progress.Stage("cited works");
  cited->Finish();

  // The other cited works in the order of their first references: each
  // run of one key in the sort begins with its first reference.
  auto firsts =
      std::make_unique<SortedEntries>(scratch.File("firsts"), 8, &rt);
  {
    const size_t w = static_cast<size_t>(kWorkKeyWidth);
    std::string run;
    uint32_t first = 0;
    std::string entry;
    for (SortedEntries::Walk walk(*cited); !walk.AtEnd(); walk.Next()) {
      const std::string_view k = walk.Key();
      if (first == 0 || k.compare(0, w, run) != 0) {
        run.assign(k.substr(0, w));
        first = ReadBe32(k.substr(w));
      }
      entry = Be32(first);
      AppendBe32(entry, walk.Value());
      firsts->Add(entry, 0);
    }
  }
  cited.reset();
  firsts->Finish();
  OutFile authors(rt, authors_path);
  {
    InFile refs(rt, refs_path);
    std::string kept_row;  // the next reference kept aside
    bool cr_open = false;
    uint32_t last = 0;
    int64_t work = articles;
    std::string label, author, journal, year, entry;
    auto write_work = [&] {
      works.Write(kLineBreak);
      works.Write(pajek::VertexLine(work, VertexLabel(label)));
      years.Write(kLineBreak);
      years.Write(NumberLine(WholeNumber(year)));
      journals.Record(journal);
      authors.Record(IsYearItem(author) ? std::string() : MatchKey(author));
    };
    // The works the table held: the first references kept aside, one each
    // and in their order, before those of any other work.
    for (uint32_t i = 0; i < held_works; ++i) {
      refs.Record(&kept_row);
      refs.Record(&label);
      refs.Record(&author);
      refs.Record(&journal);
      refs.Record(&year);
      ++work;
      write_work();
    }
    bool more = refs.Record(&kept_row);
    for (SortedEntries::Walk walk(*firsts); !walk.AtEnd(); walk.Next()) {
      const uint32_t f = ReadBe32(walk.Key());
      if (f != last) {
        last = f;
        ++work;
        while (more && ReadBe32(kept_row) < f) {
          refs.Record(&label);
          refs.Record(&author);
          refs.Record(&journal);
          refs.Record(&year);
          more = refs.Record(&kept_row);
        }
        if (more && ReadBe32(kept_row) == f) {
          refs.Record(&label);
          refs.Record(&author);
          refs.Record(&journal);
          refs.Record(&year);
          more = refs.Record(&kept_row);
        } else {
          if (!cr_open) {
            rt.Select(kWalkArea);
            rt.Use("cr");
            cr_open = true;
          }
          Table& cr = rt.table();
          cr.GoTo(f);
          label.assign(RTrimView(cr.Raw(RequireField(rt, "cr"))));
          author.assign(RTrimView(cr.Raw(RequireField(rt, "rau"))));
          journal = JournalKey(cr.Raw(RequireField(rt, "journalcr")));
          year = NumberDigits(cr.GetNumber(RequireField(rt, "rpy")));
        }
        write_work();
      }
      entry = walk.Key().substr(4, 4);
      AppendBe32(entry, Vertex(work));
      cites.Add(entry, 1);
    }
    counts.cited_works = work - articles;
    if (cr_open) rt.CloseArea();
  }
  firsts.reset();
  works.Close();
  years.Close();
  journals.Close();
  authors.Close();
  const int64_t all = counts.articles + counts.cited_works;

  progress.Stage("citation network file");
  cites.Finish();
  {
    OutFile out(rt, kCitationNetworkFile);
    out.Line(pajek::VerticesLine(all));
    InFile in(rt, works_path);
    in.CopyTo(out);
    out.CountLines(all);
    out.Line(pajek::kArcsHeading);
    WriteArcs(out, cites);
    out.Close();
  }

  // Works to their authors: the articles' "au" rows in list order, then
  // each cited work's first author.
  progress.Stage("author network");
  {
    SortedEntries rows(scratch.File("au"), 12 + kNameWidth, &rt);
    rt.Select(kWalkArea);
    rt.Use("au");
    Table& au = rt.table();
    const int nr = RequireField(rt, "nr");
    const int name = RequireField(rt, "au");
    const int aunr = RequireField(rt, "aunr");
    au.ClearIndexes();
    au.GoTop();
    std::string key;
    ArticleOf article_of(*by_nr);
    while (!au.Eof()) {
      const uint32_t v = article_of(au.Raw(nr));
      const std::string n = MatchKey(au.Raw(name));
      if (v != 0 && !n.empty()) {
        key = Be32(v);
        AppendBe32(key, Vertex(std::clamp<int64_t>(
                            WholeNumber(au.Raw(aunr)), 0, UINT32_MAX)));
        AppendBe32(key, Vertex(au.RecNo()));
        key += n;
        rows.Add(key, 0);
      }
      au.Skip();
    }
    rt.CloseArea();
    rows.Finish();
    rt.progress().Stage("author network file");
    FirstSeenItems items(scratch.File("wa"), kNameWidth, &rt,
                         settings.sighting_bytes);
    for (SortedEntries::Walk w(rows); !w.AtEnd(); w.Next())
      items.Add(ReadBe32(w.Key()), RTrimView(w.Key().substr(12)));
    InFile in(rt, authors_path);
    std::string author;
    for (int64_t work = articles + 1; in.Record(&author); ++work)
      if (!author.empty()) items.Add(Vertex(work), author);
    WriteTwoMode(rt, scratch, kAuthorNetworkFile, works_path, all, items);
    counts.authors = items.items();
  }

  // Works to their journals.
  progress.Stage("journal network");
  {
    FirstSeenItems items(scratch.File("wj"), kJournalWidth, &rt,
                         settings.sighting_bytes);
    InFile in(rt, journals_path);
    std::string journal;
    for (int64_t work = 1; in.Record(&journal); ++work)
      if (!IsBlank(journal)) items.Add(Vertex(work), journal);
    WriteTwoMode(rt, scratch, kJournalNetworkFile, works_path, all, items);
    counts.journals = items.items();
  }

  // Articles to their keywords: the whole DE field, then the "id" rows.
  {
    SortedEntries rows(scratch.File("kw"), 13 + kKeywordWidth, &rt);
    AddDescriptorKeywords(rt, loaded, *by_nr, rows);
    rt.progress().Stage("keywords plus");
    rt.Select(kWalkArea);
    rt.Use("id");
    Table& id = rt.table();
    const int nr = RequireField(rt, "nr");
    const int word = RequireField(rt, "au");
    const int aunr = RequireField(rt, "aunr");
    id.ClearIndexes();
    id.GoTop();
    std::string key;
    ArticleOf article_of(*by_nr);
    while (!id.Eof()) {
      const uint32_t v = article_of(id.Raw(nr));
      const std::string k = KeywordKey(id.Raw(word));
      if (v != 0 && !k.empty()) {
        key = Be32(v);
        key += '\1';
        AppendBe32(key, Vertex(std::clamp<int64_t>(
                            WholeNumber(id.Raw(aunr)), 0, UINT32_MAX)));
        AppendBe32(key, Vertex(id.RecNo()));
        key += k;
        rows.Add(key, 0);
      }
      id.Skip();
    }
    rt.CloseArea();
    rows.Finish();
    rt.progress().Stage("keyword network file");
    FirstSeenItems items(scratch.File("wk"), kKeywordWidth, &rt,
                         settings.sighting_bytes);
    for (SortedEntries::Walk w(rows); !w.AtEnd(); w.Next())
      items.Add(ReadBe32(w.Key()), RTrimView(w.Key().substr(13)));
    WriteTwoMode(rt, scratch, kKeywordNetworkFile, works_path, all, items);
    counts.keywords = items.items();
  }
  by_nr.reset();

  // The partitions.
  {
    OutFile out(rt, kYearPartitionFile);
    out.Line(pajek::VerticesLine(all));
    InFile in(rt, years_path);
    in.CopyTo(out);
    out.Close();
  }
  {
    OutFile out(rt, kDescribedPartitionFile);
    out.Line(pajek::VerticesLine(all));
    const std::string described = std::string(kLineBreak) + NumberLine(1);
    const std::string cited_only = std::string(kLineBreak) + NumberLine(0);
    for (int64_t i = 0; i < counts.articles; ++i) out.Write(described);
    for (int64_t i = 0; i < counts.cited_works; ++i) out.Write(cited_only);
    out.Close();
  }
  return counts;
}

}  // namespace lumbrak
