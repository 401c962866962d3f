#include "dialog/Alerts.h"

#include "platform/toolbox/StandardAlert.h"

int16 ShowOSAlertoid(const char* message, const char* explanation) {
  return StandardCautionAlert(message, explanation);
}

// Not built yet: there are no nib windows to show.
void ShowTarvelAlertoid(const char*, QemZReply*) {}
