// The gallery page of a folder of presets: an HTML 4.01 Transitional page in
// ISO-8859-1 with carriage-return line ends that shows every preset of the
// folder as a framed thumbnail with its name underneath, five to a row.
//
// Beside the page a folder "web_images" holds the four frame slices
// (GalleryFrames.h) and one JPEG thumbnail per preset, made from the preview
// the preset file carries. Names on the page (the folder's included) go
// through the page's entity table; links are URL-escaped. A thumbnail's file
// name is the preset's name without its last extension, kept to printable
// ASCII, and numbered (" 2", " 3"...) when two presets would share it. Every
// file is written whole beside its old one and takes its place only when
// complete. A preset that cannot be read still gets its cell, with the blank
// preview as its thumbnail, and the walk goes on.
#pragma once

#include <set>
#include <string>

#include "core/Globals.h"
#include "platform/files/FileTypes.h"

inline constexpr char kGalleryImagesFolder[] = "web_images";
inline constexpr char kDefaultGalleryPageName[] = "Kesmara presets.html";
inline constexpr char kGalleryFolderMessage[] = "Choose a folder of Kesmara presets";

// The page being written.
struct HTMLStatus {
  int32 column;         // of the next cell, from 1
  int32 columnsPerRow;  // at most 10
  FSRef webImagesFolder;
  std::string page;     // the page's bytes so far
  int32 pageKind;       // 0: presets
  uint8 boldNames;
  std::set<std::string> thumbnailNames;  // in use, ASCII lower case
};

// Asks for a folder of presets and where to save its page, writes the page
// and opens it in the browser.
void BuildGenericWebPage(Globals* globals, WindowRef parent);

// Writes the page of the presets in folder into page (an existing file).
// The page's error, or noErr.
OSErr IterateAndWriteGeneric_presets_web_page(Globals* globals, const FSRef* page, const FSRef* folder, int32 kind);
OSErr IterateAndWriteAny_presets_web_page(Globals* globals, const FSRef* page, const FSRef* folder, int32 kind);

// A byte of a name as the page writes it: &quot; &amp; &lt; &gt;, the entity
// of the table for 128..255, else the byte.
void WriteHTMLCharacter(uint8 c, HTMLStatus* status);
// The name without its last extension, each byte as a page character
// (urlMode 0) or URL-escaped (urlMode 1: letters and digits as they are,
// every other byte as %xx).
void ExcreteFileNameMinusExtensionsHTML(const char* name, int32 urlMode, HTMLStatus* status);

// The thumbnail's file name (without ".jpg") for a preset's file name, not
// yet in status's names; it is added to them.
std::string GalleryThumbnailName(const char* presetFileName, HTMLStatus* status);
