// Writing the layered Photoshop document of the current planet to a file.
//
// Owns the export: the export pyramid (Storage.exportPyramid, taken for the
// export and freed after it), the IPTC and EXIF blocks, the size check and
// the file. The eleven layers are rendered one after another into that one
// pyramid by the renderer the caller passes, just before each is written.
// The file is written whole or not at all: the new document goes to a
// temporary file in the target's folder and replaces the target only when
// every byte is written; a cancelled, refused or failed export leaves the
// old file as it was and applies no custom icon, type or creator. It does
// not show the progress window or save the host's request state: its
// caller does (plugin/LayeredExport.h).
#pragma once

#include "files/PsdDocument.h"
#include "platform/files/FileTypes.h"
#include "pyramids/PyramidDescriptor.h"

// No memory for the export pyramid.
constexpr OSErr kExportPyramidMemoryErr = -99;
// The document's layers do not fit the format's 4-byte section lengths.
constexpr OSErr kPsdDocumentTooLargeErr = 402;

constexpr char kPsdTooLargeMessage[] = "The picture is too large for a layered Photoshop file.";
constexpr char kPsdTooLargeExplanation[] =
    "Its eleven layers would need more than 2 GB. Export a smaller picture, or a lower bit depth.";

// Renders layer table entry index (0..10) of the document into the export
// pyramid; sets *cancelled when the user cancels. Globals.result non-zero
// afterwards, without a cancel, is a failure.
using PsdLayerRenderer = void (*)(Globals* globals, PyramidDescriptor* exportPyramid, int32 index, uint8* cancelled);

// True when every section length of the document fits its 4-byte field.
bool PsdDocumentFits(const PSDdoc& doc, Globals* globals);

// Writes the document over target, an existing file. noErr; userCanceledErr
// when cancelled; kPsdDocumentTooLargeErr before anything is rendered;
// kExportPyramidMemoryErr; a render failure's result; or the first file
// error. With a result already in Globals.result nothing is done and that
// result is answered.
OSErr ReallyWritePSDFile_core(Globals* globals, const FSRef* target, uint8* cancelled, const PSDdoc* doc,
                              PsdLayerRenderer renderLayer);
