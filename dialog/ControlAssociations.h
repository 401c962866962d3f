// The control association table of the main dialog "xparams".
//
// Every control of the main dialog is named by its item number (control ID
// {'MVPP', N}). The table says for each item what kind it is and, for the 23
// slider pairs, which edit box shows the slider's number and the range a
// typed number is held to. The stash walks the 37 items that carry settings
// in one fixed order (kStashOrder). The table is constant; nothing here
// touches a window.
#pragma once

#include <array>

#include "platform/mactypes/MacTypes.h"

// Item kinds.
constexpr int32 kItemTypeNone = -1;
constexpr int32 kItemTypeSliderPair = 0;
constexpr int32 kItemTypeStaticText = 1;
constexpr int32 kItemTypeEditText = 2;  // never stored; GetStrictItemType's answer for a pair's box
constexpr int32 kItemTypeCheckbox = 3;
constexpr int32 kItemTypePushButton = 7;
constexpr int32 kItemTypeColorSwatch = 8;
constexpr int32 kItemTypeBall = 9;
constexpr int32 kItemTypePopup = 13;
constexpr int32 kItemTypeBallDegrees = 17;  // no item: a ball stashed and read as an angle in degrees
constexpr int32 kItemTypeAbout = 18;
constexpr int32 kItemTypeMemoryDot = 25;
constexpr int32 kItemTypeThumbnailWell = 26;

// Pair roles.
constexpr int32 kPairRoleSlider = 0;
constexpr int32 kPairRoleEditText = 2;

// Items the dialog's code names.
constexpr int16 kItemLoadClouds = 17;
constexpr int16 kItemPreview = 18;
constexpr int16 kItemAbout = 25;
constexpr int16 kItemSavePreset = 26;
constexpr int16 kItemLoadPreset = 35;
constexpr int16 kItemFactory = 27;
constexpr int16 kItemPsdDragButton = 71;
constexpr int16 kItemRandomize = 72;
constexpr int16 kItemLayerPopup = 73;
constexpr int16 kItemUndo = 74;
constexpr int16 kItemRandomSeed = 75;
constexpr int16 kItemPresetName = 76;
constexpr int16 kItemInfo = 116;
constexpr int16 kItemPhotoLibrary = 118;
constexpr int16 kItemMemoryWell = 119;
constexpr int16 kItemMemoryGroup = 120;
constexpr int16 kItemWebPage = 150;

struct ControlAssociations {
  int32 itemType;
  int32 pairRole;    // pair members only: kPairRoleSlider or kPairRoleEditText
  int32 minValue;
  int32 maxValue;
  int16 textItem;    // a pair's edit box, else -1
  int16 sliderItem;  // a pair's slider; the item itself for buttons, boxes, balls...; else -1
};

// The table lookup; pairRole is left 0.
ControlAssociations GetAssociations(int32 item);
// Fills the record from the table; pairRole only for pair members, else
// left as the caller had it.
void NiceGetAssociations(int32 item, ControlAssociations* associations);
// The item's kind, with kItemTypeEditText for a pair's edit box.
int32 GetStrictItemType(int32 item);
// The kinds of item whose commands both the refresh and the undo rule
// count: a slider (not its edit box), a check box, a push button, a colour
// swatch, a ball, the pop-up.
bool CountedItemKind(int16 item);

// The 37 items the stash walks, in order.
inline constexpr std::array<int16, 37> kStashOrder = {
    48, 52, 105,                                              // check boxes
    7,  8,  9,   19,  20,  14,  29,                           // colour swatches
    12, 11, 10,  13,  37,  39,  43, 45, 47, 51,               // sliders
    21,                                                       // check box
    55, 57, 59,  61,  107, 110, 114, 63, 69, 65, 67, 103, 98,  // sliders
    73,                                                       // popup
    112, 100,                                                 // balls
};
