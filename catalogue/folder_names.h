// The names of what a run reads and leaves in its working folder: the
// export it imports, the files it writes, its tables and the index files
// more than one stage opens. Every stage takes the names from here.
#ifndef LUMBRAK_CATALOGUE_FOLDER_NAMES_H_
#define LUMBRAK_CATALOGUE_FOLDER_NAMES_H_

#include <string>
#include <string_view>

namespace lumbrak {

// The working folder itself, as the file system is asked about it.
inline constexpr const char* kWorkingFolder = ".";

// --- files ---
inline constexpr const char* kInputFile = "data.txt";  // the export
// The export's lines as the import reads them, left for the user.
inline constexpr const char* kNormalisedFile = "data2.txt";
// The answers of the question screen, kept over the import.
inline constexpr const char* kMemoryFile = "temp.mem";
// Stands in the folder while an import is not whole and on disk: a text
// file that says what it means to a user who opens it.
inline constexpr const char* kUnfinishedImportMark = "import.unfinished";
inline constexpr const char* kAbstractFile = "abstract.txt";
// The printer file abstract.txt is made from.
inline constexpr const char* kAbstractPrinterFile = "temp.txt";
inline constexpr const char* kBatchFile = "batch.txt";
inline constexpr const char* kCategoryVectorFile = "wc10.vec";
inline constexpr const char* kNetworkFile = "mtrx.net";
// The distinct cited journals, on their way from cr1 into jcr.
inline constexpr const char* kJournalListFile = "jcr.txt";
// Erased when the category table is made; never made.
inline constexpr const char* kStrayCategoryFile = "sc.dbf";

// --- tables, by the names they are opened by ---
inline constexpr const char* kLineTable = "data";  // the export's lines
inline constexpr const char* kAuthorTable = "au";
inline constexpr const char* kFullNameTable = "af";
inline constexpr const char* kEmailTable = "em";
inline constexpr const char* kAddressTable = "cs";
inline constexpr const char* kReprintTable = "rp";
inline constexpr const char* kReferenceTable = "cr";
inline constexpr const char* kArticleTable = "core";
inline constexpr const char* kAuthorAddressTable = "csau";
inline constexpr const char* kAuthorKeywordTable = "de";
inline constexpr const char* kKeywordPlusTable = "id";
inline constexpr const char* kCategoryTable = "wc";
inline constexpr const char* kCategoryCountTable = "wc10";
inline constexpr const char* kJournalReferenceTable = "cr1";  // cleaned copy
inline constexpr const char* kJournalTable = "jcr";
inline constexpr const char* kMatrixTable = "matrix";
// The structure-extended table other tables are made from.
inline constexpr const char* kStructureTable = "temp";

// --- index files that more than one stage opens ---
inline constexpr const char* kIdentifierIndex = "uti";  // core by UT
inline constexpr const char* kFullNameIndex = "au8";    // af by au
inline constexpr const char* kShortNameIndex = "au9";   // au by upper(au)

// The file of a table ("core" -> "core.dbf") and of an index.
inline std::string TableFile(std::string_view table) {
  return std::string(table) + ".dbf";
}
inline std::string IndexFile(std::string_view index) {
  return std::string(index) + ".ntx";
}

}  // namespace lumbrak

#endif  // LUMBRAK_CATALOGUE_FOLDER_NAMES_H_
