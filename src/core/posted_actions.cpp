/*
 * A first-in, first-out queue of named actions that Dispatch runs later. Post and Release call the
 * schedule callback only when work becomes runnable, so one scheduled Dispatch covers a whole
 * batch. A hold counter keeps everything queued until the last Release.
 */
#include "core/posted_actions.h"

#include <exception>

#include "core/configuration.h"
#include "core/prompts.h"

namespace kvf {

void TPostedActions::Post(int message, std::function<void()> action) {
  // Only a post into an empty queue schedules; later posts join the Dispatch already asked for.
  const bool wasIdle = queue_.empty();
  queue_.push_back({message, std::move(action)});
  if (wasIdle && schedule_) schedule_();
}

void TPostedActions::Release() {
  // A Release without a matching Hold leaves the count at zero.
  if (held_ > 0) --held_;
  if (held_ == 0 && !queue_.empty() && schedule_) schedule_();
}

void TPostedActions::Dispatch() {
  if (held_ > 0) return;
  std::deque<TEntry> now;
  now.swap(queue_);  // what the actions post goes into the empty queue and is scheduled anew
  for (TEntry& e : now) {
    try {
      if (e.action) e.action();
    } catch (const std::exception& ex) {
      ShowError(ex.what());
    }
  }
}

std::vector<int> TPostedActions::PendingMessages() const {
  std::vector<int> messages;
  for (const TEntry& e : queue_) messages.push_back(e.message);
  return messages;
}

std::string PostedMessageName(int message) {
  switch (message) {
    case UM_INITDOCUMENT: return "UM_INITDOCUMENT";
    case UM_OPENORDERLIST: return "UM_OPENORDERLIST";
    case UM_RECALC: return "UM_RECALC";
    case UM_CURRENCYRATES: return "UM_CURRENCYRATES";
    case UM_ADDREGORDERS: return "UM_ADDREGORDERS";
    case UM_OPENREGORDER: return "UM_OPENREGORDER";
    case UM_PRESENTATION: return "UM_PRESENTATION";
    // A message not listed comes back as its number in decimal text.
    default: return std::to_string(message);
  }
}

}  // namespace kvf
