// Completing a cloud source's URL template with the date.
//
// The clock is the program's (Clock.h: 8 hours behind UTC, split without
// time-zone conversion). Time modes: 0 the URL as stored; 1 appends
// "YYMMDD1200.gif" of 48 hours ago; 2 appends "YYMMDDHH00.gif" of now, the
// hour taken down to a multiple of 3; 3 expands the time tokens of the
// template for 48 hours ago. Any other mode leaves the URL.
//
// Tokens, two characters each: >c century, >y year mod 100, >m month, >d
// day, >h hour, >i >j >k >l >n the hour taken down to a multiple of 3, 4,
// 6, 8 and 12 (all two digits); >p month and >q day without a leading zero.
// A '>' that starts no token is copied as it stands.
#pragma once

#include "clouds/CloudDescriptor.h"

constexpr uint32 kSecondsIn48Hours = 172800;

// Expands the tokens of the C string url in place, for the clock reading
// seconds; the result is never longer than the template.
void ExpandTimeTokens(char* url, uint32 seconds);

// Completes d->url by d->timeMode for the clock reading now; false, with the
// URL unchanged, when the completed URL would not fit its field.
bool CompleteCloudURL(CloudDescriptor* d, uint32 now);
