// Writes the fuzz targets' starting inputs with our own writers, so that
// every target begins from sound files of its format: settings files with
// and without a preview (and the same words marked as older versions), a
// preview JPEG, a sidecar holding Finder information and a custom icon,
// small resource files, descriptor text, PNG and TIFF documents of each
// kind, a dialog script, and the factory settings record in each layer
// mode. Usage: make_fuzz_seeds FOLDER; each target's inputs go into
// FOLDER/<target>/.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>


#include "clouds/CloudCache.h"
#include "clouds/CloudPicture.h"
#include "clouds/CloudServers.h"
#include "clouds/CloudSources.h"
#include "core/FactorySettings.h"
#include "files/FileRefs.h"
#include "files/FinderInfo.h"
#include "files/JpegCodec.h"
#include "files/PresetPreview.h"
#include "files/PreviewBlock.h"
#include "files/SettingsFile.h"
#include "files/StateFiles.h"
#include "host/DescriptorText.h"
#include "host/ImageFiles.h"
#include "platform/files/Forks.h"
#include "platform/memory/MacMemory.h"
#include "platform/resources/Resources.h"
#include "pyramids/PyramidAllocation.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/support/GifBytes.h"
#include "tests/support/JpegTestSupport.h"

namespace fs = std::filesystem;

namespace {

std::string seedsRoot;

void keep(const std::string& target, const std::string& name, const std::string& bytes) {
  fs::create_directories(seedsRoot + "/" + target);
  std::ofstream out(seedsRoot + "/" + target + "/" + name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  FuzzCheck(bool(out.flush()), "cannot write a seed");
}

std::string withVersion(std::string file, int32 version) {
  for (int i = 0; i < 4; ++i) file[size_t(i)] = char(uint32(version) >> (24 - 8 * i));
  return file;
}

void settingsSeeds(FuzzFiles& files, PreviewInstance& instance) {
  Globals* g = instance.g();
  GrabDefaultSettings(g);
  WriteRGB(&g->previewPyramid, TestPicture(128, 128));
  const uint8 nothing = 0;
  files.write("preset.q1q", &nothing, 0);
  FSRef ref = files.refOf("preset.q1q");
  FuzzCheck(WriteSettingsFile(g, &ref) == noErr, "cannot write a settings file");
  std::string withPreview = files.read("preset.q1q");
  keep("settings_file", "with-preview.q1q", withPreview);
  // The words alone, marked as files of older versions: the reader takes
  // what each version holds and reads the rest as the preview block.
  std::string words = withPreview.substr(0, 4 * kSettingsFileWordCount);
  for (int32 version : {1, 12, 25, 30, 39}) keep("settings_file", "version-" + std::to_string(version), withVersion(words + std::string(4, '\0'), version));
  keep("settings_file", "legacy-preview-v30", withVersion(words, 30) + std::string("\0\0\0\1\0\0\0\2\0\0\0\2", 12) + std::string(12, '\x7f'));

  // The preview's JPEG alone, as the decoder glue sees it.
  files.write("picture.jpg", &nothing, 0);
  FSRef jpegRef = files.refOf("picture.jpg");
  int16 refNum = 0;
  FuzzCheck(OpenAFileRef(&jpegRef, &refNum, 1, kFileKindData) == noErr, "cannot open the JPEG seed");
  FuzzCheck(WritePyrToJFIF(&g->previewPyramid, refNum, false, kPreviewQuality, 0, nullptr, nullptr, nullptr) == noErr,
            "cannot write the JPEG seed");
  QemCloseFile(refNum);
  keep("jpeg_decode", "preview.jpg", files.read("picture.jpg"));

  // A sidecar with Finder information and a custom icon in its resource fork.
  FuzzCheck(MacApplyTypeCreator_ref(&ref, FourCC("Q1Qf"), FourCC("pref")) == noErr, "cannot label the preset");
  keep("sidecar", "finder-info-only", files.read("._preset.q1q"));
  FuzzCheck(ApplyOSXIconToPresetFile(&ref, g) == noErr, "cannot give the preset its icon");
  keep("sidecar", "with-icon", files.read("._preset.q1q"));
}

void resourceSeeds(FuzzFiles& files) {
  std::string path = files.pathOf("small.rsrc");
  FuzzCheck(CreateResourceFile(path.c_str()) == noErr, "cannot make a resource file");
  ResFileRefNum refNum = OpenResourceFile(path.c_str(), fsRdWrPerm);
  FuzzCheck(refNum > 0, "cannot open the resource file");
  const unsigned char named[] = "\x05" "first";
  for (int16 id : {128, 129, -4000}) {
    Handle body = NewHandle(6);
    for (int i = 0; i < 6; ++i) (*body)[i] = char('a' + i + id);
    AddResource(body, FourCC("TEXT"), id, id == 128 ? named : nullptr);
  }
  Handle other = NewHandle(3);
  AddResource(other, FourCC("icns"), 1, nullptr);
  CloseResFile(refNum);
  keep("resource_file", "small.rsrc", files.read("small.rsrc"));
}

void descriptorSeeds() {
  DescriptorItems items(4);
  items[0] = {FourCC("0014"), typeInteger, 80};
  items[1] = {FourCC("0039"), typeFloat, 0, -0.5};
  items[2] = {FourCC("0042"), typeBoolean, 0, 0.0, true};
  items[3] = {FourCC("VQky"), typeEnumerated, 0, 0.0, false, FourCC("VQty"), FourCC("VQ02")};
  keep("descriptor_text", "four-kinds.txt", "# a comment\n" + FormatDescriptorText(items));
}

void imageSeeds(FuzzFiles& files) {
  struct Kind {
    const char* name;
    int depth;
    bool colour, alpha;
  } kinds[] = {{"grey8", 8, false, false}, {"rgb8", 8, true, false}, {"greyalpha16", 16, false, true},
               {"rgba16", 16, true, true}, {"float", 32, true, false}};
  for (const Kind& kind : kinds) {
    HostImage image = BlankImage(9, 5, kind.depth, kind.colour, kind.alpha);
    for (size_t i = 0; i < image.samples.size(); ++i) image.samples[i] = uint8(i * 37 % 101);
    for (const char* extension : {".png", ".tif"}) {
      std::string path = files.pathOf(std::string(kind.name) + extension), error;
      if (!SaveImageFile(path, image, &error)) continue;  // PNG holds no floats
      std::ifstream in(path, std::ios::binary);
      std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      // The target's first byte chooses the format: odd for TIFF.
      keep("image_files", std::string(kind.name) + extension, std::string(1, extension[1] == 't' ? '\1' : '\0') + bytes);
    }
  }
}

// The factory settings record in every layer mode, as the renderer takes it.
void renderSeeds(PreviewInstance& instance) {
  GrabDefaultSettings(instance.g());
  TParameters settings = instance.hand.parameters;
  for (int32 mode = 0; mode <= kLastLayerMode; ++mode) {
    settings.layerMode = mode;
    keep("render_settings", "factory-layer-" + std::to_string(mode),
         std::string(reinterpret_cast<const char*>(&settings), sizeof settings));
  }
}

void scriptSeeds() {
  keep("dialog_script", "clicks.txt",
       "# a session\nwait 0.5\nclick 12\nclick 30 40 shift\ndrag 5 10 -3\ndrag 1 2 3 4\npress 1 1\nmove 2 2\n"
       "release 3 3\nkey return\ntype hello\nkey escape command\n");
  keep("dialog_script", "drops.txt",
       "dropto /tmp/some folder\ndrag 119 -200 0\ndropfile /tmp/a b.q1q 236 -40.5\nchoose cancel\n");
}

}  // namespace

// A small palette GIF with an overlay index and a dark border.
std::string cloudGif() {
  gdImagePtr image = gdImageCreate(48, 40);
  for (int i = 0; i < 16; ++i) gdImageColorAllocate(image, i * 16, i * 16, i * 16);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 48; ++x) gdImageSetPixel(image, x, y, x < 3 || y < 3 ? 0 : (x * y) % 16);
  return GifBytesOf(image);
}

