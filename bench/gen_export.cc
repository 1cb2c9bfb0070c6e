// Writes a deterministic Web of Science "Plain Text" export of N records for
// benchmarks: the header lines, then per record the usual tags with sizes
// like those of real exports (2 to 10 authors, a wrapped title, an abstract
// of 1,000 to 2,000 characters on one line, addresses with author lists,
// about 40 cited references, some with DOI, funding text now and then),
// and "EF" at the end. Lines end in LF; a UTF-8 byte-order mark is optional.
//
//   gen_export RECORDS OUTPUT [SEED] [--bom]
//
// The same arguments always give the same bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// 64-bit linear congruential generator (upper bits): the same sequence with
// every compiler and standard library.
class Rng {
 public:
  // The seed is multiplied and shifted before the first draw, so that neighbouring seeds such as 1
  // and 2 start from states far apart.
  explicit Rng(uint64_t seed)
      : state_(seed * 2862933555777941757ULL + 3037000493ULL) {}
  uint64_t Next() {
    // Unsigned arithmetic wraps at 2^64, and that wrap is the modulus of the generator.
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    // With a power of two as modulus the low bits repeat after short cycles (the lowest merely
    // alternates), so the upper 31 bits are given: 0 to 2^31 - 1.
    return state_ >> 33;
  }
  // 0 to n - 1. `n` must be above zero: the remainder by 0 is undefined, and a negative `n` would
  // turn into a huge unsigned divisor.
  int Below(int n) {
    return static_cast<int>(Next() % static_cast<uint64_t>(n));
  }
  // Both ends can come up: Between(2, 10) is 2 + Below(9), so 2 to 10.
  int Between(int lo, int hi) { return lo + Below(hi - lo + 1); }
  bool OneIn(int n) { return Below(n) == 0; }
  // The length comes from the array's type, so a table can grow without a count to keep. A new
  // entry changes the remainder taken, though, and with it the bytes a given seed produces.
  template <typename T, size_t N>
  const T& Pick(const T (&items)[N]) {
    return items[Below(static_cast<int>(N))];
  }

 private:
  // Each draw moves this on, so adding, removing or reordering a draw changes what is written
  // after it.
  uint64_t state_;
};

// The last three hold blanks, an apostrophe and a hyphen, so that a reader of the export also
// meets surnames that are not one plain word.
const char* const kSurnames[] = {
    "Abel",          "Berg",     "Cruz",         "Dahl",
    "Eng",           "Fischer",  "Garcia",       "Hansen",
    "Ivanov",        "Jensen",   "Kim",          "Larsen",
    "Mueller",       "Nakamura", "Olsen",        "Petrov",
    "Quinn",         "Rossi",    "Schmidt",      "Tanaka",
    "Ueda",          "Virtanen", "Wang",         "Xu",
    "Yilmaz",        "Zhang",    "Van den Berg", "O'Neill",
    "Martinez-Lopez"};
const char* const kGiven[] = {
    "Anna", "Bernd", "Carlos", "Dana", "Erik",  "Fatima", "Georg", "Hiroshi",
    "Ines", "Jan",   "Karin",  "Li",   "Maria", "Nils",   "Olga",  "Pieter"};
// Each entry must begin with a lower-case ASCII letter: Sentence capitalises its first word by
// arithmetic on that letter.
const char* const kWords[] = {"citation",
                              "analysis",
                              "network",
                              "journal",
                              "science",
                              "mapping",
                              "scientometric",
                              "indicators",
                              "research",
                              "evaluation",
                              "patterns",
                              "collaboration",
                              "impact",
                              "bibliometric",
                              "knowledge",
                              "diffusion",
                              "structure",
                              "dynamics",
                              "innovation",
                              "policy",
                              "emerging",
                              "topics",
                              "co-authorship",
                              "interdisciplinarity",
                              "measurement",
                              "the",
                              "of",
                              "and",
                              "in",
                              "a",
                              "for",
                              "on",
                              "with",
                              "between",
                              "using",
                              "new"};
