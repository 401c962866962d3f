#include "pyramids/PyramidPictures.h"

void CopyPyr4ToPaint(const PyramidDescriptor*, int32) {}
PicHandle MakePictFromPyr(const PyramidDescriptor*, int32) { return nullptr; }
