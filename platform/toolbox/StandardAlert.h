// Standard caution alert stand-in.
//
// Until real windows exist, an alert is shown by printing its message and
// explanation (converted from Mac Roman) on stderr and is recorded, so that
// tests can see which alerts a step raised. The alert is dismissed at once
// with its default button (1).
#pragma once

#include <string>
#include <vector>

#include "platform/mactypes/MacTypes.h"

struct RecordedAlert {
  std::string message;      // Mac Roman, as the caller gave it
  std::string explanation;  // Mac Roman
};

// Shows a caution alert and answers the button that dismissed it.
int16 StandardCautionAlert(const char* message, const char* explanation);

// Test support: the alerts shown since the last clear, oldest first.
const std::vector<RecordedAlert>& RecordedAlerts();
void ClearRecordedAlerts();
// Test support: keep alerts off stderr (they are still recorded).
void SetAlertsQuiet(bool quiet);