std::string cloudJpeg(Globals* g) {
  PyramidDescriptor picture{};
  InitPyramidProcs(&picture, g);
  FuzzCheck(TryToAllocatePyramid_new(&picture, 64, 48, kPyrColor32bit, kPyrEdgeClamp), "no seed picture");
  WriteRGB(&picture, TestPicture(64, 48));
  std::vector<uint8> block(JpegBlockCapacity(64, 48, nullptr));
  Rect rect{0, 0, 48, 64};
  int32 count = 0;
  CompressJPEG(&picture, &rect, block.data(), int32(block.size()), 80, 0, &count, 0, nullptr, nullptr, nullptr);
  DisposePyramidData(&picture);
  return std::string(block.begin(), block.begin() + count);
}

// The source list as the program writes it, a GIF and a JPEG picture, and
// the cache written from the converted GIF.
void cloudSeeds(FuzzFiles& files, PreviewInstance& instance) {
  setenv("KESMARA_PREFS_DIR", files.pathOf("").c_str(), 1);
  Globals* g = instance.g();
  FuzzCheck(WriteKesmaURLs() == noErr, "cannot write the source list");
  keep("cloud_list", "written.dat", files.read(kSourceListFileName));
  std::string gif = cloudGif();
  keep("cloud_gif", "palette.gif", gif);
  keep("cloud_jpeg", "picture.jpg", cloudJpeg(g));
  InitPyramidProcs(CloudPyramid(g), g);
  CloudDescriptor d{};
  GetCloudInfoHardcoded(0, &d);
  d.flags = 3;
  FuzzCheck(MassageGIFBytes(0, reinterpret_cast<const uint8*>(gif.data()), int32(gif.size()), &d, g) == 0,
            "cannot convert the seed GIF");
  FuzzCheck(MassagedClouds2Cache(g, 4) == noErr, "cannot write the cloud cache");
  keep("cloud_cache", "cache", files.read(CloudCacheFileName(4)));
  DisposePyramidData(CloudPyramid(g));
}

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_fuzz_seeds FOLDER\n");
    return 2;
  }
  seedsRoot = argv[1];
  FuzzFiles files;
  PreviewInstance instance;
  settingsSeeds(files, instance);
  resourceSeeds(files);
  descriptorSeeds();
  imageSeeds(files);
  scriptSeeds();
  renderSeeds(instance);
  cloudSeeds(files, instance);
  return 0;
}
