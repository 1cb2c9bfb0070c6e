// What every procedure runs on: the console, work areas 1 to 9 with their
// open tables, the unique option, run variables with the memory file, the
// procedure stack for "Called from" lines, and the common error path.
#ifndef LUMBRAK_RUNTIME_RUNTIME_H_
#define LUMBRAK_RUNTIME_RUNTIME_H_

#include <array>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "base/error.h"
#include "base/progress.h"
#include "runtime/run_vars.h"
#include "table/table.h"

namespace lumbrak {

inline constexpr int kWorkAreas = 9;

class Runtime : public ErrorPath {
 public:
  explicit Runtime(Console& console);
  ~Runtime() override;

  Console& con() { return console_; }
  // The stages report how far they are; shown where the front end can.
  Progress& progress() { return progress_; }

  // --- work areas ---
  void Select(int area);  // 1..9
  int selected() const { return current_; }
  Table* Area(int area) { return areas_[area - 1].get(); }
  // The table of the current work area; "Workarea not in use" 2001 when
  // empty (the report allows only "Quit").
  Table& table();
  // Opens a table in the current work area (closing what is there). An open
  // of a table already open in another area fails ("Open error"), and the
  // area stays empty. After "Default" the area stays empty.
  void Use(std::string_view name);
  // Closes the table of the current work area (if any).
  void CloseArea();
  // Puts an already opened/created table into the current work area.
  void Adopt(std::unique_ptr<Table> table);
  // Creates a table (Table::Create). Every table of the run is created here
  // or opened by Use, which lets index builds fed while a table was written
  // (Table::BuildIndexWhileWriting) go from the closed table to its next
  // open, and a new file of the same name drop them.
  std::unique_ptr<Table> CreateTable(std::string_view name,
                                     const std::vector<FieldDef>& fields);
  // Closes a table made by CreateTable and kept out of the work areas,
  // keeping its builds for its next open, as the areas' tables do.
  void CloseTable(Table& t);
  // First work area without a table (for transfers and copies).
  int FreeArea() const;
  void CloseAll();  // every table; work area 1 current

  // --- options ---
  bool unique() const { return unique_; }
  void SetUnique(bool on) { unique_ = on; }

  // --- run variables ---
  RunVars& vars() { return vars_; }
  // Save all run variables to a memory file (".mem" added); "Create error"
  // BASE/2006 with retry.
  void SaveVars(std::string_view file);
  // Release all, then restore (no additive option); "Open error" BASE/2005.
  void RestoreVars(std::string_view file);

  // Close all tables, release run variables, empty the input-field list,
  // alternate output off, close the alternate file (with 0x1A).
  void ClearAll();

  // End of the run: every table closed, the progress cleared, alternate file
  // closed with 0x1A, printer file closed, terminal restored.
  void EndOfRun();

  // --- procedure stack ---
  class Frame {
   public:
    Frame(Runtime& rt, const char* name, int line);
    ~Frame();
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;

   private:
    Runtime& rt_;
  };
  // Records where the innermost procedure stands (for "Called from").
  void At(int line) {
    if (!stack_.empty()) stack_.back().line = line;
  }
  const std::vector<ProcedureFrame>& stack() const { return stack_; }

  // --- error path ---
  ErrorChoice Report(const ErrorReport& report) override;

 private:
  Console& console_;
  Progress progress_;
  std::array<std::unique_ptr<Table>, kWorkAreas> areas_;
  int current_ = 1;
  bool unique_ = false;
  RunVars vars_;
  std::vector<ProcedureFrame> stack_;
  bool quiet_ = false;  // while tearing down: nobody is asked any more
  // Index builds of closed tables, by file name, for the next open.
  std::map<std::string, IndexBuilds::Handover> index_builds_;
};

// The procedure stack keeps the procedures' own names ("ZUF", "SC09"), not
// those of the C++ functions, and the line numbers of the "Called from"
// lines are the source lines (__LINE__) of the files that hold the
// procedures (zuf.cc, sc09.cc, ...): moving a line there changes what error
// reports say, so those lines stay where they are.
//
// Enters a procedure for the lifetime of the enclosing scope.
#define LUMBRAK_PROCEDURE(rt, name) \
  ::lumbrak::Runtime::Frame lumbrak_frame_((rt), (name), __LINE__)
// Notes the current line of the innermost procedure.
#define LUMBRAK_AT(rt) (rt).At(__LINE__)

}  // namespace lumbrak

#endif  // LUMBRAK_RUNTIME_RUNTIME_H_
