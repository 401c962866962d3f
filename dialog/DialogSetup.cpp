/*
 * Prepares the main dialog's window after it is loaded and undoes that work before it is disposed.
 * The set-up first records the window and rebuilds the callback slots, then fills the controls,
 * and afterwards attaches pointers, timers, handlers and icons. The reply and Globals are shared
 * by address with controls and event handlers, so both must outlive the window.
 * TearDownMacGUITarvel needs the window still alive, because it finds the drag button through it.
 */
#include "dialog/DialogSetup.h"

#include "core/Storage.h"
#include "dialog/CommandDispatch.h"
#include "dialog/ControlAssociations.h"
#include "dialog/MemdotThumbnail.h"
#include "dialog/MemoryDots.h"
#include "dialog/PreviewWindowHandlers.h"
#include "dialog/SettingsTransfer.h"
#include "dialog/SliderTyping.h"
#include "dialog/ZoomButtons.h"
#include "platform/toolbox/CarbonEvents.h"
#include "platform/toolbox/Controls.h"
#include "platform/toolbox/Icons.h"
#include "platform/toolbox/Toolbox.h"
#include "render/DialogPreview.h"
#include "windows/DialogItems.h"
#include "windows/NibWindows.h"

namespace {

// Upper bound of the scan for edit boxes; an edit box numbered above it would get no keyboard
// handler.
constexpr int16 kLastDialogItem = 199;
constexpr EventTypeSpec kKeyboardEvents[] = {{kEventClassTextInput, kEventTextInputUnicodeForKeyEvent}};

struct ButtonIcon {
  int16 item;
  const char* file;
  OSType type;
  bool asProperty;
};

// Only item 71 has asProperty set, and it is also the one button whose content property the
// teardown reads and releases.
constexpr ButtonIcon kButtonIcons[] = {
    {118, "iphoto3", FourCC("iPho"), false},  {27, "factory2", FourCC("FACT"), false},
    {72, "bigdice", FourCC("Dice"), false},   {74, "undo", FourCC("FACT"), false},
    {35, "load", FourCC("LOAD"), false},      {26, "save", FourCC("SAVE"), false},
    {71, "psd", FourCC("PSde"), true},        {75, "randomseed", FourCC("RSed"), false},
    {17, "load clouds", FourCC("Dice"), false},
};

// {left, top} in the memory group: the well (96 x 96), then dots 0..24
// (12 x 12) in a ring around it.
constexpr int16 kMemdotPlaces[26][2] = {
    {26, 11},  {8, 0},    {12, 12},  {12, 24},  {8, 37},   {4, 50},   {0, 63},   {0, 76},   {4, 88},
    {11, 99},  {19, 109}, {30, 117}, {42, 126}, {55, 132}, {70, 136}, {85, 136}, {99, 132}, {112, 126},
    {124, 117}, {133, 105}, {139, 92}, {143, 77}, {143, 62}, {139, 48}, {133, 35}, {124, 23},
};
constexpr int16 kWellSize = 96;
constexpr int16 kDotSize = 12;
static_assert(std::size(kMemdotPlaces) == kMemoryDotCount + 1, "the well, then every dot");

// The table holds left before top while Rect takes top, left, bottom, right, hence the swapped
// indexes. Dot 0 at {8, 0} with size 12 becomes top 0, left 8, bottom 12, right 20.
void place(WindowRef window, int16 item, const int16 (&leftTop)[2], int16 size) {
  ControlRef control = GetTarvelItem(window, item);
  if (!control) return;
  Rect bounds{leftTop[1], leftTop[0], int16(leftTop[1] + size), int16(leftTop[0] + size)};
  SetControlBounds(control, &bounds);
}

// The icons of the main dialog's buttons.
void DoGUIExperiments(WindowRef window, CFBundleRef bundle) {
  for (const ButtonIcon& icon : kButtonIcons)
    PutIconRefOnSomething(window, bundle, icon.item, icon.file, icon.type, icon.asProperty);
}

// Lays out the memory well and the 25 memory dots in their group.
void fix_memdot_placement(WindowRef window, Globals* globals) {
  place(window, kItemMemoryWell, kMemdotPlaces[0], kWellSize);
  for (int dot = 0; dot < kMemoryDotCount; ++dot) {
    // Entry 0 of the table is the well, so dot n takes entry n + 1; the last dot, 24, uses entry
    // 25.
    place(window, MemoryDotItem(globals->storage, dot), kMemdotPlaces[dot + 1], kDotSize);
  }
}

// Stores the pointer itself, not the object behind it: the size is that of a pointer and the data
// is the address of the local copy. The control does not own the object, and a reader must fetch
// the same pointer type back.
template <typename T>
void setPointerProperty(WindowRef window, int16 item, OSType tag, T* pointer) {
  if (ControlRef control = GetTarvelItem(window, item))
    SetControlProperty(control, kPropertyCreator, tag, sizeof pointer, &pointer);
}

void installKeyboardHandlers(WindowRef window, QemZReply* reply) {
  // Static, so the UPP is made once and reused each time the dialog opens. The reply differs per
  // run and is therefore passed as the handler's user data instead.
  static EventHandlerUPP const sKeyboardControlEventHandlerUPP = NewEventHandlerUPP(KeyboardControlEventHandler);
  for (int16 item = 0; item <= kLastDialogItem; ++item)
    if (GetStrictItemType(item) == kItemTypeEditText)
      if (ControlRef box = GetTarvelItem(window, item))
        InstallEventHandler(GetControlEventTarget(box), sKeyboardControlEventHandlerUPP, std::size(kKeyboardEvents),
                            kKeyboardEvents, reply, nullptr);
}

}  // namespace