const char* const kJournals[] = {
    "SCIENTOMETRICS",
    "JOURNAL OF INFORMETRICS",
    "RESEARCH POLICY",
    "JOURNAL OF THE AMERICAN SOCIETY FOR INFORMATION SCIENCE AND TECHNOLOGY",
    "PLOS ONE",
    "NATURE",
    "SCIENCE",
    "RESEARCH EVALUATION",
    "QUANTITATIVE SCIENCE STUDIES",
    "JOURNAL OF DOCUMENTATION",
    "INFORMATION PROCESSING & MANAGEMENT",
    "SOCIAL STUDIES OF SCIENCE"};
// Abbreviated titles, as cited references give them. Reference builds part of a DOI from their
// capital letters, so the entries stay in upper case.
const char* const kCitedJournals[] = {"SCIENTOMETRICS",
                                      "J INFORMETR",
                                      "RES POLICY",
                                      "J AM SOC INF SCI TEC",
                                      "PLOS ONE",
                                      "NATURE",
                                      "SCIENCE",
                                      "RES EVALUAT",
                                      "QUANT SCI STUD",
                                      "J DOC",
                                      "INFORM PROCESS MANAG",
                                      "SOC STUD SCI",
                                      "AM SOCIOL REV",
                                      "P NATL ACAD SCI USA",
                                      "PHYS REV LETT",
                                      "MANAGE SCI",
                                      "LIBR TRENDS",
                                      "ANNU REV INFORM SCI",
                                      "J INF SCI",
                                      "COLLNET J SCIENTOMETR",
                                      "P 12 INT C SCI INF 2009",
                                      "LECT NOTES COMPUT SC"};
// Some names hold a comma themselves, which is why Record joins two of them with a semicolon.
const char* const kCategories[] = {
    "Information Science & Library Science",
    "Computer Science, Interdisciplinary Applications",
    "Computer Science, Information Systems",
    "Management",
    "Multidisciplinary Sciences",
    "Sociology",
    "Economics",
    "Social Sciences, Interdisciplinary",
    "Planning & Development",
    "Physics, Multidisciplinary"};
const char* const kAreas[] = {"Information Science & Library Science",
                              "Computer Science",
                              "Business & Economics",
                              "Science & Technology - Other Topics",
                              "Sociology",
                              "Physics",
                              "Public Administration"};
// No entry ends in a full stop; Record adds it, for C1 and RP alike.
const char* const kPlaces[] = {
    "Univ Amsterdam, Amsterdam Sch Commun Res ASCoR, Amsterdam, Netherlands",
    "Leiden Univ, Ctr Sci & Technol Studies, Leiden, Netherlands",
    "Max Planck Gesell, Adm Headquarters, Munich, Germany",
    "Indiana Univ, Sch Informat & Comp, Bloomington, IN 47405 USA",
    "Chinese Acad Sci, Natl Sci Lib, Beijing 100190, Peoples R China",
    "Univ Sao Paulo, Escola Comunicacoes & Artes, Sao Paulo, Brazil",
    "KU Leuven, Dept MSI, ECOOM, Leuven, Belgium",
    "Univ Granada, Fac Comunicac & Documentac, Granada, Spain"};
const char* const kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                               "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

// Both forms are made from the same draws, so line i of AU and line i of AF are the same person.
struct Author {
  std::string short_name;  // "Abel, AK"
  std::string full_name;   // "Abel, Anna K."
};

// Turns draws from one generator into tagged lines on a stream that the caller opens and closes.
// The calls go Header, then Record for each number, then Footer; nothing here checks that order.
class Writer {
 public:
  Writer(FILE* out, uint64_t seed) : out_(out), rng_(seed) {}

  void Header(bool bom) {
    // A byte-order mark counts as one only at the very start of the file, so it goes out before
    // the FN line.
    if (bom) Put("\xEF\xBB\xBF");
    Put("FN Clarivate Analytics Web of Science\nVR 1.0\n");
  }
  void Footer() { Put("EF\n"); }

