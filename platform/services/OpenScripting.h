// Open Scripting Architecture stand-in: the AppleScript component, for the
// small scripts the plug-in sends to other applications.
//
// The component compiles the one form of script the program writes:
// statements one a line, "tell application "NAME"" ... "end tell" around
// "activate" and "import from "PATH"", strings in double quotes with \" and
// \\ escapes. Every script compiled is first appended to the file named by
// $KESMARA_SCRIPT_LOG (when set), followed by a line "-- end of script", so
// that what was sent can be looked at. Running "import from" in a tell
// block hands the path, as one argument, to the import command: the program
// named by $KESMARA_PHOTO_IMPORT, else the desktop's opener
// (LaunchServices.h); "activate" does nothing, as the import brings the
// application forward. Text the component does not understand fails to
// compile; a failing import ends the run with a script error whose message
// can be had as text.
#pragma once

#include <string>

#include "platform/mactypes/MacErrors.h"
#include "platform/mactypes/MacTypes.h"

struct OpaqueComponentInstance;
using ComponentInstance = OpaqueComponentInstance*;
using OSAID = uint32;
using OSAError = OSStatus;
using DescType = OSType;

constexpr OSType kOSAComponentType = FourCC("osa ");
constexpr OSType kAppleScriptSubtype = FourCC("ascr");
constexpr DescType typeChar = FourCC("TEXT");
constexpr DescType typeNull = FourCC("null");
// An alias to a file or folder: its data is the item's absolute path.
constexpr DescType typeAlias = FourCC("alis");
// A file reference: its data is an FSRef (platform/files/FileTypes.h).
constexpr DescType typeFSRef = FourCC("fsrf");
constexpr OSErr errAECoercionFail = -1700;
constexpr OSType kOSAErrorMessage = FourCC("errs");
constexpr OSAID kOSANullScript = 0;
constexpr long kOSAModeNull = 0;
constexpr OSAError errOSAScriptError = -1753;
constexpr OSAError errOSASyntaxError = -2740;
constexpr OSAError errOSAInvalidID = -1751;

struct AEDesc {
  DescType descriptorType = typeNull;
  std::string data;
};

// The component of that type and subtype; null when there is none.
ComponentInstance OpenDefaultComponent(OSType componentType, OSType componentSubType);
OSErr CloseComponent(ComponentInstance component);

OSErr AECreateDesc(DescType type, const void* data, long size, AEDesc* result);
OSErr AEDisposeDesc(AEDesc* desc);
void AEInitializeDescInline(AEDesc* desc);
// A descriptor as another type: a copy for the same type, an alias as a
// file reference; errAECoercionFail for anything else (or a path too long
// for a reference).
OSErr AECoerceDesc(const AEDesc* desc, DescType toType, AEDesc* result);

OSAError OSACompile(ComponentInstance component, const AEDesc* source, long modeFlags, OSAID* compiledScript);
OSAError OSAExecute(ComponentInstance component, OSAID compiledScript, OSAID context, long modeFlags, OSAID* result);
// The last run's error message ('errs') as text.
OSAError OSAScriptError(ComponentInstance component, OSType selector, DescType desiredType, AEDesc* result);
// A value as text.
OSAError OSADisplay(ComponentInstance component, OSAID value, DescType desiredType, long modeFlags, AEDesc* result);
OSAError OSADispose(ComponentInstance component, OSAID id);
