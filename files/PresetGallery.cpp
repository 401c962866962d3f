/*
 * Builds a web page that shows the presets of a folder as a table of framed thumbnails, with the
 * image files in a folder beside the page. The HTML gathers in HTMLStatus::page and is saved only
 * at the end, while the images are saved along the way. For each preset the live preview is
 * blanked, filled by reading the preset and then written as the thumbnail, so these steps must
 * keep their order. HTMLStatus also carries the current column, the images folder and the
 * thumbnail names already used.
 */
#include "files/PresetGallery.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "files/FileDialogs.h"
#include "files/FileNameExtensions.h"
#include "files/FileRefs.h"
#include "files/FinderInfo.h"
#include "files/GalleryFrames.h"
#include "files/PresetPreview.h"
#include "files/SafeSave.h"
#include "files/SettingsFile.h"
#include "files/StringHelpers.h"
#include "files/TaggedJpeg.h"
#include "platform/files/FolderIterator.h"
#include "platform/files/Forks.h"
#include "platform/toolbox/Toolbox.h"
#include "pyramids/PyramidAllocation.h"

namespace {

// Goes with the width of 20% written into each cell: five such cells fill a row, so another number
// of columns needs other widths in those strings.
constexpr int32 kGalleryColumns = 5;
constexpr int32 kMostColumns = 10;
constexpr int32 kThumbnailSide = 88;
constexpr int32 kThumbnailJpegTask = 5;
// Thumbnail names are cut to this many bytes, leaving room for a number and ".jpg".
constexpr size_t kMostThumbnailNameBytes = 200;

// Mac Roman 128..255 on the page.
constexpr const char* kHighEntities[128] = {
    "&Auml;",   "&Aring;",  "&Ccedil;", "&Eacute;", "&Ntilde;", "&Ouml;",   "&Uuml;",   "&aacute;",
    "&agrave;", "&acirc;",  "&auml;",   "&atilde;", "&aring;",  "&ccedil;", "&eacute;", "&egrave;",
    "&ecirc;",  "&euml;",   "&iacute;", "&igrave;", "&icirc;",  "&iuml;",   "&ntilde;", "&oacute;",
    "&ograve;", "&ocirc;",  "&ouml;",   "&otilde;", "&uacute;", "&ugrave;", "&ucirc;",  "&uuml;",
    "&#134;",   "&deg;",    "&cent;",   "&pound;",  "&sect;",   "&#149;",   "&para;",   "&szlig;",
    "&reg;",    "&copy;",   "&#153;",   "&acute;",  "&uml;",    "&Mac173;", "&AElig;",  "&Oslash;",
    "&Mac176;", "&plusmn;", "&Mac178;", "&Mac179;", "&yen;",    "&micro;",  "&Mac182;", "&Mac183;",
    "&Mac184;", "&Mac185;", "&Mac186;", "&ordf;",   "&ordm;",   "&Mac189;", "&aelig;",  "&oslash;",
    "&iquest;", "&iexcl;",  "&not;",    "&Mac195;", "&#131;",   "&Mac197;", "&Mac198;", "&laquo;",
    "&raquo;",  "&#133;",   "&nbsp;",   "&Agrave;", "&Atilde;", "&Otilde;", "&#140;",   "&#156;",
    "&#150;",   "&#151;",   "&#147;",   "&#148;",   "&#145;",   "&#146;",   "&divide;", "&Mac215;",
    "&yuml;",   "&Mac217;", "&Mac218;", "&euro;",   "&Mac220;", "&Mac221;", "&Mac222;", "&Mac223;",
    "&#135;",   "&#183;",   "&Mac226;", "&#132;",   "&#137;",   "&Acirc;",  "&Ecirc;",  "&Aacute;",
    "&Euml;",   "&Egrave;", "&Iacute;", "&Icirc;",  "&Iuml;",   "&Igrave;", "&Oacute;", "&Ocirc;",
    "&Mac240;", "&Ograve;", "&Uacute;", "&Ucirc;",  "&Ugrave;", "&Mac245;", "&Mac246;", "&Mac247;",
    "&#175;",   "&Mac249;", "&Mac250;", "&Mac251;", "&cedil;",  "&Mac253;", "&Mac254;", "&Mac255;"};

void put(HTMLStatus* status, const char* text) { status->page += text; }

// For text from file names, which may hold markup characters or Mac Roman bytes; put appends its
// text as it stands.
void putName(HTMLStatus* status, const char* name) {
  for (const char* c = name; *c; ++c) WriteHTMLCharacter(uint8(*c), status);
}

void ExcreteInteger(int32 n, HTMLStatus* status) { status->page += std::to_string(n); }

void ExcreteQuotedInteger(int32 n, HTMLStatus* status) {
  put(status, "\"");
  ExcreteInteger(n, status);
  put(status, "\"");
}

// An image of web_images; with alt for a thumbnail.
void ExcreteImage(HTMLStatus* status, int32 width, int32 height, const char* fileName, const char* extension,
                  bool withAlt) {
  put(status, "<img src=\"");
  put(status, kGalleryImagesFolder);
  put(status, "/");
  // The name is written without its extension, so the caller's is added after it. Mode 1
  // percent-encodes for the address, while the alt text below uses mode 0 for entities.
  ExcreteFileNameMinusExtensionsHTML(fileName, 1, status);
  put(status, extension);
  put(status, "\"");
  if (withAlt) {
    put(status, " alt=\"");
    ExcreteFileNameMinusExtensionsHTML(fileName, 0, status);
    put(status, ".jpg\"");
  }
  put(status, " width=\"");
  ExcreteInteger(width, status);
  put(status, "\" height=\"");
  ExcreteInteger(height, status);
  put(status, "\" border=\"0\">");
}

// Opens a three-column frame around a w x h picture and leaves its middle cell open for the image.
// The sides are 3 wide each, the top 2 high and the bottom 5, hence w + 6 and h + 7: a side of 88
// gives a table of 94 x 95.
void ExcreteShadowTableStart(HTMLStatus* status, int32 w, int32 h) {
  put(status, "<table id=\"Table_01\" width=");
  ExcreteQuotedInteger(w + 6, status);
  put(status, " border=\"0\" cellspacing=\"0\" cellpadding=\"0\" height=");
  ExcreteQuotedInteger(h + 7, status);
  put(status, ">\r<tr>\r<td colspan=\"3\">");
  ExcreteImage(status, w + 6, 2, "top.gif", ".gif", false);
  put(status, "</td>\r</tr>\r<tr>\r<td>");
  ExcreteImage(status, 3, h, "left.gif", ".gif", false);
  put(status, "</td>\r<td>");
}

// Closes the cell that ExcreteShadowTableStart left open; it needs the same w and h for the slices
// to meet.
void ExcreteShadowTableEnd(HTMLStatus* status, int32 w, int32 h) {
  put(status, "</td>\r<td>");
  ExcreteImage(status, 3, h, "right.gif", ".gif", false);
  put(status, "</td>\r</tr>\r<tr>\r<td colspan=\"3\">");
  ExcreteImage(status, w + 6, 5, "bottom.gif", ".gif", false);
  put(status, "</td>\r</tr>\r</table>\r");
}

// One preset's cell: the framed thumbnail (thumbnail is its file name with
// ".jpg") and the preset's name under it.
void StartCell(const char* presetName, const char* thumbnail, HTMLStatus* status, int32 w, int32 h) {
  put(status, "<td align=\"center\" valign=\"top\" width=\"20%\">\r");
  ExcreteShadowTableStart(status, w, h);
  ExcreteImage(status, w, h, thumbnail, ".jpg", true);
  ExcreteShadowTableEnd(status, w, h);
  put(status, "<div align=\"center\">\r<br><font  size=\"3\" face=\"Gill Sans,Verdana,Helvetica,Arial\">");
  if (status->boldNames) put(status, "<b>");
  ExcreteFileNameMinusExtensionsHTML(presetName, 0, status);
  if (status->boldNames) put(status, "</b>");
  put(status, "</font></div></td>\r\r");
}

// Writes a spacer row of blank cells, one for each column; nothing held back is written out here.
void FlushTheStash(HTMLStatus* status) {
  put(status, "\r<tr>");
  for (int32 i = 0; i < status->columnsPerRow; ++i)
    put(status, "<td align=\"center\" valign=\"top\" width=\"20%\"><p>&nbsp;</p></td>");
  put(status, "</tr>");
}

// Column runs from 1 to columnsPerRow and names the cell to be written next. With five columns,
// the fifth cell raises it to 6, which closes the row, adds the spacer row and returns to 1. The
// next row's opening tag is left to emit_Generic_web_page_item.
void nextColumn(HTMLStatus* status) {
  if (++status->column <= status->columnsPerRow) return;
  put(status, "</tr>");
  FlushTheStash(status);
  status->column = 1;
}

// Writes no opening row tag, so it belongs only in a row already begun, that is, with column above
// 1.
void emit_empty_web_page_item(HTMLStatus* status) {
  put(status, "<td align=\"center\" valign=\"top\" width=\"20%\"><p></p>\r<div align=\"center\">\r"
              "<p><font face=\"Hoefler Text,Times New Roman,Georgia,Times\"><b></b></font></p>\r</div>\r</td>\r\r");
  nextColumn(status);
}

// The writer keeps the pointer, not a copy: the bytes must stay in place and unchanged until the
// save has run.
ForkContentsWriter bytesWriter(const void* bytes, size_t length) {
  return [bytes, length](int16 refNum) { return FSWriteFork(refNum, fsAtMark, 0, uint32(length), bytes, nullptr); };
}

// The thumbnail's file name: its name with ".jpg".
std::string thumbnailFileName(const std::string& thumbnail) {
  // AppendJPG works in place, so the buffer needs its room beforehand: sizeof ".jpg" is 5, four
  // characters and the closing zero. A name of 200 bytes gets 205.
  std::vector<char> file(thumbnail.size() + sizeof ".jpg");
  std::memcpy(file.data(), thumbnail.c_str(), thumbnail.size() + 1);
  AppendJPG(file.data());
  return file.data();
}

// The thumbnail from the live preview, which the preset's read left there,
// written as the file named fileName.
OSErr writeThumbnail(Globals* globals, const HTMLStatus* status, const std::string& fileName) {
  PyramidDescriptor picture{};
  InitPyramidProcs(&picture, globals);
  // The picture takes the preview's own size; the width and height in the page's image tag bring
  // it to kThumbnailSide on screen.
  bool made = TryToAllocatePyramid_new(&picture, globals->previewWidth, globals->previewHeight, kPyrColor32bit,
                                       kPyrEdgeClamp);
  if (made) CopyPreviewIntoPyramid(globals, &picture);
  auto write = [&](int16 refNum) -> OSErr {
    return made && TagAndWritePyr(&picture, refNum, kThumbnailJpegTask, false) ? ioErr : noErr;
  };
  OSErr err = SaveFileInFolder(&status->webImagesFolder, fileName.c_str(), kFileKindJPEG, write);
  DisposePyramidData(&picture);
  return err;
}

void emit_Generic_web_page_item(Globals* globals, const char* presetName, HTMLStatus* status) {
  if (status->column == 1) put(status, "<tr>");
  // The name is worked out once and used for both the link and the file, so the two agree. A
  // second call for the same preset would find the name taken and return a numbered one.
  std::string thumbnail = thumbnailFileName(GalleryThumbnailName(presetName, status));
  StartCell(presetName, thumbnail.c_str(), status, kThumbnailSide, kThumbnailSide);
  writeThumbnail(globals, status, thumbnail);
  nextColumn(status);
}

// Leaves the table, body and html tags open for FinishAndCloseWebPage. The folder's name goes
// through putName, so its bytes above 127 become entities and do not depend on the charset
// declared here.
void writeHead(HTMLStatus* status, const char* folderName) {
  put(status, "<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\r\r<html>\r<head>\r");
  put(status, "<meta http-equiv=\"content-type\" content=\"text/html;charset=ISO-8859-1\">\r");
  put(status, "<meta name=\"generator\" content=\"Mordavine Kesmara\"><title>Kesmara presets</title>\r</head>\r\r");
  put(status, "<body bgcolor=\"#ffffff\">\r<p><br>\r\r");
  put(status, "<font size=\"4\" face=\"Gill Sans,Verdana,Helvetica,Arial,Geneva\"><b>Kesmara presets from ");
  putName(status, folderName);
  put(status, "<br>\r</b></font></p>");
  put(status, "<table width=\"100%\" border=\"0\" cellspacing=\"12\" cellpadding=\"0\" align=\"center\">");
}

// Prepares what the cells rely on: the images folder, the frame slices in it, the column count and
// the page's head. Each step runs only if those before it succeeded, and the first error is
// returned.
OSErr OpenAndStartWebPage(const FSRef* page, const FSRef* folder, HTMLStatus* status, int32 kind, int32 columns) {
  status->columnsPerRow = std::min(columns, kMostColumns);
  FSRef pageFolder;
  OSErr err = GetParentDirectory(page, &pageFolder);
  if (!err) err = CreateNewFolderRefFromParentRefAndCName(&pageFolder, kGalleryImagesFolder, &status->webImagesFolder);
  for (const GalleryFrameSlice& slice : kGalleryFrameSlices)
    if (!err) err = SaveFileInFolder(&status->webImagesFolder, slice.fileName, kFileKindGIF,
                                   bytesWriter(slice.bytes, slice.length));
  int16 refNum = 0;
  // The page is opened and closed again with nothing written, so a page that cannot be opened ends
  // the run before any preset is read.
  if (!err) err = OpenAFileRef(page, &refNum, 1, kFileKindHTML);
  if (err) return err;
  if (OSErr closed = QemCloseFile(refNum)) return closed;
  status->column = 1;
  status->pageKind = kind;
  char folderName[256] = {};
  RefToCname(folder, folderName);
  writeHead(status, folderName);
  return noErr;
}

// Fills the last row with empty cells until nextColumn closes it and returns column to 1. After
// seven presets in five columns, column is 3 and three cells follow; after five or none it is 1
// already and nothing is added.
OSErr FinishAndCloseWebPage(const FSRef* page, HTMLStatus* status) {
  while (status->column > 1) emit_empty_web_page_item(status);
  put(status, "</table><br>\r</body></html>");
  // The writer points into status->page, so nothing may be appended to the page once it has been
  // made.
  return SaveFileThroughTemporary(page, kFileKindHTML, bytesWriter(status->page.data(), status->page.size()));
}

// Reads the node flags and the Finder info, so the catalogue call that fills info must ask for
// both.
bool isPreset(const FSCatalogInfo& info, const char* name) {
  FileInfo finder{};
  CatalogInfo_to_FileInfo(&info, &finder);
  return !(info.nodeFlags & kFSNodeIsDirectoryMask) &&
         MacFileKindMatches(name, finder.fileType, kPresetExtension, kPresetFileType);
}

}  // namespace

