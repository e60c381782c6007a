// Lets code that calls out of an object (a broadcast, an attachment run, a
// click, an idle pass) learn afterwards whether the call deleted the object,
// so that it touches nothing of it after that.
//
//   StDeletionWatch watch(this);
//   listener->ListenToMessage(...);
//   if (watch.Gone()) return;
#pragma once

class StDeletionWatch;

class LDeletionWatched {
 public:
  LDeletionWatched() = default;
  LDeletionWatched(const LDeletionWatched&) {}
  LDeletionWatched& operator=(const LDeletionWatched&) { return *this; }
  ~LDeletionWatched();

 private:
  friend class StDeletionWatch;
  StDeletionWatch* fWatches = nullptr;
};

class StDeletionWatch {
 public:
// g++ 12 takes the link to a watch on the stack for a dangling pointer: it
// does not see that the destructor unlinks it.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif
  explicit StDeletionWatch(LDeletionWatched* object) : fObject(object) {
    if (fObject) {
      fNext = fObject->fWatches;
      fObject->fWatches = this;
    }
  }
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic pop
#endif
  ~StDeletionWatch() {
    if (fGone || !fObject) return;
    for (StDeletionWatch** w = &fObject->fWatches; *w; w = &(*w)->fNext)
      if (*w == this) {
        *w = fNext;
        break;
      }
  }
  StDeletionWatch(const StDeletionWatch&) = delete;
  StDeletionWatch& operator=(const StDeletionWatch&) = delete;

  bool Gone() const { return fGone; }

 private:
  friend class LDeletionWatched;
  LDeletionWatched* fObject;
  StDeletionWatch* fNext = nullptr;
  bool fGone = false;
};

inline LDeletionWatched::~LDeletionWatched() {
  for (StDeletionWatch* w = fWatches; w; w = w->fNext) w->fGone = true;
}
