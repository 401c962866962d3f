// Makes the Nth call of some host operation fail, for tests.
//
// failAt(n): the nth call from now fails (1 = the next); failAt(0) never.
// failAlways(): every call from now fails. Counts every call it is asked
// about, so a test can first learn how many calls a run makes.
#pragma once

class FailureInjector {
 public:
  void failAt(int nth) {
    countdown_ = nth;
    always_ = false;
  }
  void failAlways() { always_ = true; }
  // Counts one call; true when this call must fail.
  bool shouldFail() {
    ++calls_;
    if (always_) return true;
    return countdown_ > 0 && --countdown_ == 0;
  }
  int calls() const { return calls_; }

 private:
  int countdown_ = 0;
  bool always_ = false;
  int calls_ = 0;
};
