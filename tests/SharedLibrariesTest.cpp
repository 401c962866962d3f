// Libraries opened on first use: the entries found are the library's own,
// and a missing library or entry gives null rather than failing later.
#include <gtest/gtest.h>

#include <gd.h>

#include "clouds/GifLibrary.h"
#include "platform/services/SharedLibraries.h"
#include "platform/toolbox/SdlLibrary.h"
#include "platform/urlaccess/CurlLibrary.h"

namespace {

TEST(SharedLibraries, EntriesAreTheLibrarysOwnAndMissingOnesAreNull) {
  // This program links libgd itself: the opened library is the same one.
  EXPECT_EQ(SharedLibrarySymbol("libgd.so.3", "gdImageCreate"), reinterpret_cast<void*>(&gdImageCreate));
  EXPECT_EQ(SharedLibrarySymbol("libgd.so.3", "noSuchEntryAnywhere"), nullptr);
  EXPECT_EQ(SharedLibrarySymbol("libkesmara-no-such-library.so.9", "gdImageCreate"), nullptr);
  EXPECT_EQ(SharedLibrarySymbol("libkesmara-no-such-library.so.9", "gdImageCreate"), nullptr) << "asked again";
}

TEST(SharedLibraries, TheGifDecoderHasEveryEntry) {
  const GifLibrary* gd = GifDecoder();
  ASSERT_NE(gd, nullptr);
  EXPECT_EQ(gd->createFromGifPtr, &gdImageCreateFromGifPtr);
  EXPECT_EQ(gd->getPixel, &gdImageGetPixel);
  EXPECT_EQ(gd->setPixel, &gdImageSetPixel);
  EXPECT_EQ(gd->boundsSafe, &gdImageBoundsSafe);
  EXPECT_EQ(gd->destroy, &gdImageDestroy);
  EXPECT_EQ(gd->setErrorMethod, &gdSetErrorMethod);
  EXPECT_EQ(GifDecoder(), gd) << "looked up once";
}

TEST(SharedLibraries, TheDownloadLibraryStartsOnceWithEveryEntry) {
  const CurlLibrary* curl = Curl();
  ASSERT_NE(curl, nullptr);
  EXPECT_EQ(Curl(), curl);
  CURLU* parsed = curl->url();
  ASSERT_NE(parsed, nullptr);
  char* host = nullptr;
  ASSERT_EQ(curl->urlSet(parsed, CURLUPART_URL, "http://example.org:8080/a", 0), CURLUE_OK);
  ASSERT_EQ(curl->urlGet(parsed, CURLUPART_HOST, &host, 0), CURLUE_OK);
  EXPECT_STREQ(host, "example.org");
  curl->free(host);
  curl->urlCleanup(parsed);
}

TEST(SharedLibraries, TheScreenLibraryHasEveryEntry) {
  const SdlLibrary* sdl = SdlEntries();
  ASSERT_NE(sdl, nullptr);
  EXPECT_EQ(SdlEntries(), sdl);
  EXPECT_NE(sdl->GetError(), nullptr);  // a call through an entry, without a display
}

}  // namespace
