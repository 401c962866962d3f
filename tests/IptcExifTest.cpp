// The IPTC and EXIF blocks: their bytes checked against the layout written
// out here field by field, and the keyword rules as a table of cases.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/HomePage.h"
#include "files/IptcExif.h"
#include "tests/support/HandMadeInstance.h"

namespace {

// Copies the block, so the checks that follow read the vector and do not depend on the store
// keeping its buffer.
std::vector<uint8_t> bytesOf(const uint8* block, int32 count) { return {block, block + count}; }

// Shifts the earlier bytes up by eight for each new one: 04 then 04 gives 0x0404. A uint32 holds
// four bytes, so size is at most 4, and the caller keeps at + size inside b.
uint32 bigEndian(const std::vector<uint8_t>& b, size_t at, int size) {
  uint32 v = 0;
  for (int i = 0; i < size; ++i) v = (v << 8) | b[at + size_t(i)];
  return v;
}

struct Dataset {
  int number;
  std::string data;
};

// Splits record-2 datasets (1C 02 number length data); fails on anything else.
std::vector<Dataset> datasetsOf(const std::vector<uint8_t>& b, size_t at, size_t end) {
  std::vector<Dataset> list;
  // Five bytes are the fixed part of a dataset. A pad zero ends the walk without adding an entry,
  // and so does any other byte than 1C, so callers compare the number of entries or their summed
  // sizes to notice an early end.
  while (at + 5 <= end && b[at] == 0x1C) {
    EXPECT_EQ(b[at + 1], 0x02);
    size_t length = bigEndian(b, at + 3, 2);
    list.push_back({b[at + 2], std::string(b.begin() + long(at + 5), b.begin() + long(at + 5 + length))});
    at += 5 + length;
  }
  return list;
}

TEST(IptcBlock, HoldsTheDatasetsInOrderBehindTheResourceHeader) {
  for (bool jpegForm : {false, true}) {
    SCOPED_TRACE(jpegForm ? "JPEG form" : "PSD form");
    TIPTCThing store;
    InitIPTC(&store);
    // With the last argument true the call returns the length and leaves the store without a
    // buffer; the real build below must arrive at the same number.
    int32 measured = build_IPTC_resource(&store, jpegForm, true);
    EXPECT_EQ(store.buffer, nullptr) << "measuring allocates nothing";
    int32 length = build_IPTC_resource(&store, jpegForm, false);
    ASSERT_GT(length, 0);
    EXPECT_EQ(length, measured);
    EXPECT_EQ(store.count, length);
    std::vector<uint8_t> b = bytesOf(store.buffer, length);
    size_t at = 0;
    if (jpegForm) {
      EXPECT_EQ(std::string(b.begin(), b.begin() + 14), std::string("Photoshop 3.0\0", 14));
      at = 14;
    }
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + long(at), b.begin() + long(at) + 8),
              (std::vector<uint8_t>{0x38, 0x42, 0x49, 0x4D, 0x04, 0x04, 0x00, 0x00}));
    // Eight fixed bytes and this four-byte size make a 12-byte header, so the datasets start at 12
    // in the PSD form and at 14 + 12 = 26 in the JPEG form.
    size_t size = bigEndian(b, at + 8, 4);
    EXPECT_EQ(at + 12 + size, size_t(length)) << "the size field counts the datasets and the pad";
    std::vector<Dataset> sets = datasetsOf(b, at + 12, size_t(length));
    ASSERT_EQ(sets.size(), 5u);
    EXPECT_EQ(sets[0].number, 0);
    // The explicit length is needed because the data begins with a NUL, which would otherwise end
    // the string at once.
    EXPECT_EQ(sets[0].data, std::string("\0\2", 2));
    EXPECT_EQ(sets[1].number, 115);
    EXPECT_EQ(sets[1].data, kHomePageURL);
    EXPECT_EQ(sets[2].number, 55);
    // Dataset 55 is the IPTC creation date, whose value depends on the day of the run, so its
    // length is compared and not its content.
    EXPECT_EQ(sets[2].data.size(), 8u);
    EXPECT_EQ(sets[3].number, 120);
    EXPECT_EQ(sets[3].data, "Made with Kesmara");
    // No keyword was added to this store: the build writes this one itself, and it is not part of
    // keywordCount.
    EXPECT_EQ(sets[4].number, 25);
    EXPECT_EQ(sets[4].data, "Kesmara");
    EXPECT_EQ(build_IPTC_resource(&store, jpegForm, false), 0) << "a second build changes nothing";
    EXPECT_EQ(store.count, length);
    dispose_IPTC_resource_memory(&store, 0);
    EXPECT_EQ(store.buffer, nullptr);
  }
}

