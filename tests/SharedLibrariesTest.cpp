// Libraries opened on first use: the entries found are the library's own,
// and a missing library or entry gives null rather than failing later.
#include <gtest/gtest.h>

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <gd.h>
#include <tiffio.h>

#include "clouds/GifLibrary.h"
#include "host/TiffLibrary.h"
#include "platform/services/SharedLibraries.h"
#include "platform/toolbox/CairoLibrary.h"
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

// This program links cairo, fontconfig and libtiff itself (it checks
// drawings and TIFF files with them): the entries found are theirs.
TEST(SharedLibraries, TheDrawingLibraryHasEveryEntry) {
  const CairoLibrary* cairo = CairoEntries();
  ASSERT_NE(cairo, nullptr);
  EXPECT_EQ(CairoEntries(), cairo) << "looked up once";
  EXPECT_EQ(&Cairo(), cairo);
  EXPECT_TRUE(DrawingLibraryOpened());
  EXPECT_EQ(CairoEntriesIfOpened(), cairo);
  EXPECT_EQ(cairo->create, &cairo_create);
  EXPECT_EQ(cairo->image_surface_create, &cairo_image_surface_create);
  EXPECT_EQ(cairo->surface_write_to_png, &cairo_surface_write_to_png);
  EXPECT_EQ(cairo->fontconfigFini, &FcFini);
}

TEST(SharedLibraries, TheTiffLibraryHasEveryEntry) {
  const TiffLibrary* tiff = TiffEntries();
  ASSERT_NE(tiff, nullptr);
  EXPECT_EQ(TiffEntries(), tiff) << "looked up once";
  EXPECT_EQ(tiff->ClientOpen, &TIFFClientOpen);
  EXPECT_EQ(tiff->GetField, &TIFFGetField);
  EXPECT_EQ(tiff->WriteScanline, &TIFFWriteScanline);
  EXPECT_EQ(TiffLibraryMissing(), "cannot open the TIFF library libtiff.so.6");
}

}  // namespace
