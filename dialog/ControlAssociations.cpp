/*
 * Classifies an item number by searching constant lists, and derives the other answers from that
 * one lookup. GetAssociations gives both members of a slider pair the same record;
 * NiceGetAssociations and GetStrictItemType then tell slider from edit box by comparing the item
 * with textItem. No state is kept, so calls may come in any order.
 */
#include "dialog/ControlAssociations.h"

#include <algorithm>

#include "core/SliderSettings.h"

namespace {

struct SliderPair {
  int16 slider;
  int16 text;
};

// Slider first, then its edit box. A number may stand in one list or pair only, since the lookup
// stops at its first match.
constexpr SliderPair kSliderPairs[] = {
    {10, 77},  {11, 78},  {12, 79},  {13, 80},  {37, 86},   {39, 85},   {43, 87},   {45, 88},
    {47, 89},  {51, 83},  {55, 90},  {57, 91},  {59, 92},   {61, 93},   {63, 94},   {65, 81},
    {67, 82},  {69, 95},  {98, 99},  {103, 104}, {107, 108}, {110, 111}, {114, 115},
};

constexpr int16 kStaticTexts[] = {4,  15, 22, 23, 24, 36, 38, 40, 42,  44,  46,  49,  50,  53,  54,
                                  56, 58, 60, 62, 64, 66, 68, 70, 76, 97, 102, 109, 113, 146};
constexpr int16 kCheckboxes[] = {21, 48, 52, 105};
constexpr int16 kPushButtons[] = {17, 26, 27, 32, 33, 35, 71, 72, 74, 75, 116, 118, 150};
constexpr int16 kColorSwatches[] = {7, 8, 9, 14, 19, 20, 29};
constexpr int16 kBalls[] = {100, 112};
constexpr int16 kFirstMemoryDot = 121;
constexpr int16 kLastMemoryDot = 145;

template <size_t N>
bool listed(const int16 (&items)[N], int32 item) {
  return std::find(std::begin(items), std::end(items), item) != std::end(items);
}

// An item that stands for itself: its own slider item, no edit box.
ControlAssociations self(int32 type, int32 item) {
  return ControlAssociations{type, 0, 0, 100, -1, int16(item)};
}

}  // namespace

// Items 10 and 77 both give slider 10 and text 77. An item found nowhere, such as 120, gets
// kItemTypeNone with -1 for both items.
ControlAssociations GetAssociations(int32 item) {
  for (const SliderPair& pair : kSliderPairs)
    if (item == pair.slider || item == pair.text)
      return ControlAssociations{kItemTypeSliderPair, 0, kSliderPairMinimum, kSliderPairMaximum, pair.text, pair.slider};
  if (listed(kStaticTexts, item)) return ControlAssociations{kItemTypeStaticText, 0, 0, 100, -1, -1};
  if (listed(kColorSwatches, item)) return ControlAssociations{kItemTypeColorSwatch, 0, 0, 100, -1, -1};
  if (listed(kCheckboxes, item)) return self(kItemTypeCheckbox, item);
  if (listed(kPushButtons, item)) return self(kItemTypePushButton, item);
  if (listed(kBalls, item)) return self(kItemTypeBall, item);
  if (item == kItemLayerPopup) return self(kItemTypePopup, item);
  if (item == kItemAbout) return self(kItemTypeAbout, item);
  if (item == kItemMemoryWell) return self(kItemTypeThumbnailWell, item);
  if (item >= kFirstMemoryDot && item <= kLastMemoryDot) return self(kItemTypeMemoryDot, item);
  return ControlAssociations{kItemTypeNone, 0, 0, 100, -1, -1};
}

void NiceGetAssociations(int32 item, ControlAssociations* associations) {
  // Saved first because the assignment below overwrites the whole record and would reset the role
  // to 0.
  int32 role = associations->pairRole;
  *associations = GetAssociations(item);
  associations->pairRole = role;
  if (associations->itemType == kItemTypeSliderPair)
    associations->pairRole = item == associations->textItem ? kPairRoleEditText : kPairRoleSlider;
}

int32 GetStrictItemType(int32 item) {
  ControlAssociations associations = GetAssociations(item);
  if (associations.itemType == kItemTypeSliderPair && item == associations.textItem) return kItemTypeEditText;
  return associations.itemType;
}

// Uses the strict type so that a pair counts once: slider 10 is counted, its box 77 comes back as
// edit text and is not.
bool CountedItemKind(int16 item) {
  switch (GetStrictItemType(item)) {
    case kItemTypeSliderPair:
    case kItemTypeCheckbox:
    case kItemTypePushButton:
    case kItemTypeColorSwatch:
    case kItemTypeBall:
    case kItemTypePopup:
      return true;
    default:
      return false;
  }
}
