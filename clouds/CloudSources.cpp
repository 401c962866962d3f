/*
 * Supplies the descriptor of a numbered cloud source, from the list in the preferences file when
 * it can be read and from the built-in table otherwise, and can write that table out as such a
 * list. GetCloudInfo tries to load the list on each call until it succeeds; from then on the slots
 * in Storage answer. The chosen entry's URL is completed for the current time and routed before it
 * is returned. The file carries no field names, so Write1URL and readEntryFields must keep the
 * same order.
 */
#include "clouds/CloudSources.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "clouds/CloudServers.h"
#include "clouds/UrlCompletion.h"
#include "core/Clock.h"
#include "core/Storage.h"
#include "files/FileRefs.h"
#include "files/ForkValues.h"
#include "files/SafeSave.h"
#include "platform/mactypes/MacErrors.h"

namespace {

// The table rows fill this by position, so a field added or moved here needs the same change in
// each row.
struct BuiltInSource {
  const char* name;
  const char* server;
  const char* path;
  float disk[4];  // left, width, top, height
  float black, white;
  int32 flags, healA, healB, format, timeMode;
};

// A row's index is its source number and its place in the written list, so reordering rows
// renumbers the sources. The GIF rows set flag 1 with overlay indices 2 and -1, which repairs
// palette index 2 alone.
const BuiltInSource kBuiltIn[kBuiltInCloudSources] = {
    {"GOES-10 infrared 18 km", kWeatherDataServer, "/data/west/latest_westirhem.gif", {1, 473, 15, 450}, 0.4f, 0.9f, 1, 2, -1, 1, 0},
    {"GOES-10 water vapor 18 km", kWeatherDataServer, "/data/west/latest_westwvhem.gif", {1, 473, 15, 450}, 0.4f, 0.9f, 1, 2, -1, 1, 0},
    {"GOES-10 visible light 18 km", kWeatherDataServer, "/data/west/latest_westvishem.gif", {1, 474, 15, 450}, 0.4f, 1.0f, 1, 2, -1, 1, 0},
    {"GOES-8 infrared 18 km", kWeatherDataServer, "/data/east/latest_eastirhem.gif", {3, 475, 14, 450}, 0.4f, 0.9f, 1, 2, -1, 1, 0},
    {"GOES-8 water vapor 18 km", kWeatherDataServer, "/data/east/latest_eastwvhem.gif", {3, 475, 14, 450}, 0.4f, 0.9f, 1, 2, -1, 1, 0},
    {"GOES-8 visible light 18 km", kWeatherDataServer, "/data/east/latest_eastvishem.gif", {3, 475, 14, 450}, 0.4f, 1.0f, 1, 2, -1, 1, 0},
    {"GOES-West visible 4 km", kSatelliteArchiveServer,
     "/xrit/135.0W/GOES/>c>y/>p/>q/2100/>c>y_>p_>q_2100_GOES11_1_S1.jpeg", {52, 2709, 273, 2652}, 0.6f, 1.0f, 0, 0, 1, 2, 3},
    {"GOES-West infrared 4 km", kSatelliteArchiveServer,
     "/xrit/135.0W/GOES/>c>y/>p/>q/2100/>c>y_>p_>q_2100_GOES11_4_S1.jpeg", {52, 2709, 273, 2697}, 0.0f, 1.0f, 0, 0, 1, 2, 3},
    {"Meteosat 2G water vapor 4 km", kSatelliteArchiveServer,
     "/xrit/000.0E/MSG/>c>y/>p/>q/600/>c>y_>p_>q_600_MSG2_5_S1.jpeg", {79, 3554, 56, 3595}, 0.0f, 1.0f, 0, 0, 1, 2, 3},
    {"METEOSAT-7 infrared 4 km", kSatelliteArchiveServer,
     "/xrit/057.0E/MET/>c>y/>p/>q/1800/>c>y_>p_>q_1800_MET7_2_S1.jpeg", {49, 2402, 52, 2397}, 0.25f, 1.0f, 0, 0, 1, 2, 3},
};

// Every slot in the list file starts with a marker. An absent slot is the marker alone, with no
// fields after it.
constexpr int32 kMarkerPresent = 0;
constexpr int32 kMarkerAbsent = -1;

// Resets everything except valid, which keeps the value the caller had.
void setDefaults(CloudDescriptor* d) {
  uint8 valid = d->valid;
  *d = CloudDescriptor{};
  d->valid = valid;
  d->diskLeft = 1, d->diskWidth = 473, d->diskTop = 15, d->diskHeight = 450;
  d->blackLevel = 0, d->whiteLevel = 1;
  d->healIndexA = d->healIndexB = -1;
  d->imageFormat = 1;
  d->darkThreshold = 0.5f;
  std::strcpy(d->name, "n/a");
}

// The destination must hold kCloudTextBytes; longer text is cut to fit and still ends in a zero.
void copyText(char* destination, const char* first, const char* second = "") {
  std::snprintf(destination, kCloudTextBytes, "%s%s", first, second);
}

OSErr writeText(const char* text, int16 refNum) {
  if (OSErr err = wrSInt32(int32(std::strlen(text)), refNum)) return err;
  return wrCString(text, refNum);
}

// Reads the length that writeText put before the text, and passes on the destination's capacity
// along with it.
OSErr readText(char* destination, int16 refNum) {
  int32 length = -1;
  if (OSErr err = NewRdSInt32(&length, refNum)) return err;
  return rdCStringGivenLength(destination, kCloudTextBytes, length, refNum);
}

// Reads count fixed values, then the next, stopping at the first failure.
OSErr readFixed(float* const* fields, int count, int16 refNum) {
  for (int i = 0; i < count; ++i)
    if (OSErr err = rdSmallFloat(fields[i], refNum)) return err;
  return noErr;
}

OSErr readIntegers(int32* const* fields, int count, int16 refNum) {
  for (int i = 0; i < count; ++i)
    if (OSErr err = NewRdSInt32(fields[i], refNum)) return err;
  return noErr;
}

// Reads six fixed values, five integers, the threshold, eight reserved integers, then the URL and
// the name. The reserved values must be read even though nothing here uses them, or the texts
// after them would be read from the wrong place. The counts passed below must match the array
// lengths.
OSErr readEntryFields(CloudDescriptor* d, int16 refNum) {
  float* const fixed[] = {&d->diskLeft, &d->diskWidth, &d->diskTop, &d->diskHeight, &d->blackLevel, &d->whiteLevel};
  int32* const integers[] = {&d->healIndexA, &d->healIndexB, &d->imageFormat, &d->timeMode, &d->flags};
  float* const threshold[] = {&d->darkThreshold};
  int32* const reserved[] = {&d->reserved[0], &d->reserved[1], &d->reserved[2], &d->reserved[3],
                             &d->reserved[4], &d->reserved[5], &d->reserved[6], &d->reserved[7]};
  if (OSErr err = readFixed(fixed, 6, refNum)) return err;
  if (OSErr err = readIntegers(integers, 5, refNum)) return err;
  if (OSErr err = readFixed(threshold, 1, refNum)) return err;
  if (OSErr err = readIntegers(reserved, 8, refNum)) return err;
  if (OSErr err = readText(d->url, refNum)) return err;
  return readText(d->name, refNum);
}

}  // namespace

