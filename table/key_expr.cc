/*
 * Turns a key expression into a flat list of byte ranges and later copies those ranges out of a
 * record image. Parse runs a recursive-descent reader that records one slice per field name, then
 * lays the slices end to end as segments and trims them to the key limit. Evaluate walks the
 * segments alone, so it needs neither the text nor the field list again.
 */
#include "table/key_expr.h"

#include <cstring>

#include "base/values.h"

namespace lumbrak {

namespace {

bool IsNameByte(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
         (c >= '0' && c <= '9') || c == '_';
}

// A recursive-descent reader of
//   expr := term { "+" term }
//   term := name "(" expr ")" | name
class Parser {
 public:
  struct Slice {
    int field;
    bool upper;
  };

  Parser(std::string_view text, const std::vector<FieldDef>& fields)
      : text_(text), fields_(fields) {}

  KeyExpr::Problem Run(std::vector<Slice>* out) {
    Expr(false, out);
    SkipBlanks();
    // Text left over after a complete expression is an error: "nr au" stops at the "a" with one
    // valid slice already in out.
    if (problem_ == KeyExpr::Problem::kNone && pos_ != text_.size()) {
      problem_ = KeyExpr::Problem::kSyntax;
    }
    return problem_;
  }

 private:
  void SkipBlanks() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t')) {
      ++pos_;
    }
  }

  bool Accept(char c) {
    SkipBlanks();
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }

  // The upper flag is handed down to each term, so it covers every name inside the parentheses,
  // joins included. The loop stops at the first problem, so a later one cannot replace it.
  void Expr(bool upper, std::vector<Slice>* out) {
    Term(upper, out);
    while (problem_ == KeyExpr::Problem::kNone && Accept('+')) {
      Term(upper, out);
    }
  }

  void Term(bool upper, std::vector<Slice>* out) {
    SkipBlanks();
    size_t start = pos_;
    while (pos_ < text_.size() && IsNameByte(text_[pos_])) ++pos_;
    if (pos_ == start) {
      problem_ = KeyExpr::Problem::kSyntax;
      return;
    }
    std::string name = Upper(text_.substr(start, pos_ - start));
    // The parenthesis is tested before the field list, so a field named UPPER still works when no
    // "(" follows, and trim(nr) is a syntax problem rather than an unknown field.
    if (Accept('(')) {
      if (name != "UPPER") {
        problem_ = KeyExpr::Problem::kSyntax;
        return;
      }
      Expr(true, out);
      if (problem_ == KeyExpr::Problem::kNone && !Accept(')')) {
        problem_ = KeyExpr::Problem::kSyntax;
      }
      return;
    }
    for (size_t i = 0; i < fields_.size(); ++i) {
      if (Upper(fields_[i].name) == name) {
        if (fields_[i].type != 'C') {
          problem_ = KeyExpr::Problem::kNotCharacter;
        } else {
          out->push_back(Slice{static_cast<int>(i), upper});
        }
        return;
      }
    }
    problem_ = KeyExpr::Problem::kUnknownField;
  }

  std::string_view text_;
  const std::vector<FieldDef>& fields_;
  size_t pos_ = 0;
  KeyExpr::Problem problem_ = KeyExpr::Problem::kNone;
};

}  // namespace

std::optional<KeyExpr> KeyExpr::Parse(std::string_view text,
                                      const std::vector<FieldDef>& fields,
                                      Problem* problem) {
  std::vector<Parser::Slice> slices;
  Parser parser(text, fields);
  *problem = parser.Run(&slices);
  if (*problem != Problem::kNone) return std::nullopt;
  KeyExpr expr;
  expr.text_ = std::string(text);
  int length = 0;
  for (const Parser::Slice& s : slices) {
    if (length >= kMaxKeyLength) break;
    const FieldDef& f = fields[s.field];
    int width = f.width;
    if (length + width > kMaxKeyLength) width = kMaxKeyLength - length;
    // A zero-width field adds no segment; if no other field adds bytes, the key counts as empty
    // below.
    if (width == 0) continue;
    // Field offsets count from the byte after the delete flag.
    expr.segments_.push_back(Segment{1 + f.offset, width, s.upper});
    length += width;
  }
  if (length == 0) {
    *problem = Problem::kEmpty;
    return std::nullopt;
  }
  expr.key_length_ = length;
  return expr;
}

// out needs room for key_length_ bytes and gets no terminator. Only a to z are raised, and only in
// the copy, so the record stays as it was.
void KeyExpr::Evaluate(const char* record, char* out) const {
  for (const Segment& s : segments_) {
    std::memcpy(out, record + s.offset, static_cast<size_t>(s.width));
    if (s.upper) {
      for (int i = 0; i < s.width; ++i) {
        char c = out[i];
        if (c >= 'a' && c <= 'z') out[i] = static_cast<char>(c - 'a' + 'A');
      }
    }
    out += s.width;
  }
}

}  // namespace lumbrak
