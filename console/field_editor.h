// Editing of one input field during a read: one key in, one move out. The
// editor changes only the field's text, its cursor and the insert setting;
// which field is active, what is assigned and what is drawn is the read's.
#ifndef LUMBRAK_CONSOLE_FIELD_EDITOR_H_
#define LUMBRAK_CONSOLE_FIELD_EDITOR_H_

#include <string>

namespace lumbrak {

// What a key asks of the read once it has been applied to the field.
enum class FieldMove {
  kNone,       // nothing happened (a character for a field of no width)
  kStay,       // the field stays active
  kFilled,     // the last position was typed over: leave forward, as Enter
  kForward,    // Enter: the next field; after the last, the read ends
  kNext,       // Down, Tab: the next field; the last one stays active
  kPrevious,   // Up, Shift+Tab: the previous field; the first stays active
  kFirst,      // Ctrl+Home: the first field
  kEnd,        // PgUp, PgDn, Ctrl+W, end of input: the read ends
  kTakenBack,  // Esc: the field's changes were taken back; the read ends
};

class FieldEditor {
 public:
  // Starts on a field's text (already padded to its width), cursor at its
  // first position.
  void Start(std::string text);

  // Applies one key. `insert` is the overwrite/insert setting: it outlives
  // the field, and Ins switches it.
  FieldMove Apply(int key, bool* insert);

  const std::string& text() const { return text_; }
  int pos() const { return pos_; }
  // The text differs from what the field held when editing started.
  bool changed() const { return text_ != original_; }

 private:
  int width() const { return static_cast<int>(text_.size()); }
  FieldMove Type(char c, bool insert);
  // The keys that keep the field active: cursor moves, deleting, Ctrl+U.
  void EditInPlace(int k);
  // Removes [from, to) and fills up with blanks at the end, so the text
  // keeps the field's width.
  void Erase(int from, int to);
  int EndOfWord(int p) const;  // past the word at p and the blanks after it
  int StartOfPreviousWord(int p) const;

  std::string original_;  // the text when the field became active
  std::string text_;
  int pos_ = 0;
};

}  // namespace lumbrak

#endif  // LUMBRAK_CONSOLE_FIELD_EDITOR_H_
