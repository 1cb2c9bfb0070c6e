/*
 * Checks parsing and evaluation together on a hand-built record, then the reason given for each
 * refused expression. Both tests are tables of cases run over the same field list, whose offsets
 * are summed from the widths in the order the record is laid out.
 */
#include "table/key_expr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumbrak {
namespace {

std::vector<FieldDef> Fields() {
  // nr C8, au C5, py N4, big C200, huge C100, ab M10
  std::vector<FieldDef> fields = {
      {"NR", 'C', 8, 0, 0},    {"AU", 'C', 5, 0, 0},     {"PY", 'N', 4, 0, 0},
      {"BIG", 'C', 200, 0, 0}, {"HUGE", 'C', 100, 0, 0}, {"AB", 'M', 10, 0, 0}};
  int offset = 0;
  for (FieldDef& f : fields) {
    // Offsets leave out the delete flag: NR 0, AU 8, PY 13, BIG 17, HUGE 217, AB 317.
    f.offset = offset;
    offset += f.width;
  }
  return fields;
}

TEST(KeyExprTest, KeysAreSlicesOfTheRecord) {
  // The 0xE9 byte is added as its own string because a hex escape would take the digits of "2001"
  // into itself.
  std::string record = " n12     sMit" + std::string(1, '\xE9') + "2001";
  record += std::string(200, 'b') + std::string(100, 'h') + "         1";
  struct Case {
    const char* expr;
    std::string key;
  };
  const Case cases[] = {
      {"nr", "n12     "},
      {"AU", "sMit\xE9"},
      {"upper(au)", "SMIT\xE9"},
      {"nr + au", "n12     sMit\xE9"},
      {"nr+upper(AU)", "n12     SMIT\xE9"},
      {" UPPER ( nr + au ) ", "N12     SMIT\xE9"},
      // Keys stop at 256 bytes.
      {"big + huge", std::string(200, 'b') + std::string(56, 'h')},
      {"big + huge + nr", std::string(200, 'b') + std::string(56, 'h')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expr);
    KeyExpr::Problem problem;
    std::optional<KeyExpr> expr = KeyExpr::Parse(c.expr, Fields(), &problem);
    ASSERT_TRUE(expr.has_value());
    // Checked before Evaluate, which writes key_length() bytes into a buffer sized from the
    // expected key.
    ASSERT_EQ(expr->key_length(), static_cast<int>(c.key.size()));
    std::string key(c.key.size(), '?');
    expr->Evaluate(record.data(), key.data());
    EXPECT_EQ(key, c.key);
  }
}

TEST(KeyExprTest, Problems) {
  struct Case {
    const char* expr;
    KeyExpr::Problem problem;
  };
  const Case cases[] = {
      {"", KeyExpr::Problem::kSyntax},
      {"nr +", KeyExpr::Problem::kSyntax},
      {"nr au", KeyExpr::Problem::kSyntax},
      {"upper(nr", KeyExpr::Problem::kSyntax},
      {"trim(nr)", KeyExpr::Problem::kSyntax},
      {"nr - au", KeyExpr::Problem::kSyntax},
      {"title", KeyExpr::Problem::kUnknownField},
      {"nr + py", KeyExpr::Problem::kNotCharacter},
      {"ab", KeyExpr::Problem::kNotCharacter},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expr);
    // Starts at kNone, so a match below shows that Parse set the value.
    KeyExpr::Problem problem = KeyExpr::Problem::kNone;
    EXPECT_FALSE(KeyExpr::Parse(c.expr, Fields(), &problem).has_value());
    EXPECT_EQ(problem, c.problem);
  }
}

}  // namespace
}  // namespace lumbrak