// Ignores case and looks only at the scheme, so it does not tell whether a host follows. Null
// gives false.
bool IsWebURL(const char* url) {
  return url && (strncasecmp(url, "http://", 7) == 0 || strncasecmp(url, "https://", 8) == 0);
}

// An unknown source still leaves the defaults in d. The URL is returned as the table has it,
// neither completed nor routed, which is the form WriteKesmaURLs stores.
int GetCloudInfoHardcoded(int32 source, CloudDescriptor* d) {
  setDefaults(d);
  if (source < 0 || source >= kBuiltInCloudSources) return kCloudInfoNoSuchSource;
  const BuiltInSource& b = kBuiltIn[source];
  d->diskLeft = b.disk[0], d->diskWidth = b.disk[1], d->diskTop = b.disk[2], d->diskHeight = b.disk[3];
  d->blackLevel = b.black, d->whiteLevel = b.white;
  d->flags = b.flags, d->healIndexA = b.healA, d->healIndexB = b.healB;
  d->imageFormat = b.format, d->timeMode = b.timeMode;
  copyText(d->url, b.server, b.path);
  copyText(d->name, b.name);
  return kCloudInfoFound;
}

int GetCloudInfo(int32 source, CloudDescriptor* d, Globals* globals) {
  if (!d) return kCloudInfoNoDestination;
  // Cleared first so that a return for an invalid slot leaves empty texts, not those of an earlier
  // call.
  d->url[0] = d->name[0] = 0;
  Storage* s = globals->storage;
  // ReadKesmaURLs returns no error; success shows only in urlListLoaded, which is why the flag is
  // tested again.
  if (!s->urlListLoaded) ReadKesmaURLs(globals);
  if (s->urlListLoaded) {
    if (source < 0 || source >= kCloudSourceCount || !s->cloudSlots[source].valid) return kCloudInfoNoSuchSource;
    *d = s->cloudSlots[source];
  } else {
    s->urlListVersion = kCloudListVersion;
    // This relies on kCloudInfoFound being zero; otherwise a found source would return here before
    // its URL is completed.
    if (int result = GetCloudInfoHardcoded(source, d)) return result;
  }
  // d is a copy, so the slot keeps its uncompleted URL and each call completes it afresh for the
  // current time.
  uint32 now = 0;
  GetSecondsNow(&now);
  if (!CompleteCloudURL(d, now) || !RouteToStandInServer(d->url, sizeof d->url)) {
    // Either step may have failed with the URL half prepared, so it is emptied to keep it from
    // being fetched.
    d->url[0] = 0;
    return kCloudInfoNoSuchSource;
  }
  return kCloudInfoFound;
}

