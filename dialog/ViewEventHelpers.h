// Small pieces shared by the dialog's plain-handler views (the preview, the
// pyramid view, the memory well): each keeps a zero-filled record of its
// own, answers the button part over its whole bounds, and draws with the
// event's drawing context.
//
// The record type must start with `HIViewRef view`; it is made at the
// construct event, handed to the toolkit as the view's instance data, and
// deleted at the destruct event. Nothing here draws.
#pragma once

#include "platform/toolbox/CarbonEvents.h"
#include "platform/toolbox/ToolboxTypes.h"

// The view's bounds (its own coordinates) truncated to integers.
Rect TruncatedViewBounds(HIViewRef view);
// True when point lies in the view's bounds (right and bottom excluded).
bool PointInViewBounds(HIViewRef view, HIPoint point);
// The hit test: the button part (10) inside the bounds, else no part.
OSStatus AnswerViewHitTest(EventRef event, HIViewRef view);
// The drawing context of a draw event, or null.
CGContextRef DrawingContextOf(EventRef event);

// The object events of a view whose instance record is Data: construct,
// initialise (through the given step) and destruct; other events null.
template <typename Data>
OSStatus HandleViewObjectEvent(EventHandlerCallRef callRef, EventRef event, Data* data,
                               OSStatus (*initialize)(EventHandlerCallRef, EventRef, Data*)) {
  switch (GetEventKind(event)) {
    case kEventHIObjectConstruct: {
      HIObjectRef view = nullptr;
      if (OSStatus status = GetEventParameter(event, kEventParamHIObjectInstance, typeHIObjectRef, nullptr,
                                              sizeof view, nullptr, &view))
        return status;
      auto* made = new Data{};
      made->view = view;
      return SetEventParameter(event, kEventParamHIObjectInstance, typeVoidPtr, sizeof made, &made);
    }
    case kEventHIObjectInitialize: return data ? initialize(callRef, event, data) : paramErr;
    case kEventHIObjectDestruct: delete data; return noErr;
    default: return eventNotHandledErr;
  }
}