  // `k` enters DI and UT, which makes them differ from record to record; the rest hangs on the
  // draws made so far. With the same seed a longer export therefore begins with the same records
  // as a shorter one.
  void Record(int64_t k) {
    // At least two authors, so authors[0] is there for RP and EM below.
    std::vector<Author> authors(static_cast<size_t>(rng_.Between(2, 10)));
    for (Author& a : authors) {
      const std::string surname = rng_.Pick(kSurnames);
      const std::string given = rng_.Pick(kGiven);
      const char initial = static_cast<char>('A' + rng_.Below(26));
      a.short_name = surname + ", " + given[0] + initial;
      a.full_name = surname + ", " + given + " " + initial + ".";
    }
    Put("PT J\n");
    List("AU", authors, &Author::short_name);
    List("AF", authors, &Author::full_name);
    Wrapped("TI", Sentence(rng_.Between(8, 30)), 70);
    const std::string journal = rng_.Pick(kJournals);
    Field("SO", journal);
    Field("LA", "English");
    Field("DT", rng_.OneIn(8) ? "Review" : "Article");
    Wrapped("DE", Keywords(rng_.Between(3, 8)), 70);
    Wrapped("ID", Upper(Keywords(rng_.Between(2, 10))), 70);
    Field("AB", Sentence(rng_.Between(150, 290)));
    const int places = rng_.Between(1, 4);
    for (int p = 0; p < places; ++p) {
      std::string line = "[";
      // Deals the authors out in turn. With 5 authors and 3 places, the first place gets authors 0
      // and 3, the second 1 and 4, the third 2.
      for (size_t a = static_cast<size_t>(p); a < authors.size();
           a += static_cast<size_t>(places)) {
        // The opening bracket alone has length 1, so the first name gets no separator before it.
        if (line.size() > 1) line += "; ";
        line += authors[a].full_name;
      }
      line += "] " + std::string(rng_.Pick(kPlaces)) + ".";
      Put(p == 0 ? "C1 " : "   ");
      Put(line);
      Put("\n");
    }
    Field("RP", authors[0].short_name + " (reprint author), " +
                    rng_.Pick(kPlaces) + ".");
    Field("EM", Lower(authors[0].short_name.substr(
                    0, authors[0].short_name.find(','))) +
                    "@example.org");
    // The funding fields come together or not at all. A record that has them uses up more draws,
    // which shifts the records after it.
    if (rng_.OneIn(3)) {
      Field("FU", "National Science Foundation [" +
                      std::to_string(rng_.Between(100000, 999999)) +
                      "]; European Research Council [ERC-" +
                      std::to_string(rng_.Between(1000, 9999)) + "]");
      Field("FX", "This work was supported by " +
                      Sentence(rng_.Between(30, 90)) + ".");
    }
    // Drawn once and used again for NR, so the count given there matches the CR lines written. The
    // middle of the range is 40.
    const int refs = rng_.Between(10, 70);
    for (int r = 0; r < refs; ++r) {
      Put(r == 0 ? "CR " : "   ");
      Put(Reference());
      Put("\n");
    }
    Field("NR", std::to_string(refs));
    // Skewed on purpose of range: three records in four stay within 0 to 60, the fourth may reach
    // 2000.
    const int cited =
        rng_.OneIn(4) ? rng_.Between(0, 2000) : rng_.Between(0, 60);
    Field("TC", std::to_string(cited));
    // Adds 0 to 4, so Z9 is never below TC.
    Field("Z9", std::to_string(cited + rng_.Below(5)));
    Field("U1", std::to_string(rng_.Below(50)));
    Field("U2", std::to_string(rng_.Below(200)));
    Field("PU", "SPRINGER");
    Field("PI", "DORDRECHT");
    Field("PA", "VAN GODEWIJCKSTRAAT 30, 3311 GZ DORDRECHT, NETHERLANDS");
    Field("SN", std::to_string(rng_.Between(1000, 9999)) + "-" +
                    std::to_string(rng_.Between(1000, 9999)));
    // Cut to 20 characters: "JOURNAL OF INFORMETRICS" becomes "JOURNAL OF INFORMETR", while
    // "NATURE" stays whole.
    Field("J9", journal.substr(0, 20));
    Field("JI", journal.substr(0, 20));
    const int year = rng_.Between(1990, 2023);
    Field("PD", rng_.Pick(kMonths));
    Field("PY", std::to_string(year));
    Field("VL", std::to_string(rng_.Between(1, 120)));
    Field("IS", std::to_string(rng_.Between(1, 12)));
    const int page = rng_.Between(1, 2000);
    Field("BP", std::to_string(page));
    // Built on the first page, so the last page always lies 5 to 30 after it. PG below is a draw
    // of its own and need not agree with the two.
    Field("EP", std::to_string(page + rng_.Between(5, 30)));
    Field("DI",
          "10.1007/s11192-" + std::to_string(year) + "-" + std::to_string(k));
    Field("PG", std::to_string(rng_.Between(5, 30)));
    std::string wc = rng_.Pick(kCategories);
    // The second pick is independent of the first and can name the same category again.
    if (rng_.OneIn(2)) wc += std::string("; ") + rng_.Pick(kCategories);
    Field("WC", wc);
    Field("SC", rng_.Pick(kAreas));
    Field("GA", std::string(1, static_cast<char>('A' + rng_.Below(26))) +
                    std::to_string(rng_.Between(100, 999)) + "XY");
    // Room to spare: the prefix takes 4 characters, the number 15 or, for the largest values, 19,
    // and the closing zero 1. Record 42 gives "WOS:000000000000042".
    char ut[32];
    std::snprintf(ut, sizeof ut, "WOS:%015lld", static_cast<long long>(k));
    Field("UT", ut);
    if (rng_.OneIn(3))
      Field("PM", std::to_string(rng_.Between(10000000, 39999999)));
    Put("ER\n\n");
  }

