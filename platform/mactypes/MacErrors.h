// The platform's result codes that the stand-ins answer with.
//
// The values are the platform's own, so code written against the platform
// compares against the numbers it always has. File-system failures from the
// system are reported as the nearest of these (see platform/resources and
// platform/files/PosixErrors.h):
// missing file fnfErr, refused access permErr, full disk or size limit
// dskFulErr, anything else ioErr. A file too short for its header answers
// eofErr; any other inconsistency in a file answers mapReadErr.
#pragma once

#include <cstdint>

using OSErr = int16_t;
using OSStatus = int32_t;

constexpr OSErr noErr = 0;
constexpr OSErr paramErr = -50;
constexpr OSErr memFullErr = -108;
constexpr OSErr userCanceledErr = -128;

constexpr OSErr dskFulErr = -34;      // disk full, or the file size limit reached
constexpr OSErr ioErr = -36;          // any other input/output failure
constexpr OSErr bdNamErr = -37;       // a name the file system cannot take
constexpr OSErr eofErr = -39;         // the file ends before its header does, or a read passed the end
constexpr OSErr posErr = -40;         // a position before the start of a fork
constexpr OSErr tmfoErr = -42;        // too many resource files open
constexpr OSErr fnfErr = -43;         // no such file or folder
constexpr OSErr wPrErr = -44;         // the volume is read-only
constexpr OSErr fBsyErr = -47;        // the item is busy (a folder that is not empty)
constexpr OSErr dupFNErr = -48;       // the name is taken
constexpr OSErr opWrErr = -49;        // open read-only already, asked for writing
constexpr OSErr rfNumErr = -51;       // no such open fork
constexpr OSErr permErr = -54;        // the system refused access
constexpr OSErr wrPermErr = -61;      // a change asked of a file opened read-only
constexpr OSErr dirNFErr = -120;      // no such folder, or a path through something not a folder
constexpr OSErr resNotFound = -192;   // no such resource, or not a resource handle
constexpr OSErr resFNotFound = -193;  // no such open resource file
constexpr OSErr addResFailed = -194;  // AddResource refused (see Resources.h)
constexpr OSErr rmvResFailed = -196;  // RemoveResource given something not a resource
constexpr OSErr resAttrErr = -198;    // a changed resource cannot be released
constexpr OSErr mapReadErr = -199;    // the file is damaged
constexpr OSErr notAFileErr = -1302;  // the path names a folder or device
constexpr OSErr errFSBadFSRef = -1401;      // a file reference that names no absolute path
constexpr OSErr errFSNotAFolder = -1407;    // a folder was expected
constexpr OSErr errFSNoMoreItems = -1417;   // a folder walk has passed its last item
constexpr OSErr errFSForkExists = -1421;    // the resource fork is there already
constexpr OSErr afpAccessDenied = -5000;    // the system refused access to a file or folder

// Toolbox: events, objects, controls and drags.
constexpr OSStatus eventClassIncorrectErr = -9864;  // a parameter of the wrong event class was asked for
constexpr OSStatus eventHandlerAlreadyInstalledErr = -9866;
constexpr OSStatus eventInternalErr = -9868;
constexpr OSStatus eventKindIncorrectErr = -9869;
constexpr OSStatus eventParameterNotFoundErr = -9870;
constexpr OSStatus eventNotHandledErr = -9874;      // let the next handler, or the standard one, act
constexpr OSStatus eventLoopTimedOutErr = -9875;
constexpr OSStatus eventLoopQuitErr = -9876;        // the input ended while a loop waited
constexpr OSStatus hiObjectClassExistsErr = -22080;
constexpr OSStatus hiObjectClassHasInstancesErr = -22081;
constexpr OSStatus hiObjectClassNotFoundErr = -22082;  // our own: no class of that ID is registered
constexpr OSStatus controlPropertyNotFoundErr = -5603;
constexpr OSStatus errDataNotSupported = -30581;    // the control keeps no data of that tag
constexpr OSStatus errUnknownControl = -30584;
constexpr OSStatus errCouldntSetFocus = -30585;
constexpr OSStatus errNoRootControl = -30586;
constexpr OSStatus errInvalidPartCode = -30588;
constexpr OSStatus errDataSizeMismatch = -30591;    // a buffer of another size than the tag's
constexpr OSStatus errInvalidWindowRef = -5600;
constexpr OSStatus badDragRefErr = -1850;       // no live drag of that reference
constexpr OSStatus badDragItemErr = -1851;
constexpr OSStatus badDragFlavorErr = -1852;
constexpr OSStatus duplicateFlavorErr = -1853;
constexpr OSStatus cantGetFlavorErr = -1854;
constexpr OSStatus duplicateHandlerErr = -1855;
constexpr OSStatus handlerNotFoundErr = -1856;
constexpr OSStatus dragNotAcceptedErr = -1857;
constexpr OSStatus errIBNibNotFound = -10960;       // our own: the bundle holds no nib of that name
constexpr OSStatus errIBWindowNotFound = -10961;    // our own: the nib holds no window of that name
constexpr OSStatus errIBNibDamaged = -10962;        // our own: the nib file cannot be read
constexpr OSStatus errIconNotFound = -2580;         // our own: no icon file or registration
