// Hand-offs to other applications: the maker's home page and a finished
// gallery page opened in the browser (Launch Services), and the planet sent
// to the photo library as a layered document beside the private temporary
// folder with a script that asks the library to import it (the scripting
// component).
//
// The script is the library's short tell block; the file's path goes into
// it as a quoted string with its quotes and backslashes escaped, so no path
// can end the string early. The document outlives the run, as the library
// may read it after the program ended; a later start's sweep removes it
// once it is a day old (FindFolder.h).
#pragma once

#include <string>

#include "core/Globals.h"
#include "platform/files/FileTypes.h"
#include "platform/services/OpenScripting.h"

// The warning a 32-bit document gets before it goes to the photo library.
inline constexpr char kPhotoDepthWarning[] = "iPhoto and 32-bit images";
inline constexpr char kPhotoDepthExplanation[] = "iPhoto may not understand 32-bit images.";
inline constexpr char kBrowserFailedMessage[] = "Web browser couldn't be opened.";
inline constexpr char kGalleryNotOpenedMessage[] = "The gallery page couldn't be opened.";
inline constexpr char kImportFailedMessage[] = "iPhoto couldn't import the planet.";

// Opens the address (Mac Roman text); Launch Services' status, or 0 when the
// text is null or is not an address.
int LaunchURLCString(const char* text);
// Opens the file with its default application; the status.
int LaunchFileInBrowser(const FSRef* ref);
// Opens a gallery page just written; when it cannot be opened, an alert
// says so and names the page's path, so the user can open it by hand.
void OpenWrittenGalleryPage(const FSRef* page);
// Opens the home page; an alert when that fails.
void SendUserToMVHomePage();

// The warning for 32-bit documents, then ExportToiPhoto.
int16 ExportToiPhoto_with_warning(Globals* globals);
// Writes the layered document into the temporary folder, moves it out into
// the folder beside it (the private folder goes when the program ends;
// under a name with random letters added when its own is taken there) and
// runs the import script on it there; the first failure, 0 for a cancelled
// export (no script runs), else the script run's status. When the document
// cannot be moved out, no script runs and an alert says so; when the
// import fails, an alert names the document.
int16 ExportToiPhoto(Globals* globals);

// The document's name for a time: "from Kesmara 2007 03 09 14 05 59.psd",
// which it keeps where that name is free.
std::string PhotoImportFileName(int32 year, int32 month, int32 day, int32 hour, int32 minute, int32 second);
// The import script for a POSIX path.
std::string PhotoImportScript(const std::string& posixPath);

// Compiles and runs a script; result (may be null) receives the script's
// value, or its error message after a script error, as text.
int LowRunAppleScript(const char* text, long length, AEDesc* result);
int SimpleRunAppleScript(const char* text);
