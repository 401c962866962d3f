#include "files/StateFiles.h"

#include "files/FileRefs.h"
#include "files/SettingsFile.h"
#include "files/StateFileNames.h"

// Not built yet: nothing is cached at the dialog's OK and there is no
// memory-dot map.
void Settings2Cache(Globals*) {}
void ReadInvocationBracketingSettingsFile(Globals*) {}
void WriteInvocationBracketingSettingsFile(Globals*) {}

void Cache2Settings(Globals* globals) {
  FSRef cached;
  if (GetPrefsFileRefC_for_reading(&cached, kCachedSettingsFileName) == noErr) ReadSettingsFile_ref(globals, &cached);
}
