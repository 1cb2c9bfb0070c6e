// Index key expressions over the character fields of a record: a field
// ("nr"), the upper case of one ("upper(au)"), and joins with "+"
// ("nr + journalcr"). Names and the function name are matched in any case,
// blanks between the parts are optional. A parsed expression is a list of
// field slices, so computing a key is a few byte copies out of the record
// image.
#ifndef LUMBRAK_TABLE_KEY_EXPR_H_
#define LUMBRAK_TABLE_KEY_EXPR_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "table/dbf_layout.h"

namespace lumbrak {

// Keys are never longer than this; a longer value is cut.
inline constexpr int kMaxKeyLength = 256;

class KeyExpr {
 public:
  // Why an expression cannot be used as a key.
  enum class Problem {
    kNone,
    kSyntax,        // not a field, upper(...) or a join of them
    kUnknownField,  // a name that is no field of the table
    kNotCharacter,  // a numeric or memo field
    kEmpty,         // the key would be 0 bytes long
  };

  // Parses `text` against the table's fields.
  static std::optional<KeyExpr> Parse(std::string_view text,
                                      const std::vector<FieldDef>& fields,
                                      Problem* problem);

  const std::string& text() const { return text_; }
  // Fixed key length: the value's length on a blank record, at most 256.
  int key_length() const { return key_length_; }
  // Writes the key of a record image (delete flag first) into out, exactly
  // key_length() bytes.
  void Evaluate(const char* record, char* out) const;

 private:
  struct Segment {
    int offset = 0;  // in the record image
    int width = 0;
    bool upper = false;
  };

  std::string text_;
  std::vector<Segment> segments_;
  int key_length_ = 0;
};

}  // namespace lumbrak

#endif  // LUMBRAK_TABLE_KEY_EXPR_H_
