#pragma once
// The list of alternatives shown when a catalog search leaves several rows
// ("Список артикулов"): the caller lists them with their texts and takes the
// row the user stands on when the list closes, whatever the answer. Without a
// person (kvf, tests) the row the list opens on is taken.
#include <map>
#include <string>
#include <vector>

namespace kvf {

struct TRowChoice {
  std::string caption;                         // "Список артикулов"
  std::string text;                            // the question above the list
  std::vector<std::string> titles;             // "Артикул", "Наименование", "Цена"
  std::vector<std::vector<std::string>> rows;  // each alternative's texts; the first is its key
  int current = 0;                             // the row the list opens on
  std::string memoryKey;                       // what a remembered answer is kept under (the element)
};

class TRowChooser {
 public:
  virtual ~TRowChooser() = default;
  // The index of the row taken.
  virtual int Choose(const TRowChoice& choice) = 0;
};

// Installs the process-wide chooser (not owned; null: take the current row).
void SetRowChooser(TRowChooser* chooser);

// While one lives (a visit of the fittings dialog), the row taken for a
// memory key is taken again for it without asking, as long as a row with the
// same key is offered: a later calculation of the visit keeps the choice.
class TAlternativeMemory {
 public:
  TAlternativeMemory();
  ~TAlternativeMemory();
  TAlternativeMemory(const TAlternativeMemory&) = delete;
  TAlternativeMemory& operator=(const TAlternativeMemory&) = delete;
  std::map<std::string, std::string> taken;  // memory key -> key of the row taken

 private:
  TAlternativeMemory* previous_;
};

// The row taken: remembered, chosen by the user, or `current` without a chooser.
int ChooseRow(const TRowChoice& choice);

}  // namespace kvf
