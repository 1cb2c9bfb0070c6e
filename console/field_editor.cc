#include "console/field_editor.h"

#include <algorithm>
#include <utility>

#include "console/screen_keys.h"

namespace lumbrak {

void FieldEditor::Start(std::string text) {
  original_ = std::move(text);
  text_ = original_;
  pos_ = 0;
}

FieldMove FieldEditor::Apply(int k, bool* insert) {
  if (key::IsPrintable(k)) return Type(static_cast<char>(k), *insert);
  switch (k) {
    case key::kEnter:
      return FieldMove::kForward;
    case key::kDown:
    case key::kTab:
      return FieldMove::kNext;
    case key::kUp:
    case key::kShiftTab:
      return FieldMove::kPrevious;
    case key::kCtrlHome:
      return FieldMove::kFirst;
    case key::kPgUp:
    case key::kPgDn:
    case key::kCtrlW:
    case key::kEndOfInput:
      return FieldMove::kEnd;
    case key::kEsc:
      text_ = original_;
      return FieldMove::kTakenBack;
    case key::kIns:
      *insert = !*insert;
      return FieldMove::kStay;
    default:
      EditInPlace(k);
      return FieldMove::kStay;
  }
}

void FieldEditor::EditInPlace(int k) {
  switch (k) {
    case key::kLeft:
      --pos_;
      break;
    case key::kRight:
      ++pos_;
      break;
    case key::kHome:
      pos_ = 0;
      break;
    case key::kEnd: {
      size_t last_char = text_.find_last_not_of(' ');
      pos_ =
          last_char == std::string::npos ? 0 : static_cast<int>(last_char) + 1;
      break;
    }
    case key::kCtrlLeft:
      pos_ = StartOfPreviousWord(pos_);
      break;
    case key::kCtrlRight: {
      // On the last word the cursor stays where it is.
      int p = EndOfWord(pos_);
      if (p < width()) pos_ = p;
      break;
    }
    case key::kBackspace:
      if (pos_ > 0) {
        Erase(pos_ - 1, pos_);
        --pos_;
      }
      break;
    case key::kDel:
      Erase(pos_, pos_ + 1);
      break;
    case key::kCtrlT:
      Erase(pos_, EndOfWord(pos_));
      break;
    case key::kCtrlY:
      Erase(pos_, width());
      break;
    case key::kCtrlBackspace: {
      int from = StartOfPreviousWord(pos_);
      Erase(from, pos_);
      pos_ = from;
      break;
    }
    case key::kCtrlU:
      text_ = original_;
      break;
    default:  // F1 and every other key: swallowed
      break;
  }
  // The cursor stays on one of the field's positions.
  pos_ = std::clamp(pos_, 0, std::max(width() - 1, 0));
}

FieldMove FieldEditor::Type(char c, bool insert) {
  if (width() == 0) return FieldMove::kNone;
  if (insert) {
    text_.insert(text_.begin() + pos_, c);
    text_.pop_back();
  } else {
    text_[pos_] = c;
  }
  // Passing the last position leaves the field as Enter would.
  if (++pos_ < width()) return FieldMove::kStay;
  pos_ = width() - 1;
  return FieldMove::kFilled;
}

void FieldEditor::Erase(int from, int to) {
  from = std::clamp(from, 0, width());
  to = std::clamp(to, from, width());
  text_.erase(from, to - from);
  text_.append(to - from, ' ');
}

int FieldEditor::EndOfWord(int p) const {
  while (p < width() && text_[p] != ' ') ++p;
  while (p < width() && text_[p] == ' ') ++p;
  return p;
}

int FieldEditor::StartOfPreviousWord(int p) const {
  while (p > 0 && text_[p - 1] == ' ') --p;
  while (p > 0 && text_[p - 1] != ' ') --p;
  return p;
}

}  // namespace lumbrak
