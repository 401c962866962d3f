/*
 * Runs the cloud-source window and turns its outcome into a load. OfferCloudChoice fills the
 * radios through FixUrlList and enters a modal loop, during which HandleDownloadCloudsEvents_zoink
 * records the chosen radio in the shared reply. After the loop the reply's result selects cancel,
 * cache or download, and MagicClouds updates the main dialog only once clouds are loaded.
 */
#include "dialog/CloudWindow.h"

#include <cstdio>

#include "clouds/CloudDownload.h"
#include "clouds/CloudSources.h"
#include "core/Storage.h"
#include "dialog/CommandDispatch.h"
#include "dialog/SettingsTransfer.h"
#include "platform/toolbox/Controls.h"
#include "platform/toolbox/EventLoop.h"
#include "platform/toolbox/Toolbox.h"
#include "platform/toolbox/Windows.h"
#include "windows/DialogItems.h"
#include "windows/NibWindows.h"

namespace {

bool sourceExists(int32 source, Globals* globals) {
  CloudDescriptor d{};
  return GetCloudInfo(source, &d, globals) == kCloudInfoFound;
}

void setRadio(WindowRef window, int32 item, int16 value) {
  if (ControlRef radio = GetTarvelItem(window, int16(item))) SetControlValue(radio, value);
}

}  // namespace

void FixUrlList(WindowRef window, int32* chosenItem, Globals* globals) {
  TParameters* p = ParametersOf(globals);
  int32 first = -1;
  for (int32 source = 0; source < kCloudSourceCount; ++source) {
    ControlRef radio = GetTarvelItem(window, int16(kItemCloudFirstSource + source));
    CloudDescriptor d{};
    bool exists = GetCloudInfo(source, &d, globals) == kCloudInfoFound;
    // Noted before the radio test, so a source counts even when the window has no radio for it.
    if (exists && first < 0) first = source;
    if (!radio) continue;
    SetControlValue(radio, 0);
    if (exists) SetControlTitleTarvelCString(radio, d.name);
    SetControlVisibility(radio, exists, true);
  }
  // A setting that names a missing source is itself changed, to the lowest existing source, or to
  // 0 when there is none.
  if (p && !sourceExists(p->cloudSource, globals)) p->cloudSource = first < 0 ? 0 : first;
  *chosenItem = (p ? p->cloudSource : 0) + kItemCloudFirstSource;
  setRadio(window, *chosenItem, 1);
  char version[24];
  std::snprintf(version, sizeof version, "v. %02d", int(globals->storage->urlListVersion));
  set_statictext_tarvel(window, kItemCloudListVersion, version);
}

void HandleDownloadCloudsEvents_zoink(QemZReply* reply, int16 item) {
  // The item stays in the result after the loop ends, which is how OfferCloudChoice learns that
  // the cache was chosen.
  reply->result = item;
  if (item == kItemCloudUseCache) {
    QuitAppModalLoopForWindow(reply->window);
  } else if (item == kItemCloudWriteList) {
    WriteKesmaURLs();
  } else if (item == kItemCloudRefreshList) {
    // The list is read again only after a successful download, but the radios are refilled either
    // way, starting from the settings' source.
    if (DownloadURLs(reply->globals) == noErr) ReadKesmaURLs(reply->globals);
    FixUrlList(reply->window, &reply->chosenItem, reply->globals);
    SetThemeCursor(kThemeArrowCursor);
  } else if (item >= kItemCloudFirstSource && item <= kItemCloudLastSource) {
    setRadio(reply->window, reply->chosenItem, 0);
    reply->chosenItem = item;
    setRadio(reply->window, item, 1);
  }
}

bool OfferCloudChoice(Globals* globals) {
  CFBundleRef bundle = CreateMVBundle();
  if (!bundle) return false;
  WindowRef window = CreateKesmaWindow(bundle, "cloud download");
  if (!window) return false;
  QemZReply reply{};
  InstallOKCancelWindowEventHandler(window, &reply, kDialogModeCloudDownload);
  // Needed before the loop starts, since refreshing the list reads globals from the reply.
  reply.globals = globals;
  FixUrlList(window, &reply.chosenItem, globals);
  ShowWindow(window);
  BringToFront(window);
  SetThemeCursor(kThemeArrowCursor);
  RunAppModalLoopForWindow(window);
  DisposeWindow(window);
  if (reply.result == kDialogResultCancel) return false;
  // Items count from 6, so radio 9 asks for source 3.
  return MaybeDownloadClouds(reply.chosenItem - kItemCloudFirstSource, reply.result == kDialogResultUseCache, globals);
}

void MagicClouds(Globals* globals, WindowRef window, int16 item, bool* refreshFlag) {
  if (item != kItemMainCloudButton) return;
  if (!OfferCloudChoice(globals) || !globals->storage->realCloudsLoaded) return;
  // The controls are read first so that the rewrite below keeps their current values; realClouds
  // is set in between so that it is shown too.
  Controls2Settings(window, globals);
  if (TParameters* p = ParametersOf(globals)) p->realClouds = 1;
  Settings2Controls(window, globals);
  *refreshFlag = true;
}
