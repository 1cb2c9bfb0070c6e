// The import's name, address, keyword and category lists and abstract.txt
// end to end: every real export through the binary, every table it leaves
// read with dbfread and checked against data2.txt and core. The cases of
// each stage are tested in process beside its code.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "tests/key_scripts.h"
#include "tests/test_util.h"

namespace lumbrak {
namespace {

using testing::CopyFile;
using testing::CorpusFiles;
using testing::CorpusMissing;
using testing::kImportKeep;
using testing::RunLumbrak;
using testing::RunPython;
using testing::RunResult;
using testing::TempDir;

// Without duplicate removal the article table and its memo file stay as the
// import left them: the runs keep repeated articles.

// Checks the import tables of a folder against data2.txt and core, reading
// every table and memo with dbfread. Prints "OK" or the first failures.
constexpr const char* kCheckImportTables = R"PY(
import os, sys
from dbfread import DBF

folder = sys.argv[1]
def table(name):
    return list(DBF(os.path.join(folder, name + '.dbf'), encoding='latin-1',
                    char_decode_errors='strict', ignore_missing_memofile=False))

fails = []
def check(ok, what):
    if not ok and len(fails) < 20:
        fails.append(what)

raw = open(os.path.join(folder, 'data2.txt'), 'rb').read().decode('latin-1')
lines = raw.split('\r\n')
if lines and lines[-1] == '':
    lines.pop()  # the file ends with a line break
tags = [l[:3].ljust(3) for l in lines]
datas = [l[3:213].rstrip(' ') for l in lines]

# The expected name rows: one per line of an AU, AF or EM run.
expected = {'AU ': [], 'AF ': [], 'EM ': []}
i = 0
while i < len(lines) and 'PT' not in tags[i]:
    i += 1
i += 1
article = 1
while i < len(lines):
    tag = tags[i]
    if tag == 'PT ':
        article += 1
        i += 1
    elif tag in expected:
        pos = 1
        expected[tag].append(('n%d' % article, datas[i][:80].rstrip(' '), pos))
        i += 1
        while i < len(lines) and tags[i] == '   ':
            pos += 1
            expected[tag].append(('n%d' % article, datas[i][:80].rstrip(' '),
                                  pos))
            i += 1
    else:
        i += 1

core = table('core')
check(len(core) == article, 'core has %d records for %d articles'
      % (len(core), article))
core_by_nr = {r['NR']: r for r in core}
for tag, name in (('AU ', 'au'), ('AF ', 'af'), ('EM ', 'em')):
    rows = [(r['NR'], (r['AU'] or '').rstrip(' '), r['AUNR'])
            for r in table(name)]
    check(rows == expected[tag], '%s rows differ from the %s lines' % (name, tag))

for name, source, element, position in (('de', 'DE', 'AU', 'AUNR'),
                                        ('id', 'ID', 'AU', 'AUNR'),
                                        ('wc', 'WC', 'WC', 'WCNR')):
    by_nr = {}
    for r in table(name):
        by_nr.setdefault(r['NR'], []).append(r)
    for nr, rows in by_nr.items():
        check(nr in core_by_nr, '%s row of unknown article %s' % (name, nr))
        value = core_by_nr.get(nr, {}).get(source) or ''
        check([r[position] for r in rows] == list(range(1, len(rows) + 1)),
              '%s positions of %s' % (name, nr))
        for r in rows:
            check((r[element] or '').rstrip(' ') in value,
                  '%s element of %s not in core' % (name, nr))
    for nr, r in core_by_nr.items():
        value = r[source] or ''
        check((nr in by_nr) == (value[:1] > ' '),
              '%s rows of %s do not match its field' % (name, nr))

positions = set()
for name in ('af', 'au'):
    positions |= {(r['NR'], r['AUNR']) for r in table(name)}
for r in table('csau'):
    check((r['NR'], r['AFNR']) in positions,
          'csau row %s/%s has no author' % (r['NR'], r['AFNR']))
    check(r['CSNR'] >= 1, 'csau address number')
for name in ('cs', 'rp'):
    for r in table(name):
        check(r['NR'] in core_by_nr, '%s row of unknown article' % name)
        check(r['CSNR'] >= 1, '%s address number' % name)
        cs = r['CS'] or ''
        if name == 'cs':
            check(cs != '' and cs[0] >= ' ', 'blank cs row left')

# Every table the run left, memo fields included, reads as a dBASE table.
for name in sorted(os.listdir(folder)):
    if name.endswith('.dbf'):
        try:
            table(name[:-4])
        except Exception as e:
            check(False, '%s does not read: %s' % (name, e))

abstracts = open(os.path.join(folder, 'abstract.txt'), 'rb').read()
abstracts = abstracts.decode('latin-1')
with_abstract = [r['NR'] for r in core
                 if (r['AB'] or '').replace('||| ', '')[:1] > ' ']
got = [l[:8].rstrip(' ') for l in abstracts.split('\r\n')] if abstracts else []
check(got == with_abstract, 'abstract.txt lines do not match core')
print('OK' if not fails else '\n'.join(fails))
)PY";

// Each export goes through import and script in turn. The script works out the expected rows from
// data2.txt by itself and compares them with the tables, so an error in the program's own table
// code can't hide in the check.
TEST(ImportListsCorpus, RealExportsGiveConsistentTables) {
  // The missing corpus is a reason to skip, not to fail, and its text is shown as the reason. The
  // macro returns from the function it stands in, so it has to be in the test body itself.
  if (const std::string missing = CorpusMissing(); !missing.empty())
    GTEST_SKIP() << missing;
  const std::vector<std::string> files = CorpusFiles();
  // With no files the loop would run zero times and the test would pass without having checked
  // anything.
  ASSERT_FALSE(files.empty());
  for (const std::string& file : files) {
    // Adds the export's name to each failure message of this round, including those whose own text
    // does not say which file was read.
    SCOPED_TRACE(file);
    // A new folder for each export, because the script opens every .dbf it finds there and would
    // otherwise also read tables left by the export before.
    TempDir dir;
    // The run works on a copy under the name the import reads, so the corpus file itself is not
    // touched.
    CopyFile(file, dir.File("data.txt"));
    // The script expects one core record for each article it counts in data2.txt, numbered n1, n2
    // and so on. Removing repeated articles would make core shorter than that count.
    const RunResult r = RunLumbrak(dir.path(), kImportKeep);
    // After a failed run the tables may be absent or incomplete, so the script is not started.
    // This also ends the loop, and later exports are not tried.
    ASSERT_EQ(r.status, 0) << r.err;
    int status = 0;
    // The folder reaches the script as its first argument. As an example of what it works out, an
    // AU line followed by two lines with a blank tag must give three rows in au, at positions 1, 2
    // and 3 of the same article.
    const std::string out =
        RunPython(kCheckImportTables, {dir.path()}, &status);
    // The status tells whether the script itself got through, for instance that core could be
    // opened. Failed checks do not change it, as the script only prints them.
    EXPECT_EQ(status, 0) << out;
    // The line break comes from Python's print. When checks fail, the output holds up to 20
    // messages in place of "OK", and the comparison shows them.
    EXPECT_EQ(out, "OK\n");
  }
}

}  // namespace
}  // namespace lumbrak
