/*
 * Joins five trimmed fields into one label; an empty field still leaves its separators.
 */
#include "import/citation_label.h"

#include "base/values.h"

namespace lumbrak {

std::string CitationLabel(std::string_view first_author, std::string_view py,
                          std::string_view j9, std::string_view vl,
                          std::string_view bp) {
  // Without its comma the name stays one item: "Abel, K" becomes "Abel K".
  std::string label(RTrimView(ReplaceAll(first_author, ",", "")));
  label += ", ";
  label += RTrimView(py);
  label += ", ";
  label += RTrimView(Upper(j9));
  label += ", V";
  label += RTrimView(vl);
  label += ", P";
  label += RTrimView(bp);
  return label;
}

}  // namespace lumbrak
