#pragma once
// The complect calculation of one sash's complement: complects expanded into
// element rows under their installation conditions, articles picked, composite
// elements expanded, strike plates and accessories added, lines sorted.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/error.h"
#include "engine/construction.h"

namespace kvf {

class TkvfFurnComp;

// Everything one calculation derives once and every step reads.
struct TCalcContext {
  TkvfFurnComp* comp = nullptr;
  TkvfFlugel* sash = nullptr;
  TkvfConstruction* position = nullptr;
  TkvfOrder* order = nullptr;
  TkvfFlugel* neighbour = nullptr;
  TkvfSashParams params;
  int direction = 0;
  int astragalType = 0;
  int ffb = 0, ffh = 0;  // whole centimetres
  std::string outerColor, innerColor, compColor;
  float profWidth = 100;
  float weight = 0;
};

// False for an absent complement. Errors are EKvfError with the catalog's message.
bool CalcComplement(TkvfFurnComp* comp);
void ExpandComplect(TCalcContext& ctx, const std::string& complect, int slot, bool userDefineHeight);
int CountScaleSteps(const std::string& scheme, double value);

// The inputs of one article pick.
struct TPickRequest {
  std::string element;
  std::string caption;
  std::string profSys;
  bool required = false;
  std::string alert;
  int direction = 0;
  int astragalType = 0;
  bool defineHandleHeight = false;
  float profWidth = 0;
  std::string color;
  float weight = 0;
  TkvfSashParams params;
  double A = 0, R2 = 0, R1 = 0, L2 = 0, L1 = 0;
  int ffh = 0, ffb = 0;
  int kind = 0;
  const TkvfFlugel* sash = nullptr;  // whose calculation asks (for an observer)
  TPricingContext pricing;           // the prices of a list of alternatives
};

struct TPickResult {
  bool found = false;
  std::string article;
  int handleHeight = 0;
};

// One comparison of a pick condition with an article row: `field` <= value
// <= `maxField` for a range, `field` = value (or `orValue`) without one; a
// non-empty `text` compares the field as text.
struct TPickCheck {
  const char* field;
  const char* maxField;
  double value;
  std::string text;
  std::optional<double> orValue;
};

// A condition of the pick: its filter clause and the word that joins it to
// the clauses before, its checks, and how it reads to a technologist (the
// value x `scale` in `unit`: the falz sizes are compared in centimetres).
struct TPickCondition {
  std::string clause;
  const char* joiner;
  std::vector<TPickCheck> checks;
  const char* words;
  const char* unit;
  int scale = 1;
};

// No article of a required element passes: the catalog's message and query
// (what), and beside it the reason in plain words (Reason): which conditions
// the element's nearest articles miss, with the values its articles have.
class EArticleNotFound : public EKvfError {
 public:
  EArticleNotFound(const std::string& message, std::string reason) : EKvfError(message), reason_(std::move(reason)) {}
  const std::string& Reason() const { return reason_; }

 private:
  std::string reason_;
};

// The message a window shows for a failed calculation: for EArticleNotFound
// its plain words first, then the catalog's message; else the message.
std::string ExplainedMessage(const std::exception& e);

// The plain words of EArticleNotFound for the element's rows in FrnArt.
std::string ArticleNotFoundReason(const std::string& element, const std::vector<TPickCondition>& conditions,
                                  const std::string& color);

TPickResult PickArticle(const TPickRequest& request);

// Each article row of an element with the conditions of a pick it misses, in
// words ("дорнмасс 15 мм: у артикула 35 мм"); no misses: the row passes.
struct TRowMisses {
  std::string article;
  std::vector<std::string> misses;
};
std::vector<TRowMisses> ElementRowMisses(const std::string& element, const std::vector<TPickCondition>& conditions,
                                         const std::string& color);

// Told of every article pick while a scope lives (kvf explain): the request,
// its conditions, the colour it asked for ("" none) and what was picked
// (found false: nothing passed; the pick may then raise).
using TPickObserver = std::function<void(const TPickRequest&, const std::vector<TPickCondition>&, const std::string&,
                                         const TPickResult&)>;
class TPickObserverScope {
 public:
  explicit TPickObserverScope(TPickObserver observer);
  ~TPickObserverScope();
  TPickObserverScope(const TPickObserverScope&) = delete;
  TPickObserverScope& operator=(const TPickObserverScope&) = delete;

 private:
  TPickObserver previous_;
};
void ExpandComposite(TCalcContext& ctx, const std::string& element, const std::string& parentComplect, int count,
                     int slot, int sideNo);

void StrikePlatePass(TCalcContext& ctx);
void ColorAccessoryPass(TCalcContext& ctx);
void AccessoryPass(TCalcContext& ctx);

// "%.Nf" as the catalog filters write numbers: halves away from zero, "." as the point.
std::string FormatFixed(double value, int decimals);

}  // namespace kvf