 private:
  void Put(const std::string& s) { std::fwrite(s.data(), 1, s.size(), out_); }
  // One line whatever the length of the value; the abstract relies on this to stay unwrapped.
  void Field(const char* tag, const std::string& value) {
    Put(std::string(tag) + " " + value + "\n");
  }
  // The pointer to member picks the short or the full name, so one loop serves both AU and AF.
  // Lines after the first begin with three blanks, as wide as a tag and its blank.
  void List(const char* tag, const std::vector<Author>& authors,
            std::string Author::*name) {
    for (size_t i = 0; i < authors.size(); ++i) {
      Put(i == 0 ? std::string(tag) + " " : "   ");
      Put(authors[i].*name);
      Put("\n");
    }
  }
  // Continuation lines of at most `width` characters, broken at blanks.
  void Wrapped(const char* tag, const std::string& text, size_t width) {
    // Start of the part not yet written. An empty text skips the loop, so not even its tag goes
    // out.
    size_t at = 0;
    bool first = true;
    while (at < text.size()) {
      size_t end = std::min(text.size(), at + width);
      if (end < text.size()) {
        // The search takes in position `end` itself, so words that fill the width exactly stay on
        // the line. For "citation analysis", a width of 8 finds the blank at 8, and a width of 12
        // goes back to the same one.
        const size_t blank = text.rfind(' ', end);
        // Without a blank beyond `at` the line is cut inside the word at full width. Either way
        // `end` lies past `at`, so the loop moves on.
        if (blank != std::string::npos && blank > at) end = blank;
      }
      Put(first ? std::string(tag) + " " : "   ");
      Put(text.substr(at, end - at));
      Put("\n");
      // The blank at the break is dropped, since the line end stands for it; after a cut inside a
      // word there is nothing to skip.
      at = end < text.size() && text[end] == ' ' ? end + 1 : end;
      first = false;
    }
  }
  // `words` must be at least 1, because the first character is rewritten at the end. About one gap
  // in twelve gets a comma.
  std::string Sentence(int words) {
    std::string s;
    for (int i = 0; i < words; ++i) {
      if (i) s += rng_.OneIn(12) ? ", " : " ";
      s += rng_.Pick(kWords);
    }
    s[0] = static_cast<char>(s[0] - 'a' + 'A');
    return s;
  }
  // Each of the `n` keywords is a pair of words, as in "citation network; policy impact"; a word
  // may be paired with itself.
  std::string Keywords(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) {
      if (i) s += "; ";
      s += std::string(rng_.Pick(kWords)) + " " + rng_.Pick(kWords);
    }
    return s;
  }
  // Changes ASCII letters alone, whatever the locale; blanks, hyphens and semicolons pass through.
  // The parameter is a copy, so the caller's text stays as it was.
  static std::string Upper(std::string s) {
    for (char& c : s)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
  }
  static std::string Letters(const std::string& s) {
    std::string out;
    for (char c : s)
      if (c >= 'A' && c <= 'Z') out += c;
    return out;
  }
  static std::string Lower(std::string s) {
    for (char& c : s)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
  }
  // A cited reference in the export's form: mostly "Author, year, journal,
  // volume, page" with a DOI now and then; some begin with the year, some
  // are patents, some are free text.
  std::string Reference() {
    const int year = rng_.Between(1950, 2023);
    // Drawn before the form is chosen, so these draws are used up even by forms that leave the
    // author or the journal out.
    std::string author = std::string(rng_.Pick(kSurnames)) + " " +
                         static_cast<char>('A' + rng_.Below(26));
    const std::string journal = rng_.Pick(kCitedJournals);
    // Three of the 40 values give the rare forms, one each; the other 37, or 92.5 percent, go on
    // to the usual form below.
    switch (rng_.Below(40)) {
      case 0:
        return std::to_string(year) + ", " + journal + ", V" +
               std::to_string(rng_.Between(1, 99));
      case 1:
        return author + ", " + std::to_string(year) + ", " +
               std::to_string(rng_.Between(1000000, 9999999));
      case 2:
        return "ANONYMOUS REPORT " + std::to_string(rng_.Below(100));
      default:
        break;
    }
    std::string ref = author + ", " + std::to_string(year) + ", " + journal +
                      ", V" + std::to_string(rng_.Between(1, 150)) + ", P" +
                      std::to_string(rng_.Between(1, 3000));
    // True for 0 and 1, so two in three of the usual references get a DOI. Letters runs before the
    // cut to four, so blanks and digits take no place: "J INF SCI" becomes "JINFSCI", then "jinf".
    if (rng_.Below(3) < 2)
      ref += ", DOI 10." + std::to_string(rng_.Between(1000, 9999)) + "/" +
             Lower(Letters(journal).substr(0, 4)) + "." + std::to_string(year) +
             "." + std::to_string(rng_.Between(1, 99999));
    return ref;
  }

  // Not owned: main closes it after the footer.
  FILE* out_;
  Rng rng_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s RECORDS OUTPUT [SEED] [--bom]\n", argv[0]);
    return 2;
  }
  // Text that is no number counts as 0, and then the export is just its header and footer.
  const long long records = std::atoll(argv[1]);
  uint64_t seed = 1;
  bool bom = false;
  // The seed and the flag may come in either order after the first two arguments. If several seeds
  // are given, the last one counts.
  for (int i = 3; i < argc; ++i) {
    if (std::strcmp(argv[i], "--bom") == 0)
      bom = true;
    else
      seed = std::strtoull(argv[i], nullptr, 10);
  }
  // Binary mode keeps the line ends as LF on platforms that would otherwise translate them.
  FILE* out = std::fopen(argv[2], "wb");
  if (!out) {
    std::perror(argv[2]);
    return 1;
  }
  // Static, because the stream uses the buffer until fclose and a megabyte is much to ask of the
  // stack. It must be set before the first write; it gathers the many small pieces that Put hands
  // over.
  static char buffer[1 << 20];
  std::setvbuf(out, buffer, _IOFBF, sizeof buffer);
  Writer w(out, seed);
  w.Header(bom);
  for (long long k = 1; k <= records; ++k) w.Record(k);
  w.Footer();
  // Closing writes out what is still buffered, so a full disk may show up only here; the result
  // decides the exit status.
  if (std::fclose(out) != 0) {
    std::perror(argv[2]);
    return 1;
  }
  return 0;
}