// Any change to the order or number of values here must be mirrored in readEntryFields, or lists
// already saved will be misread.
OSErr Write1URL(const CloudDescriptor* d, int16 refNum) {
  const float fixed[] = {d->diskLeft, d->diskWidth, d->diskTop, d->diskHeight, d->blackLevel, d->whiteLevel};
  const int32 integers[] = {d->healIndexA, d->healIndexB, d->imageFormat, d->timeMode, d->flags};
  if (OSErr err = wrSInt32(kMarkerPresent, refNum)) return err;
  for (float value : fixed)
    if (OSErr err = wrSmallFloat(value, refNum)) return err;
  for (int32 value : integers)
    if (OSErr err = wrSInt32(value, refNum)) return err;
  if (OSErr err = wrSmallFloat(d->darkThreshold, refNum)) return err;
  for (int32 value : d->reserved)
    if (OSErr err = wrSInt32(value, refNum)) return err;
  if (OSErr err = writeText(d->url, refNum)) return err;
  return writeText(d->name, refNum);
}

// Reads into a local entry, so destination is untouched on failure. A marker other than
// kMarkerPresent gives a zeroed entry, which GetCloudInfo reports as no such source.
OSErr Read1URL(CloudDescriptor* destination, int16 refNum) {
  CloudDescriptor entry{};
  int32 marker = kMarkerAbsent;
  if (OSErr err = NewRdSInt32(&marker, refNum)) return err;
  if (marker == kMarkerPresent) {
    if (OSErr err = readEntryFields(&entry, refNum)) return err;
    // Validity is not stored in the file but decided here, so an entry with another scheme is read
    // in full yet never offered.
    entry.valid = IsWebURL(entry.url) ? 1 : 0;
  }
  *destination = entry;
  return noErr;
}

// Writes the built-in sources, not the slots in Storage, so a loaded list has no effect on the
// result. Source numbers beyond the table get an absent marker, which keeps the file at
// kCloudSourceCount entries, the number ReadKesmaURLs expects.
OSErr WriteKesmaURLs() {
  auto writeList = [](int16 refNum) -> OSErr {
    if (OSErr err = wrSInt32(kCloudListMagic, refNum)) return err;
    if (OSErr err = wrSInt32(kCloudListVersion, refNum)) return err;
    for (int32 source = 0; source < kCloudSourceCount; ++source) {
      CloudDescriptor d{};
      OSErr err = GetCloudInfoHardcoded(source, &d) == kCloudInfoFound ? Write1URL(&d, refNum)
                                                                       : wrSInt32(kMarkerAbsent, refNum);
      if (err) return err;
    }
    return noErr;
  };
  auto save = [&writeList](const FSRef* file) { return SaveFileThroughTemporary(file, kFileKindData, writeList); };
  FSRef ref;
  return WriteInPrefsFile(kSourceListFileName, &ref, save);
}

// The list is taken whole or not at all: entries collect in scratch, and the first error leaves
// Storage as it was.
void ReadKesmaURLs(Globals* globals) {
  FSRef ref;
  int16 refNum = 0;
  if (GetPrefsFileRefC_for_reading(&ref, kSourceListFileName) || OpenAFileRef(&ref, &refNum, 0, kFileKindAny)) return;
  int32 magic = 0, version = 0;
  CloudDescriptor scratch[kCloudSourceCount]{};
  OSErr err = NewRdSInt32(&magic, refNum);
  if (!err && magic != kCloudListMagic) err = paramErr;
  // The version is recorded but not compared, so it does not decide whether the list is accepted.
  if (!err) err = NewRdSInt32(&version, refNum);
  for (int32 source = 0; source < kCloudSourceCount && !err; ++source) err = Read1URL(&scratch[source], refNum);
  // Closed before the error test so that a failed read does not leave the file open.
  QemCloseFile(refNum);
  if (err) return;
  Storage* s = globals->storage;
  // Copies raw bytes, so cloudSlots must have the same element type as scratch and room for
  // kCloudSourceCount entries.
  std::memcpy(s->cloudSlots, scratch, sizeof scratch);
  s->urlListVersion = version;
  s->urlListLoaded = 1;
}