// Empties the slots without disposing of the UPPs they held, which suits the slider action, a
// static that later openings use again.
void NullifyEveryUPP(Globals* globals) {
  if (!globals->storage) return;
  for (CallbackUPP& slot : globals->storage->callbackUPPs) slot = nullptr;
}

void PerformMacGUITarvelSetup(WindowRef window, Globals* globals, QemZReply* reply, CFBundleRef bundle) {
  reply->window = window;
  globals->dialogWindow = window;
  MakeEverythingUsable(globals);
  // Has to come before the slider action is put into its slot below, or it would wipe it out
  // again.
  NullifyEveryUPP(globals);
  static ControlActionUPP const sliderAction = NewControlActionUPP(TarvelSliderAction);
  if (globals->storage)
    globals->storage->callbackUPPs[kSliderActionCallbackSlot] = reinterpret_cast<CallbackUPP>(sliderAction);
  SetTarvelSliderReadoutUPPs(sliderAction, window);

  if (const TParameters* p = ParametersOf(globals)) RedisplayPresetName(window, kItemPresetName, p->presetName);
  Settings2Controls(window, globals);
  PreviewMechanicsSetup(window, globals);
  InitMemoryDots(globals, window);

  for (int16 item : {kItemPreview, kItemMemoryWell, kItemPsdDragButton})
    setPointerProperty(window, item, kGlobalsPropertyTag, globals);
  // The drag code fetches the reply from these two controls when a drag starts; without the
  // property no drag is tracked.
  for (int16 item : {kItemMemoryWell, kItemPsdDragButton}) setPointerProperty(window, item, kReplyPropertyTag, reply);
  SetThemeCursor(kThemeArrowCursor);
  MaybeCreateMemdotTimer(window, globals);
  TouchPersistentMemdots(window, globals);
  MaybeFixZoomers(window, globals);
  StandbyCursorForTarvelGUI(window, false);

  fix_memdot_placement(window, globals);
  installKeyboardHandlers(window, reply);
  InstallTypingTimer(reply);
  // A second copy of the timer reference, taken only after InstallTypingTimer has run. The
  // teardown clears it again so that storage does not keep a removed timer.
  if (globals->storage) globals->storage->typingTimer = reply->typingTimer;
  DoGUIExperiments(window, bundle);
  SetGlueHilite(window, globals);
  // Set as the last step, when controls, handlers and timers are in place; the teardown resets it
  // to 0.
  globals->dialogReady = 1;
}

void TearDownMacGUITarvel(WindowRef window, Globals* globals, QemZReply* reply) {
  RemoveMemdotTimer(globals);
  DetachAndDumpPICT_Memdot_Thumbnail(window, globals);
  RemoveTypingTimer(reply);
  if (globals->storage) globals->storage->typingTimer = nullptr;
  ControlButtonContentInfo content{};
  ControlRef dragButton = GetTarvelItem(window, kItemPsdDragButton);
  if (dragButton && GetControlProperty(dragButton, kPropertyCreator, kButtonContentPropertyTag, sizeof content,
                                       nullptr, &content) == noErr) {
    // The property goes first, so the button never carries a reference to an icon already
    // released. The local copy in content keeps the reference for the release, which applies only
    // if the content really is an icon.
    RemoveControlProperty(dragButton, kPropertyCreator, kButtonContentPropertyTag);
    if (content.contentType == kControlContentIconRef) ReleaseIconRef(content.u.iconRef);
  }
  NullifyEveryUPP(globals);
  globals->dialogReady = 0;
}