TEST(IptcBlock, OddDatasetsArePaddedWithOneCountedZero) {
  // Without the home page URL the datasets take 7 + 5 + 13 + 22 + 12 = 59 bytes, plus 7 for "ab"
  // or 8 for "abc". The URL's length decides which total is odd, so trying both covers both
  // parities whatever the URL is.
  for (const char* keyword : {"ab", "abc"}) {  // one of the two makes the total odd
    TIPTCThing store;
    InitIPTC(&store);
    AddIPTCKeyword(&store, keyword);
    int32 length = build_IPTC_resource(&store, false, false);
    std::vector<uint8_t> b = bytesOf(store.buffer, length);
    size_t size = bigEndian(b, 8, 4);
    EXPECT_EQ(size % 2, 0u);
    size_t datasetBytes = 0;
    for (const Dataset& d : datasetsOf(b, 12, b.size())) datasetBytes += 5 + d.data.size();
    // An odd total of 67 must give a size of 68, a difference of 1; an even total must give no
    // difference.
    EXPECT_EQ(size - datasetBytes, datasetBytes % 2) << keyword;
    if (size != datasetBytes) {
      EXPECT_EQ(b.back(), 0);
    }
    dispose_IPTC_resource_memory(&store, 0);
  }
}

TEST(IptcKeywords, FollowTheStoringRules) {
  struct Case {
    std::vector<std::string> stored;
    std::string added;
    bool accepted;
    const char* why;
  } cases[] = {
      {{"hdr image"}, "HDR", false, "a prefix of a stored keyword, any case"},
      {{"HDR"}, "hdr image", true, "a stored keyword that is a prefix of the new one"},
      {{"lit map"}, "LIT MAP", false, "equal but for case"},
      {{}, std::string(49, 'k'), true, "49 characters"},
      {{}, std::string(50, 'k'), false, "50 characters"},
      {{}, "", false, "empty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    TIPTCThing store;
    InitIPTC(&store);
    // The stored keywords pass through the same rules, so each must be acceptable by itself or the
    // expected count would be wrong.
    for (const std::string& k : c.stored) AddIPTCKeyword(&store, k.c_str());
    AddIPTCKeyword(&store, c.added.c_str());
    EXPECT_EQ(store.keywordCount, int32(c.stored.size()) + (c.accepted ? 1 : 0));
  }
  TIPTCThing full;
  InitIPTC(&full);
  // The keywords k100 to k119 differ and have equal length, so none is a prefix of another and the
  // refusal can come from the limit alone.
  for (int i = 0; i < 20; ++i) AddIPTCKeyword(&full, ("k" + std::to_string(100 + i)).c_str());
  EXPECT_EQ(full.keywordCount, 19) << "a 20th keyword is refused";
  AddIPTCKeyword(nullptr, "x");
}

TEST(IptcKeywords, NineteenLongKeywordsStillFitTheirBlock) {
  TIPTCThing store;
  InitIPTC(&store);
  // A different first letter, a to s, keeps the prefix rule out of the way, and 1 + 48 = 49
  // characters is the longest keyword accepted.
  for (int i = 0; i < 19; ++i) AddIPTCKeyword(&store, (std::string(1, char('a' + i)) + std::string(48, 'x')).c_str());
  ASSERT_EQ(store.keywordCount, 19);
  int32 measured = build_IPTC_resource(&store, true, true);
  // The 19 keyword datasets alone take 19 * (5 + 49) = 1026 bytes. The block has to be sized from
  // the measured length, since the constant capacity is too small here.
  EXPECT_GT(measured, kMetadataBlockCapacity);
  EXPECT_EQ(build_IPTC_resource(&store, true, false), measured);
  // Five datasets are written without any stored keyword, and 19 more make 24.
  EXPECT_EQ(datasetsOf(bytesOf(store.buffer, store.count), 26, size_t(store.count)).size(), 24u);
  dispose_IPTC_resource_memory(&store, 0);
}

TEST(IptcKeywords, ExportKeywordsComeFromDepthAndSettings) {
  HandMadeInstance instance;
  instance.parameters.realClouds = 1;
  instance.parameters.layerMode = 3;
  TIPTCThing store;
  InitIPTC(&store);
  AddTaskSpecificKeywords(&store, 4, 0);
  AddSettingsSpecificKeywords(&store, &instance.globals);
  std::vector<std::string> keywords(store.keywords, store.keywords + store.keywordCount);
  EXPECT_EQ(keywords, (std::vector<std::string>{"HDR", "high dynamic range", "realclouds", "lit map"}));

  TIPTCThing plain;
  InitIPTC(&plain);
  instance.parameters.realClouds = 0;
  // These modes add no keyword, nor do the first arguments 0 and 2 below. They all share one
  // store, so the single count at the end covers every call.
  for (int32 mode : {1, 15, -2}) {
    instance.parameters.layerMode = mode;
    AddSettingsSpecificKeywords(&plain, &instance.globals);
  }
  AddTaskSpecificKeywords(&plain, 0, 5);
  AddTaskSpecificKeywords(&plain, 2, 5);
  EXPECT_EQ(plain.keywordCount, 0);
}

TEST(ExifBlock, IsABigEndianTiffWithTheSoftwareTag) {
  for (bool jpegForm : {false, true}) {
    TEXIFThing store;
    InitEXIF(&store);
    int32 measured = build_EXIF_resource(&store, jpegForm, true);
    EXPECT_EQ(store.buffer, nullptr);
    int32 length = build_EXIF_resource(&store, jpegForm, false);
    EXPECT_EQ(length, measured);
    std::vector<uint8_t> b = bytesOf(store.buffer, length);
    size_t o = 0;
    if (jpegForm) {
      EXPECT_EQ(std::string(b.begin(), b.begin() + 6), std::string("Exif\0\0", 6));
      o = 6;
    }
    EXPECT_EQ(bigEndian(b, o, 2), 0x4D4Du);
    EXPECT_EQ(bigEndian(b, o + 2, 2), 42u);
    EXPECT_EQ(bigEndian(b, o + 4, 4), 8u);
    EXPECT_EQ(bigEndian(b, o + 8, 2), 1u);
    EXPECT_EQ(bigEndian(b, o + 10, 2), 0x0131u);
    EXPECT_EQ(bigEndian(b, o + 12, 2), 2u);
    EXPECT_EQ(bigEndian(b, o + 14, 4), 8u) << "\"Kesmara\" and its NUL";
    // The eight bytes do not fit the entry's four-byte value field, so it holds an offset: 8 for
    // the header, 2 for the entry count, 12 for the entry and 4 for the next-directory link make
    // 26. Offsets count from the TIFF header, so the value is the same behind the six-byte JPEG
    // prefix.
    EXPECT_EQ(bigEndian(b, o + 18, 4), 26u);
    EXPECT_EQ(bigEndian(b, o + 22, 4), 0u);
    // Comparing up to the end also proves that nothing follows the string: 34 bytes in all, or 40
    // in the JPEG form.
    EXPECT_EQ(std::string(b.begin() + long(o) + 26, b.end()), std::string("Kesmara\0", 8));
    EXPECT_EQ(build_EXIF_resource(&store, jpegForm, false), 0);
    dispose_EXIF_resource_memory(&store, 1);
    EXPECT_NE(store.buffer, nullptr) << "keep 1 keeps the block";
    dispose_EXIF_resource_memory(&store, 0);
    EXPECT_EQ(store.buffer, nullptr);
  }
}

}  // namespace
