// The Pajek network set built from the finished tables on request, beside
// "mtrx.net": the citation network of works to the works they cite
// ("cite.net", with the references matched to articles of the export),
// the two-mode networks of works to their authors, journals and keywords
// ("wa.net", "wj.net", "wk.net"), and the partitions of the works by year
// ("year.clu") and into described articles and works only cited
// ("dc.clu").
//
// The works are the articles of "core" in record order, then every cited
// work that is no article, in the order of its first reference in "cr".
// Keys are matched through sorts on the disk, in a scratch folder that is
// removed at the end, so memory stays the same whatever the export's size.
#ifndef LUMBRAK_OUTPUTS_PAJEK_NETWORKS_H_
#define LUMBRAK_OUTPUTS_PAJEK_NETWORKS_H_

#include <cstddef>
#include <cstdint>

#include "import/input_normalisation.h"
#include "runtime/runtime.h"

namespace lumbrak {

// The files, in the order they are written.
inline constexpr const char* kCitationNetworkFile = "cite.net";
inline constexpr const char* kAuthorNetworkFile = "wa.net";
inline constexpr const char* kJournalNetworkFile = "wj.net";
inline constexpr const char* kKeywordNetworkFile = "wk.net";
inline constexpr const char* kYearPartitionFile = "year.clu";
inline constexpr const char* kDescribedPartitionFile = "dc.clu";
// Where the sorts keep their files while they work.
inline constexpr const char* kNetworkScratchFolder = "networks.tmp";

// What the set holds.
struct NetworkCounts {
  int64_t articles = 0;
  int64_t cited_works = 0;  // works only cited
  int64_t local_citations = 0;  // references that are articles of the set
  int64_t authors = 0;
  int64_t journals = 0;
  int64_t keywords = 0;
};

// How the set is made; the files are the same whatever is set here.
struct NetworkSettings {
  // Bits of each filter of keys met before at most (a power of two): fewer
  // make more references search the sorted keys and read cr again.
  size_t filter_bits = size_t{1} << 26;  // 8 MB
  // Memory for the keys met before (FirstSightings) of each walk: the
  // occurrences of the keys it holds need no sort of their keys.
  size_t sighting_bytes = size_t{32} << 20;
};

// Reads "core", "cr", "au", "id" and the line table "data" from the working
// folder with no table open and leaves none open; writes the six files.
// `loaded`, when the line table was loaded in this run and is unchanged,
// lets the walk over the lines read the text it was loaded from.
NetworkCounts WritePajekNetworks(Runtime& rt,
                                 const LoadedLines* loaded = nullptr,
                                 const NetworkSettings& settings = {});

}  // namespace lumbrak

#endif  // LUMBRAK_OUTPUTS_PAJEK_NETWORKS_H_
