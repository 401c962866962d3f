// Promised-file drags out of the main dialog: the memory well drags the
// preset file of the memory dot it shows, the layered-document button a
// layered document of the current planet. The file is made only when the
// desktop has chosen the folder, by the send procedure, under a free name
// ("Kesmara settings.q1q", then "Kesmara settings 2.q1q", ...).
//
// The send procedure answers its failure to the platform and leaves no
// file behind: a dot whose file is missing, a copy or an export that fails
// or is cancelled removes the file it made. Nothing here is shown to the
// user except what the layered-document writer shows itself (progress,
// its own errors). Not the place for drops into the dialog (FileDrops.h).
#pragma once

#include "core/Globals.h"
#include "windows/QemZReply.h"

// Drag kinds (QemZReply.dragKind) and the item references of their drags.
constexpr int32 kDragKindMemoryDot = 2;
constexpr int32 kDragKindLayeredDocument = 3;
constexpr DragItemRef kMemoryDotDragItem = 393;
constexpr DragItemRef kLayeredDocumentDragItem = 392;

// The names the promised files are made under.
inline constexpr char kDraggedPresetName[] = "Kesmara settings.q1q";
inline constexpr char kDraggedDocumentName[] = "Kesmara image.psd";

// Starts and tracks a promised-file drag from a control whose 'Zuzr'
// property holds the main reply; nothing without one. The caller keeps
// and releases the icon (null: no drag image).
void PerformDragFromControl(EventRef event, ControlRef control, OSType fileType, OSType creator, IconRef icon,
                            DragItemRef itemRef, int32 kind);
// The layered-document drag of the drag button (DragButtonDragProc).
OSStatus PerformDragFromPSDSender(EventRef event, ControlRef control);
// The shown memory dot's file dragged out of the well.
OSStatus PerformDragFromMemorywell(EventRef event, HIViewRef well);

// Adds the two promise flavours ('phfs', then the promised one without
// data, both not saved) to a drag item; the first error.
OSErr AddDragItemFlavorTypePromiseHFS(DragRef drag, DragItemRef itemRef, OSType fileType, OSType creator,
                                      UInt16 finderFlags, FlavorType promisedFlavor);
// A 48 x 48 picture of the icon as the drag image, centred on the mouse;
// nothing for a null icon or when it cannot be made.
void AddDragImage_CGImage_icon(DragRef drag, IconRef icon);

// The send procedure behind QemZReply.dragSendProc (refCon: the reply).
OSErr MyDragSendData_send_a_file_somewhither_Proc(FlavorType flavorType, void* refCon, DragItemRef itemRef,
                                                  DragRef drag);
// The folder the drag was dropped on; paramErr when the drop location is
// no alias.
OSErr GetDropDirectory_as_ref(DragRef drag, FSRef* folder);
