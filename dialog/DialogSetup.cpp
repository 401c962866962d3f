#include "dialog/DialogSetup.h"

#include "core/Storage.h"
#include "dialog/CommandDispatch.h"
#include "dialog/ControlAssociations.h"
#include "dialog/DialogItems.h"
#include "dialog/MemdotThumbnail.h"
#include "dialog/MemoryDots.h"
#include "dialog/NibWindows.h"
#include "dialog/PreviewWindowHandlers.h"
#include "dialog/SettingsTransfer.h"
#include "dialog/SliderTyping.h"
#include "dialog/ZoomButtons.h"
#include "platform/toolbox/CarbonEvents.h"
#include "platform/toolbox/Controls.h"
#include "platform/toolbox/Icons.h"
#include "platform/toolbox/Toolbox.h"
#include "render/DialogPreview.h"

namespace {

constexpr int16 kLastDialogItem = 199;
constexpr EventTypeSpec kKeyboardEvents[] = {{kEventClassTextInput, kEventTextInputUnicodeForKeyEvent}};

template <typename T>
void setPointerProperty(WindowRef window, int16 item, OSType tag, T* pointer) {
  if (ControlRef control = GetTarvelItem(window, item))
    SetControlProperty(control, kPropertyCreator, tag, sizeof pointer, &pointer);
}

void installKeyboardHandlers(WindowRef window, QemZReply* reply) {
  static EventHandlerUPP const sKeyboardControlEventHandlerUPP = NewEventHandlerUPP(KeyboardControlEventHandler);
  for (int16 item = 0; item <= kLastDialogItem; ++item)
    if (GetStrictItemType(item) == kItemTypeEditText)
      if (ControlRef box = GetTarvelItem(window, item))
        InstallEventHandler(GetControlEventTarget(box), sKeyboardControlEventHandlerUPP, std::size(kKeyboardEvents),
                            kKeyboardEvents, reply, nullptr);
}

}  // namespace

void NullifyEveryUPP(Globals* globals) {
  if (!globals->storage) return;
  for (CallbackUPP& slot : globals->storage->callbackUPPs) slot = nullptr;
}

void PerformMacGUITarvelSetup(WindowRef window, Globals* globals, QemZReply* reply, CFBundleRef bundle) {
  reply->window = window;
  globals->dialogWindow = window;
  MakeEverythingUsable(globals);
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
  for (int16 item : {kItemMemoryWell, kItemPsdDragButton}) setPointerProperty(window, item, kReplyPropertyTag, reply);
  SetThemeCursor(kThemeArrowCursor);
  MaybeCreateMemdotTimer(window, globals);
  TouchPersistentMemdots(window, globals);
  MaybeFixZoomers(window, globals);
  StandbyCursorForTarvelGUI(window, false);

  fix_memdot_placement(window, globals);
  installKeyboardHandlers(window, reply);
  InstallTypingTimer(reply);
  if (globals->storage) globals->storage->typingTimer = reply->typingTimer;
  DoGUIExperiments(window, bundle);
  SetGlueHilite(window, globals);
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
    RemoveControlProperty(dragButton, kPropertyCreator, kButtonContentPropertyTag);
    if (content.contentType == kControlContentIconRef) ReleaseIconRef(content.u.iconRef);
  }
  NullifyEveryUPP(globals);
  globals->dialogReady = 0;
}
