// Thin wrappers through which settings reach the host's scripting suites.
//
// Each wrapper reaches the descriptor parameters through
// Globals.filterRecord. None checks that the suites exist, except
// HostDescriptorAvailable, which callers ask first.
#pragma once

#include "core/Globals.h"

// True when the host offers descriptor parameters with complete read
// (version 0, 18 procedures) and write (version 0, at least 16) suites.
bool HostDescriptorAvailable(const Globals* globals);
// True when the host holds a descriptor for the plug-in to read.
bool HostHoldsDescriptor(const Globals* globals);
// True when the host's play information asks to display the dialog.
bool HostPlayDialog(const Globals* globals);

PIReadDescriptor ZHostOpenReader(Globals* globals, DescriptorKeyIDArray keys);
// Closes the reader and disposes and nulls the host's descriptor.
OSErr HostCloseReader(Globals* globals, PIReadDescriptor* reader);
bool HostGetKey(Globals* globals, PIReadDescriptor reader, DescriptorKeyID* key, DescType* type,
                int32* flags);
OSErr HostGetInt(Globals* globals, PIReadDescriptor reader, int32* value);
OSErr HostGetFloat(Globals* globals, PIReadDescriptor reader, double* value);
OSErr HostGetBool(Globals* globals, PIReadDescriptor reader, Boolean* value);
OSErr HostGetEnum(Globals* globals, PIReadDescriptor reader, DescriptorEnumID* value);

PIWriteDescriptor HostOpenWriter(Globals* globals);
// Closes the writer, stores the new descriptor for the host and clears recordInfo.
OSErr HostCloseWriter(Globals* globals, PIWriteDescriptor* writer);
OSErr HostPutInt(Globals* globals, PIWriteDescriptor writer, DescriptorKeyID key, int32 value);
OSErr HostPutFloat(Globals* globals, PIWriteDescriptor writer, DescriptorKeyID key, const double* value);
OSErr HostPutBool(Globals* globals, PIWriteDescriptor writer, DescriptorKeyID key, Boolean value);
OSErr HostPutEnum(Globals* globals, PIWriteDescriptor writer, DescriptorKeyID key, DescType type,
                  DescriptorEnumID value);
