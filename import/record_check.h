// Whether a file holds a record: whether the import, reading it as its
// plain text, would make at least one article record of it. The import
// starts after the first line whose tag contains "PT" and makes a record
// for each line that follows it, so a file holds a record when some line
// of its normalised text follows such a line. Read block by block as the
// normalisation reads it; only the first record is looked for.
#ifndef LUMBRAK_IMPORT_RECORD_CHECK_H_
#define LUMBRAK_IMPORT_RECORD_CHECK_H_

#include <string>

#include "console/console.h"
#include "exports/export_form.h"

namespace lumbrak {

// `plain_text`: the file read as plain text (PlainTextInput).
bool ImportFindsARecord(ByteInput& plain_text);

// The refusal of a file that holds no record, for a message: "NAME holds
// no Web of Science record" and, where the file's first bytes tell, what
// it looks like: " (it looks like a CSV file)".
std::string NoRecordText(const std::string& name, std::string_view head);

// Whether the file `path` holds a record (ImportFindsARecord). True too
// when it cannot be opened or read: the run's own read then reports that.
// `text`, when it holds no record: NoRecordText with `name` for it.
bool FileHoldsARecord(const std::string& path, const std::string& name,
                      std::string* text);

// Before the import: when data.txt is there and holds no record, says so
// below the question screen and stops the run (StopRun: exit status 1)
// before anything is written.
void StopIfInputHoldsNoRecord(Console& con);

}  // namespace lumbrak

#endif  // LUMBRAK_IMPORT_RECORD_CHECK_H_
