// Dates of the File Manager: the current UTC time and conversion between
// UTCDateTime (seconds since 1904) and the system's timespec (since 1970).
//
// Times before 1904 become 1904; the fraction keeps 1/65536 of a second.
#pragma once

#include <ctime>

#include "platform/files/FileTypes.h"
#include "platform/mactypes/MacErrors.h"

// The current time; paramErr for a null output.
OSErr GetUTCDateTime(UTCDateTime* now);

UTCDateTime UTCDateTimeFromTimespec(const timespec& time);
timespec TimespecFromUTCDateTime(const UTCDateTime& date);
