/*
 * Keeps a countdown that trips once, on reaching zero, and a running call total.
 */
#include "platform/files/WriteFaults.h"

namespace {

int countdown = 0;
long calls = 0;

}  // namespace

void FileWritesFailAt(int nth) { countdown = nth > 0 ? nth : 0; }

long FileWriteCalls() { return calls; }

bool FileWriteMustFail() {
  ++calls;
  return countdown > 0 && --countdown == 0;
}
