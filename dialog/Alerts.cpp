#include "dialog/Alerts.h"

#include "platform/toolbox/StandardAlert.h"

int16 ShowOSAlertoid(const char* message, const char* explanation) {
  return StandardCautionAlert(message, explanation);
}

// Not built yet: there are no nib windows to show.
void ShowTarvelAlertoid(const char*, QemZReply*) {}

// Not built yet: there is no progress window.
void MondoProgressUpdate(Globals*, int32, int32, int32) {}
