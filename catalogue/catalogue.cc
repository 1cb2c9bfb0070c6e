#include "catalogue/catalogue.h"

#include <string>

#include "base/raw_file.h"
#include "table/table.h"
#include "runtime/table_create.h"
#include "base/values.h"
#include "catalogue/folder_names.h"

namespace lumbrak {

namespace catalogue {

// Memo rows carry no width: the table layer gives memo fields their own.
const std::vector<FieldRow> kData = {
    {"data", "c", 210},
    {"fieldn", "c", 3},
};

const std::vector<FieldRow> kNames = {
    {"nr", "c", 8},
    {"au", "c", 80},
    {"aunr", "n", 4},
};

const std::vector<FieldRow> kCs = {
    {"nr", "c", 8},
    {"csnr", "n", 6},
    {"cs", "c", 254},
    {"country", "c", 80},
};

const std::vector<FieldRow> kCr = {
    {"nr", "c", 8},  {"cr", "c", 254},       {"rau", "c", 254},
    {"rpy", "n", 5}, {"journalcr", "c", 40}, {"doi", "c", 90},
};

const std::vector<FieldRow> kCore = {
    {"nr", "c", 8},      {"ti", "c", 254},    {"so", "c", 154},
    {"se", "c", 154},    {"la", "c", 10},     {"dt", "c", 50},
    {"ab", "m", 0},      {"sn", "c", 15},     {"pu", "c", 50},
    {"tc", "n", 6},      {"bp", "c", 10},     {"ep", "c", 10},
    {"pg", "c", 3},      {"j9", "c", 40},     {"py", "c", 10},
    {"pd", "c", 10},     {"vl", "c", 10},     {"is", "c", 5},
    {"doi", "c", 90},    {"ut", "c", 30},     {"pmid", "c", 10},
    {"rp", "c", 254},    {"de", "c", 254},    {"nref", "n", 5},
    {"wc", "c", 254},    {"sc", "c", 254},    {"id", "c", 254},
    {"fu", "c", 254},    {"fu_long", "m", 0}, {"fx", "c", 254},
    {"fx_long", "m", 0}, {"z9", "n", 6},      {"u1", "n", 6},
    {"u2", "n", 6},      {"ga", "c", 10},     {"cr", "c", 80},
};

const std::vector<FieldRow> kCsau = {
    {"nr", "c", 8},
    {"afnr", "n", 6},
    {"csnr", "n", 6},
};

const std::vector<FieldRow> kWc10 = {
    {"sc", "c", 60},
    {"number", "n", 6},
};

const std::vector<FieldRow> kJcr = {
    {"journalcr", "c", 40},
    {"nr", "c", 8},
    {"freq", "n", 5},
};

}  // namespace catalogue

namespace {

bool IsMemoRow(const FieldRow& row) {
  return row.type[0] == 'm' || row.type[0] == 'M';
}

// Opens `temp` in the current work area and leaves it without rows: every
// row marked deleted, then packed away.
void EmptyTemp(Runtime& rt) {
  rt.Use(kStructureTable);
  Table& t = rt.table();
  t.DeleteAll();
  t.Pack();
}

}  // namespace

void AppendRowsAndCreate(Runtime& rt, const std::vector<FieldRow>& rows,
                         std::string_view name) {
  Table& t = rt.table();
  const int name_col = t.FieldIndex("field_name");
  const int type_col = t.FieldIndex("field_type");
  const int len_col = t.FieldIndex("field_len");
  for (const FieldRow& row : rows) {
    t.AppendBlank();
    t.PutText(name_col, row.name);
    t.PutText(type_col, row.type);
    if (!IsMemoRow(row)) t.PutNumber(len_col, Number::Integer(row.width));
  }
  const std::string source = t.file_name();
  CreateFrom(rt, name, source);
}

void CreateImportTables(Runtime& rt) {
  LUMBRAK_PROCEDURE(rt, "GENERATE");
  LUMBRAK_AT(rt);
  RawErase(TableFile(kStructureTable));
  CreateStructExtended(rt, kStructureTable);
  AppendRowsAndCreate(rt, catalogue::kData, kLineTable);

  LUMBRAK_AT(rt);
  EmptyTemp(rt);
  AppendRowsAndCreate(rt, catalogue::kNames, kAuthorTable);
  CreateFrom(rt, kFullNameTable, kStructureTable);
  CreateFrom(rt, kEmailTable, kStructureTable);

  LUMBRAK_AT(rt);
  EmptyTemp(rt);
  AppendRowsAndCreate(rt, catalogue::kCs, kAddressTable);

  LUMBRAK_AT(rt);
  EmptyTemp(rt);
  AppendRowsAndCreate(rt, catalogue::kCr, kReferenceTable);

  LUMBRAK_AT(rt);
  EmptyTemp(rt);
  AppendRowsAndCreate(rt, catalogue::kCore, kArticleTable);

  LUMBRAK_AT(rt);
  EmptyTemp(rt);
  AppendRowsAndCreate(rt, catalogue::kCsau, kAuthorAddressTable);

  LUMBRAK_AT(rt);
  RawErase(TableFile(kStructureTable));
  rt.ClearAll();
}

}  // namespace lumbrak