void WriteHTMLCharacter(uint8 c, HTMLStatus* status) {
  switch (c) {
    case '"': put(status, "&quot;"); break;
    case '&': put(status, "&amp;"); break;
    case '<': put(status, "&lt;"); break;
    case '>': put(status, "&gt;"); break;
    default:
      // The table starts at byte 128: byte 142 takes entry 14, "&eacute;". The parameter is
      // unsigned, which keeps the index within 0 to 127; callers holding a plain char must cast it
      // first.
      if (c >= 128) put(status, kHighEntities[c - 128]);
      else status->page += char(c);
  }
}

void ExcreteFileNameMinusExtensionsHTML(const char* name, int32 urlMode, HTMLStatus* status) {
  // StripAnyExtender works on the characters in place and does not change the string's own size,
  // so the resize cuts it at the new closing zero. A null name counts as empty.
  std::string base = name ? name : "";
  StripAnyExtender(base.data());
  base.resize(std::strlen(base.c_str()));
  for (char c : base) {
    auto byte = uint8(c);
    if (!urlMode) {
      // In URL mode only ASCII letters and digits stay as they are; the test against 128 holds
      // whatever the locale calls a letter. A space becomes %20 and an underscore %5f.
      WriteHTMLCharacter(byte, status);
    } else if (std::isalnum(byte) && byte < 128) {
      status->page += c;
    } else {
      // Room for the percent sign, two hex digits and the closing zero.
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02x", byte);
      status->page += escaped;
    }
  }
}

