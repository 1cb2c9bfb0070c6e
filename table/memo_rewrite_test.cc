#include "table/memo_rewrite.h"

#include <gtest/gtest.h>

#include <string>

#include "table/dbf_layout.h"
#include "tests/recording_error_path.h"
#include "tests/test_util.h"

namespace lumbrak {
namespace {

using testing::ReadFile;
using testing::RecordingErrorPath;
using testing::TempDir;

// A record image of a delete flag and two memo fields of width 10.
std::string Image(uint64_t a, uint64_t b) {
  std::string image(21, ' ');
  FormatMemoBlock(a, image.data() + 1, 10);
  FormatMemoBlock(b, image.data() + 11, 10);
  return image;
}

TEST(MemoRewriteTest, KeptTextsAreCopiedCompactlyInRecordOrder) {
  TempDir dir;
  const std::string path = dir.File("t.dbt");
  RecordingErrorPath errors;
  auto memo = MemoFile::Create(path, errors);
  ASSERT_NE(memo, nullptr);
  const std::string big(600, 'b');
  uint64_t dropped = 0, first = 0, second = 0;
  ASSERT_TRUE(memo->Append("dropped", &dropped).ok());  // block 1
  ASSERT_TRUE(memo->Append(big, &first).ok());          // blocks 2-3
  ASSERT_TRUE(memo->Append("c", &second).ok());         // block 4

  auto rewrite = MemoRewrite::Start(*memo, {{1, 10}, {11, 10}}, errors);
  ASSERT_NE(rewrite, nullptr);
  // The kept records, in their new order: the big text and an empty memo,
  // then a record whose fields need no change of bytes.
  std::string one = Image(first, 0);
  std::string two = Image(second, 0);
  bool changed = false;
  ASSERT_TRUE(rewrite->CopyRecord(one.data(), &changed));
  EXPECT_TRUE(changed);
  EXPECT_EQ(one, Image(1, 0));
  changed = false;
  ASSERT_TRUE(rewrite->CopyRecord(two.data(), &changed));
  EXPECT_TRUE(changed);
  // 600 bytes and one 0x1A end in block 2; the next text starts at block 3.
  EXPECT_EQ(two, Image(3, 0));
  ASSERT_NE(rewrite->Finish(), nullptr);
  EXPECT_TRUE(errors.reports.empty());

  std::string bytes = ReadFile(path);
  ASSERT_EQ(bytes.size(), 3u * 512 + 2);
  EXPECT_EQ(bytes.substr(0, 4), std::string("\x04\0\0\0", 4));  // next free
  EXPECT_EQ(bytes.substr(512, 601), big + "\x1A");
  EXPECT_EQ(bytes.substr(3 * 512), "c\x1A");
}

TEST(MemoRewriteTest, AFieldThatIsNoBlockNumberIsCorruptionAndBecomesEmpty) {
  TempDir dir;
  RecordingErrorPath errors;
  errors.AlwaysAnswer(ErrorChoice::kDefault);
  auto memo = MemoFile::Create(dir.File("t.dbt"), errors);
  ASSERT_NE(memo, nullptr);
  auto rewrite = MemoRewrite::Start(*memo, {{1, 10}, {11, 10}}, errors);
  ASSERT_NE(rewrite, nullptr);
  for (const char* field : {"     12x  ", "        99"}) {  // junk; no block
    SCOPED_TRACE(field);
    errors.reports.clear();
    std::string image = Image(0, 0);
    image.replace(1, 10, field);
    bool changed = false;
    ASSERT_TRUE(rewrite->CopyRecord(image.data(), &changed));
    EXPECT_TRUE(changed);
    EXPECT_EQ(image, Image(0, 0));
    ASSERT_EQ(errors.reports.size(), 1u);
    EXPECT_EQ(errors.reports[0].Message(),
              "Error DBFNTX/1012  Corruption detected: " + dir.File("t.dbt"));
  }
}

}  // namespace
}  // namespace lumbrak
