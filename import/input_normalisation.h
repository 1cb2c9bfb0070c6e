// The first stages of the import: introduction and input check, data.txt
// normalised into data2.txt, the line table loaded.
#ifndef LUMBRAK_IMPORT_INPUT_NORMALISATION_H_
#define LUMBRAK_IMPORT_INPUT_NORMALISATION_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "table/dbf_layout.h"

#include "runtime/runtime.h"

namespace lumbrak {

// Introduction, wait prompt, retry question. False when the user gives up
// (no data.txt); the caller then returns to the driver.
bool IntroduceAndCheckInput(Runtime& rt);
// data.txt -> data2.txt in blocks of 100 bytes.
void NormaliseInput(Runtime& rt);
// Where the load puts a line of data2.txt in a record of the line table:
// the line's first three characters become the tag (fieldn) and the rest
// moves to the front of data.
class LineLayout {
 public:
  // For a table whose fields data and fieldn are fields[data], fields[tag].
  LineLayout(const std::vector<FieldDef>& fields, int data, int tag);

  // The fields hold the line's bytes in one piece, data then fieldn, and
  // nothing else: the record image after its delete flag is the line.
  bool one_piece() const { return one_piece_; }
  size_t line_width() const { return data_width_ + tag_width_; }
  // Moves the tag and data of a record image that holds the line as loaded.
  void Apply(char* image) const;
  // For a one-piece layout: the record image of `line` (line_width()
  // bytes) after its delete flag, as Apply leaves an image holding it.
  // Only the first `reach` bytes of the line are taken: the caller knows
  // that the bytes of the line after them are blanks and that the image
  // already holds blanks where they go.
  void Place(const char* line, size_t reach, char* image) const;

 private:
  size_t data_at_, data_width_, tag_at_, tag_width_;
  size_t tag_bytes_, kept_;
  bool one_piece_;
};

// What the line table was loaded from in this run. While the table and the
// text stay as they are, a walk that only reads the table can read the
// text instead and see the same records, without reading the (several
// times larger) table.
struct LoadedLines {
  std::string path;   // the text file
  int64_t lines = 0;  // records the load appended
  int64_t bytes = -1;  // size of the text file after the load
  bool usable = false;
};

// The length of the line a record of the line table was loaded from, with
// its CR LF: the first `width` bytes of `line` without the blanks at their
// end. Blanks that ended the line itself are not seen; for progress only.
size_t LoadedLineBytes(const char* line, size_t width);

// data2.txt -> the line table, split into tag and data.
LoadedLines LoadLineTable(Runtime& rt);

// The size of the blocks data.txt is read in; it fixes where long lines are
// broken, so it is part of the form of data2.txt.
inline constexpr int kNormalisationBlock = 100;
// Put where a physical line ran through a whole block without a line end.
inline constexpr std::string_view kContinuationMarker = "|||";
// The tag of a continuation line; the rest of a broken line begins with it.
inline constexpr std::string_view kContinuationTag = "   ";

// Appends to `out` what data2.txt receives for one block: `read` holds the
// bytes the read delivered (at most one block; the rest of the block is
// blanks). A block shorter than a whole one is the last, and is written
// without its trailing blanks.
void NormaliseBlock(std::string_view read, std::string& out);

}  // namespace lumbrak

#endif  // LUMBRAK_IMPORT_INPUT_NORMALISATION_H_