// Turns a preset's file name into a thumbnail name that no earlier call with this status has
// returned, and records it there. Two presets may end up with the same name once extensions are
// stripped and characters replaced.
std::string GalleryThumbnailName(const char* presetFileName, HTMLStatus* status) {
  std::string base = presetFileName ? presetFileName : "";
  StripAnyExtender(base.data());
  base.resize(std::min(std::strlen(base.c_str()), kMostThumbnailNameBytes));
  MakeCFilenameNonWeirdForHTMLDisplay(base.data());
  for (char& c : base)
    if (uint8(c) >= 127) c = '_';
  // An empty name would leave only the extension, and a leading dot hides a file on the Mac.
  if (base.empty() || base[0] == '.') base.insert(0, "_");
  std::string name = base;
  // Names are compared in lower case, since Mac volumes usually ignore case and "Sea" and "sea"
  // would then be one file.
  auto key = [](std::string text) {
    for (char& c : text) c = char(std::tolower(uint8(c)));
    return text;
  };
  // Each try starts from base, so a third "Sea" becomes "Sea 3" and not "Sea 2 3".
  for (int32 number = 2; status->thumbnailNames.count(key(name)); ++number) name = base + " " + std::to_string(number);
  status->thumbnailNames.insert(key(name));
  return name;
}

