// File Manager stand-in: walking the direct entries of a folder.
//
// The entries are those the folder held when the iterator was opened,
// sorted by their bytes; sidecars ("._name") are never among them. An
// entry that has gone since is passed over. Each step gives the catalog
// information asked for and the entries' references; an entry whose sidecar
// cannot be read is given zero Finder information and resource fork size
// rather than ending the walk. The walk answers errFSNoMoreItems, with no
// item, once every entry has been given.
#pragma once

#include "platform/files/FileTypes.h"
#include "platform/mactypes/MacErrors.h"

struct OpaqueFSIterator;
using FSIterator = OpaqueFSIterator*;

constexpr uint32 kFSIterateFlat = 0;  // the folder's own entries only (the one kind there is)

// Opens a walk over a folder; errFSNotAFolder for a file.
OSErr FSOpenIterator(const FSRef* container, uint32 iteratorFlags, FSIterator* iterator);

// Gives up to maximumObjects entries: their catalog information as
// whichInfo asks (catalogInfos may be null) and their references (refs may
// be null); actualObjects receives how many.
OSErr FSGetCatalogInfoBulk(FSIterator iterator, uint32 maximumObjects, uint32* actualObjects,
                           FSCatalogInfoBitmap whichInfo, FSCatalogInfo* catalogInfos, FSRef* refs);

OSErr FSCloseIterator(FSIterator iterator);
