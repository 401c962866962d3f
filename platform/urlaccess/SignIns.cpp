/*
 * Keeps sign-ins in a fixed array of slots searched by origin. Age 0 marks a slot empty, so wiping
 * one also frees it, and a growing counter orders the rest.
 */
#include "platform/urlaccess/SignIns.h"

#include <cstring>

#include "platform/memory/Wipe.h"
#include "platform/urlaccess/URLAccess.h"

namespace {

struct Slot {
  char origin[512];
  unsigned long age;  // 0: empty; larger: remembered later
  SignIn signIn;
};

// The slots, zeroed again when the process ends.
struct Store {
  Slot slots[kSignInSlots] = {};
  unsigned long clock = 0;
  ~Store() { WipeBytes(slots, sizeof slots); }
};

Store& store() {
  static Store held;
  return held;
}

Slot* slotOf(const std::string& origin) {
  for (Slot& slot : store().slots)
    if (slot.age != 0 && origin == slot.origin) return &slot;
  return nullptr;
}

// An empty slot, else the one remembered first.
Slot* oldestSlot() {
  Slot* slots = store().slots;
  int oldest = 0;
  // Empty slots win with age 0: ages 5, 0, 3 pick the second, ages 5, 4, 3 the third.
  for (int i = 1; i < kSignInSlots; ++i)
    if (slots[i].age < slots[oldest].age) oldest = i;
  return &slots[oldest];
}

}  // namespace

void WipeSignIn(SignIn* signIn) { WipeBytes(signIn, sizeof *signIn); }

bool RecallSignIn(const std::string& origin, SignIn* out) {
  WipeSignIn(out);
  const Slot* slot = slotOf(origin);
  if (!slot) return false;
  *out = slot->signIn;
  return true;
}

void RememberSignIn(const std::string& origin, const SignIn& signIn) {
  // The origin must fit with its NUL, so one over 511 bytes is not held.
  if (origin.empty() || origin.size() >= sizeof Slot::origin) return;
  Slot* slot = slotOf(origin);
  if (!slot) slot = oldestSlot();
  // Wiping first leaves no tail of a longer old origin behind the new one.
  WipeBytes(slot, sizeof *slot);
  std::memcpy(slot->origin, origin.c_str(), origin.size() + 1);
  slot->signIn = signIn;
  slot->signIn.name[kSignInTextBytes - 1] = slot->signIn.password[kSignInTextBytes - 1] = 0;
  // Incremented before use, so a filled slot never gets 0.
  slot->age = ++store().clock;
}

void ForgetSignIn(const std::string& origin) {
  if (Slot* slot = slotOf(origin)) WipeBytes(slot, sizeof *slot);
}

void URLAccessForgetSignIns() { WipeBytes(store().slots, sizeof store().slots); }