OSErr IterateAndWriteAny_presets_web_page(Globals* globals, const FSRef* page, const FSRef* folder, int32 kind) {
  HTMLStatus status{};
  status.boldNames = 0;
  if (OSErr err = OpenAndStartWebPage(page, folder, &status, kind, kGalleryColumns)) return err;
  FSIterator iterator = nullptr;
  // The page is finished below even if the folder cannot be iterated; its table then holds no
  // presets.
  if (FSOpenIterator(folder, kFSIterateFlat, &iterator) == noErr) {
    FSCatalogInfo info{};
    FSRef item{};
    uint32 count = 0;
    // Items are fetched one at a time, so info and item describe the same file. The walk is flat:
    // subfolders are not entered, and isPreset passes over them.
    while (FSGetCatalogInfoBulk(iterator, 1, &count, kFSCatInfoNodeFlags | kFSCatInfoFinderInfo, &info, &item) ==
               noErr &&
           count == 1) {
      char name[256] = {};
      RefToCname(&item, name);
      if (!isPreset(info, name)) continue;
      // Without this, a preset whose read leaves the preview untouched would show the picture of
      // the one before it.
      Build_blank_preview(globals);
      ReadSettingsFileSwitchably_ref(globals, &item, kReadPreviewOnly, nullptr);
      emit_Generic_web_page_item(globals, name, &status);
    }
    FSCloseIterator(iterator);
  }
  OSErr err = FinishAndCloseWebPage(page, &status);
  SetThemeCursor(kThemeArrowCursor);
  return err;
}

OSErr IterateAndWriteGeneric_presets_web_page(Globals* globals, const FSRef* page, const FSRef* folder, int32 kind) {
  return IterateAndWriteAny_presets_web_page(globals, page, folder, kind);
}

// A nonzero result from the folder prompt ends the command before the second dialog. No page is
// written in this function itself: the chosen folder and the default page name are handed to the
// save prompt.
void BuildGenericWebPage(Globals* globals, WindowRef parent) {
  FSRef folder;
  if (PromptForFolder(globals, &folder, parent, kGalleryFolderMessage) != 0) return;
  PromptSaveWithNav(globals, FourCC("TEXT"), FourCC("sfri"), kNavKindFolderOrPage, kDefaultGalleryPageName, &folder,
                    parent);
}
