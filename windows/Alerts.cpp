/*
 * Forwards both texts to the toolbox's caution alert.
 */
#include "windows/Alerts.h"

#include "platform/toolbox/StandardAlert.h"

int16 ShowOSAlertoid(const char* message, const char* explanation) {
  return StandardCautionAlert(message, explanation);
}
