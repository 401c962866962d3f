#include "platform/services/NavServices.h"

bool NavServicesAvailable() { return false; }
