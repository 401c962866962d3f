// The cloud-source window ("cloud download"): the user picks one of the
// twelve real-cloud sources, refreshes the source list from the download
// server (item 4) or writes the built-in list (item 18), then loads the
// chosen source from its cache (item 3) or downloads it (OK).
//
// Radio items 6..17 are sources 0..11; a source that does not exist is
// hidden. Static text 20 shows the list's version. Download and file
// errors show their alerts and leave the window open. The main dialog's
// cloud button (item 17) opens the window; real clouds switch on only when
// the chosen source really loaded.
#pragma once

#include "core/Globals.h"
#include "windows/QemZReply.h"

constexpr int16 kItemCloudUseCache = 3;
constexpr int16 kItemCloudRefreshList = 4;
constexpr int16 kItemCloudFirstSource = 6;
constexpr int16 kItemCloudLastSource = 17;
constexpr int16 kItemCloudWriteList = 18;
constexpr int16 kItemCloudListVersion = 20;
constexpr int16 kItemMainCloudButton = 17;

// Runs the window; true only when the chosen source's clouds loaded.
bool OfferCloudChoice(Globals* globals);
// Fills the window's radios and version text; *chosenItem becomes the
// item of the settings' cloud source, or of the first source there is.
void FixUrlList(WindowRef window, int32* chosenItem, Globals* globals);
// The window's numeric commands.
void HandleDownloadCloudsEvents_zoink(QemZReply* reply, int16 item);

// The main dialog's cloud button: the window, then real clouds on.
void MagicClouds(Globals* globals, WindowRef window, int16 item, bool* refreshFlag);
