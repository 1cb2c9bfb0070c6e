#include "import/line_walk.h"

#include "common/values.h"

namespace lumbrak {

void SkipToFirstArticle(Table& lines, int tag_field) {
  lines.GoTop();
  while (!lines.Eof() && !Contains("PT", lines.Raw(tag_field))) lines.Skip();
  lines.Skip();
}

}  // namespace lumbrak
