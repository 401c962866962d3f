// Big-endian values, small floats, strings and padding on a data fork, and
// the buffered ByteTatter. What we write is checked byte for byte by xxd,
// not by our own readers; the readers are then checked on those bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "files/ByteTatter.h"
#include "files/FileRefs.h"
#include "files/ForkValues.h"
#include "platform/files/FileManager.h"
#include "platform/files/Forks.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/ScratchFolder.h"

namespace {

// Gives each test its own scratch folder and short ways to open a fork. Tests close the forks they
// open themselves.
class ForkValues : public ::testing::Test {
 protected:
  // Opens the named file of the scratch folder (made empty when missing).
  int16 open(const std::string& name, int16 writable) {
    if (!folder_.exists(name)) folder_.write(name, "");
    FSRef ref = folder_.refOf(name);
    int16 refNum = 0;
    // A file opened for writing is opened as data, one for reading as whatever kind it is.
    EXPECT_EQ(OpenAFileRef(&ref, &refNum, writable, writable ? kFileKindData : kFileKindAny), noErr);
    return refNum;
  }
  int16 openWith(const std::string& name, const std::string& bytes) {
    folder_.write(name, bytes);
    return open(name, 0);
  }
  // The position starts at -1, which no test expects, so a call that fails without setting it
  // cannot pass for a real mark.
  int64_t mark(int16 refNum) {
    int64_t position = -1;
    EXPECT_EQ(FSGetForkPosition(refNum, &position), noErr);
    return position;
  }
  ScratchFolder folder_;
};

TEST_F(ForkValues, WritesTheGoldenBytes) {
  int16 refNum = open("golden", 1);
  EXPECT_EQ(wrShort(0x1234, refNum), noErr);
  EXPECT_EQ(wrSInt32(40, refNum), noErr);
  // A small float is stored as a 32-bit integer of 100000 times its value, the fraction cut off:
  // -0.68 gives -68000, which is fffef660 in the expected bytes, and 0.5 gives 50000, or c350.
  EXPECT_EQ(wrSmallFloat(-0.68f, refNum), noErr);      // -68000
  EXPECT_EQ(wrSmallFloat(0.0000099f, refNum), noErr);  // 0.99 truncated to 0
  EXPECT_EQ(wrSmallFloat(0.5f, refNum), noErr);        // 50000
  EXPECT_EQ(wrSmallFloat(1e30f, refNum), noErr);       // held to the 32-bit range
  EXPECT_EQ(wrByte(0x1FF, refNum), noErr);             // the low 8 bits
  EXPECT_EQ(wrPadBytes(3, refNum), noErr);
  // Counts of 0 and below succeed and write nothing, so only the three zero bytes of the call
  // before appear in the file.
  EXPECT_EQ(wrPadBytes(0, refNum), noErr);
  EXPECT_EQ(wrPadBytes(-2, refNum), noErr);
  EXPECT_EQ(wrCString("abc", refNum), noErr);
  EXPECT_EQ(wrCStringWithoutNull("de", refNum), noErr);
  // A null string is answered with 99 and leaves no byte behind: 6465 is followed directly by the
  // tatter's output.
  EXPECT_EQ(wrCString(nullptr, refNum), 99);
  ByteTatter tatter;
  TatStart(&tatter, refNum);
  // Unlike wrShort, the tatter stores a value as it is given, so the caller swaps it to big-endian
  // first. Its bytes follow those written directly to the same fork, and a short run like this one
  // needs the finish to get there.
  TatWrShort(make_SInt16_bigendian(0x1234), &tatter);
  TatWrSint32(make_native_SInt32_bigendian(40), &tatter);
  EXPECT_EQ(TatWrFinish(&tatter), noErr);
  EXPECT_EQ(QemCloseFile(refNum), noErr);
  EXPECT_EQ(HexOfFileByXxd(folder_.pathOf("golden")),
            "1234" "00000028" "fffef660" "00000000" "0000c350" "7fffffff" "ff" "000000" "61626300" "6465"
            "1234" "00000028");
}

TEST_F(ForkValues, ReadersTakeOnlyWholeValues) {
  // The length 11 is spelled out because the bytes contain zeros, at which a plain C string would
  // end. They hold -68000, 50000, 0x2a and two bytes too few for another integer.
  int16 refNum = openWith("values", std::string("\xff\xfe\xf6\x60\x00\x00\xc3\x50\x2a\x12\x34", 11));
  // The destinations start at 7, a value that is not in the file, so a reader that reports success
  // without storing anything is caught.
  int32 integer = 7;
  float small = 7;
  uint8 byte = 7;
  EXPECT_EQ(NewRdSInt32(&integer, refNum), noErr);
  EXPECT_EQ(integer, -68000);
  EXPECT_EQ(rdSmallFloat(&small, refNum), noErr);
  EXPECT_EQ(small, 0.5f);
  EXPECT_EQ(RdByte(&byte, refNum), noErr);
  EXPECT_EQ(byte, 0x2a);
  // Two bytes left: a 4-byte read fails and leaves its destination alone.
  EXPECT_EQ(NewRdSInt32(&integer, refNum), eofErr);
  EXPECT_EQ(integer, -68000);
  EXPECT_EQ(rdSmallFloat(&small, refNum), eofErr);
  EXPECT_EQ(small, 0.5f);
  // Two bytes were left before the failed reads, yet a single byte can no longer be had: a read
  // that comes up short still moves the mark to the end.
  EXPECT_EQ(RdByte(&byte, refNum), eofErr);
  EXPECT_EQ(byte, 0x2a);
  QemCloseFile(refNum);
}

TEST_F(ForkValues, StringsReadWithTheirLengthStayInsideTheDestination) {
  // Three strings in 15 bytes: hello with its NUL takes 6, abcd with an X as terminator 5, and
  // wxyz is left with 4.
  int16 refNum = openWith("strings", std::string("hello\0abcdXwxyz", 15));
  char text[6] = "?????";
  // The length does not count the terminator, which is read as well: 5 + 1 = 6 fills the
  // destination exactly.
  EXPECT_EQ(rdCStringGivenLength(text, sizeof text, 5, refNum), noErr);
  EXPECT_STREQ(text, "hello");
  // A file whose terminator is not a NUL still gives a terminated string.
  EXPECT_EQ(rdCStringGivenLength(text, sizeof text, 4, refNum), noErr);
  EXPECT_STREQ(text, "abcd");
  // Lengths that do not fit are refused before anything is read.
  int64_t before = mark(refNum);
  // Length 6 would need 7 bytes with its terminator. The refusal still empties the destination, so
  // no earlier string is mistaken for the new one.
  EXPECT_EQ(rdCStringGivenLength(text, sizeof text, 6, refNum), paramErr);
  EXPECT_STREQ(text, "");
  EXPECT_EQ(rdCStringGivenLength(text, sizeof text, -1, refNum), paramErr);
  EXPECT_EQ(mark(refNum), before);
  // Past the end: an error and an empty, terminated destination.
  EXPECT_EQ(rdCStringGivenLength(text, sizeof text, 5, refNum), eofErr);
  EXPECT_STREQ(text, "");
  EXPECT_EQ(rdCStringGivenLength(nullptr, 6, 1, refNum), 99);
  QemCloseFile(refNum);
}

TEST_F(ForkValues, NegativeCountsAreRefused) {
  int16 refNum = openWith("skips", std::string(1000, 'x'));
  char buffer[8];
  EXPECT_EQ(ReadBytes(refNum, buffer, -1), paramErr);
  EXPECT_EQ(IgnoreBytes(-5, refNum), paramErr);
  EXPECT_EQ(mark(refNum), 0);
  EXPECT_EQ(IgnoreBytes(0, refNum), noErr);
  EXPECT_EQ(IgnoreBytes(300, refNum), noErr);
  EXPECT_EQ(mark(refNum), 300);
  // From 300 there are 700 bytes left, so skipping 701 fails, but the mark still ends up at 1000.
  EXPECT_EQ(IgnoreBytes(701, refNum), eofErr);
  EXPECT_EQ(mark(refNum), 1000);
  EXPECT_EQ(ReadBytes(refNum, nullptr, 1), 99);
  QemCloseFile(refNum);
}

TEST_F(ForkValues, TatterWritesFourHundredBytesAsOneWrite) {
  int16 refNum = open("tatter", 1);
  ByteTatter tatter;
  TatStart(&tatter, refNum);
  // The last of the 400 bytes fills the buffer, and that alone sends it to the file.
  for (int i = 0; i < 400; ++i) TatWr1Byte(uint8(i), &tatter);
  EXPECT_EQ(ForkWriteCount(refNum), 1u) << "400 bytes reach the file before the finish, as one write";
  EXPECT_EQ(TatWrFinish(&tatter), noErr);
  EXPECT_EQ(ForkWriteCount(refNum), 1u) << "nothing was pending";
  // The tatter can go on after a finish. This byte waits in the buffer until the second finish
  // writes it, which makes 401 bytes in two writes.
  TatWr1Byte(7, &tatter);
  EXPECT_EQ(TatWrFinish(&tatter), noErr);
  EXPECT_EQ(ForkWriteCount(refNum), 2u);
  QemCloseFile(refNum);
  EXPECT_EQ(folder_.read("tatter").size(), 401u);
}

TEST_F(ForkValues, TatterTakesRunsOfBytesInTheSameWrites) {
  int16 refNum = open("runs", 1);
  ByteTatter tatter;
  TatStart(&tatter, refNum);
  std::string expected;
  // Runs that straddle the 400-byte buffer, fill it exactly, and span it several times.
  for (int32 length : {0, -3, 150, 250, 399, 1, 1234}) {
    // A negative length has an empty run as its expected content but is still passed on as it is,
    // so -3 must add nothing. The letter depends on the length so far, which helps to show runs
    // that are swapped or lost.
    std::string run(size_t(std::max(length, 0)), char('a' + expected.size() % 26));
    TatWrBytes(reinterpret_cast<const uint8*>(run.data()), length, &tatter);
    expected += run;
  }
  // The runs add up to 2034 bytes: 150 + 250 and 399 + 1 fill a buffer each, and 1234 fills three
  // and leaves 34. That makes 2034 / 400 = 5 writes before the finish.
  EXPECT_EQ(ForkWriteCount(refNum), uint32(expected.size() / 400)) << "only whole buffers before the finish";
  EXPECT_EQ(TatWrFinish(&tatter), noErr);
  QemCloseFile(refNum);
  EXPECT_EQ(folder_.read("runs"), expected);
}

TEST_F(ForkValues, TatterReportsAFullDisk) {
  int16 refNum = open("full", 1);
  ByteTatter tatter;
  TatStart(&tatter, refNum);
  {
    FileSizeLimit limit(1000);
    for (int i = 0; i < 2000; ++i) TatWr1Byte(uint8(i), &tatter);
    EXPECT_EQ(TatWrFinish(&tatter), dskFulErr);
  }
  // Two writes of 400 fit below the limit of 1000 and the third does not. The failed write is
  // counted too, and the remaining 800 bytes must not cause another.
  EXPECT_EQ(ForkWriteCount(refNum), 3u) << "no write after the first failure";
  EXPECT_EQ(TatWrFinish(&tatter), dskFulErr) << "the failure sticks";
  QemCloseFile(refNum);
  // At most, because the third write may have left a part of its bytes before it failed.
  EXPECT_LE(folder_.read("full").size(), 1000u);
}

TEST_F(ForkValues, TatterHandsOutOnlyBytesThatArrived) {
  // The first 400 bytes fill a whole buffer with 0xAA, and the ten after it are different. A
  // reader that ran on past those ten into old buffer contents would hand out 0xAA.
  std::string bytes(400, '\xAA');
  for (int i = 1; i <= 10; ++i) bytes += char(i);
  int16 refNum = openWith("short", bytes);
  ByteTatter tatter;
  TatStart(&tatter, refNum);
  std::string read;
  for (size_t i = 0; i < bytes.size(); ++i) read += char(TatRdByte(&tatter));
  EXPECT_EQ(read, bytes);
  // Taking the very last byte is no error. Only a read beyond it sets atEnd and turns the finish
  // into eofErr.
  EXPECT_FALSE(tatter.atEnd);
  EXPECT_EQ(TatRdFinish(&tatter), noErr);
  EXPECT_EQ(TatRdByte(&tatter), 0) << "past the end: no stale bytes from the previous buffer";
  EXPECT_EQ(TatRdByte(&tatter), 0);
  EXPECT_TRUE(tatter.atEnd);
  EXPECT_EQ(TatRdFinish(&tatter), eofErr);
  QemCloseFile(refNum);
}

}  // namespace
