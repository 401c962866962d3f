#include "plugin/PreviewDisplay.h"

// Not built yet: there is no dialog preview to show.
void MaybeUpdateProgressivePreview(Globals*, int32) {}
