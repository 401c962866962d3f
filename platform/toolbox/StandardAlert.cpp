#include "platform/toolbox/StandardAlert.h"

#include <cstdio>

#include "platform/cf/MacRoman.h"

namespace {

constexpr int16 kAlertStdAlertOKButton = 1;

std::vector<RecordedAlert>& alerts() {
  static auto* shown = new std::vector<RecordedAlert>;
  return *shown;
}

bool quietAlerts = false;

}  // namespace

int16 StandardCautionAlert(const char* message, const char* explanation) {
  RecordedAlert alert{message ? message : "", explanation ? explanation : ""};
  if (!quietAlerts) {
    std::fprintf(stderr, "Kesmara: %s\n", MacRomanToUTF8(alert.message).c_str());
    if (!alert.explanation.empty())
      std::fprintf(stderr, "  %s\n", MacRomanToUTF8(alert.explanation).c_str());
  }
  alerts().push_back(std::move(alert));
  return kAlertStdAlertOKButton;
}

const std::vector<RecordedAlert>& RecordedAlerts() { return alerts(); }
void ClearRecordedAlerts() { alerts().clear(); }
void SetAlertsQuiet(bool quiet) { quietAlerts = quiet; }
