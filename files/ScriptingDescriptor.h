// Settings through the host's scripting descriptor: read at the start of a
// run, written at finish, so that a recorded run replays without the dialog.
//
// Every setting the renderer uses travels under a four-character key of
// kScriptKeys: colour channels as integers 0..255 (the channel's high byte;
// read back shifted left by 8 and cut to 16 bits), check boxes as booleans,
// the vectors and the planet centre as floats, the output layer as an
// enumeration 'VQ01' .. 'VQ14' of type 'VQty' under 'VQky', the rest as
// integers. The spare words, the preset name and the preview and zoom words
// are not scripted. Hosts 'PSP8' and 'PSP9' bring no scripted settings.
#pragma once

#include "core/Globals.h"

// The scripted keys in write order, ended by 0; handed to the host's reader.
extern const DescriptorKeyID* const kScriptKeys;
constexpr int kScriptKeyCount = 59;

constexpr DescriptorKeyID kLayerModeKey = FourCC("VQky");
constexpr DescriptorEnumTypeID kLayerModeType = FourCC("VQty");
constexpr DescriptorEnumID kNoLayerModeEnum = FourCC("<NO>");

// True when the host hands this run a descriptor to play: its signature is
// neither 'PSP8' nor 'PSP9', its descriptor suites are complete and it holds
// a descriptor. Opens no reader, so it holds nothing of the host's.
bool ScriptingParamsAreComing(Globals* globals);

// 0 on hosts 'PSP8' and 'PSP9' (nothing read), 1 without complete suites
// (nothing read). Otherwise, when the host opens a reader: the factory
// settings, then every key the host hands over read into its setting (keys
// not scripted are passed over; a value that cannot be read keeps the
// factory one), then the reader's close error into Globals.result unless it
// is errMissingParameter (a key the descriptor lacks). Then, reader or not,
// TParameters.showDialog becomes whether the host asks for the dialog, and
// that is the answer.
int16 ReadScriptParams(Globals* globals);

// Writes every scripted setting into a new descriptor for the host and
// answers the writer's close status; noErr, writing nothing, without
// complete suites or when the host gives no writer.
OSErr WriteScriptParams(Globals* globals);

// Puts every scripted setting into an open writer, in kScriptKeys order.
// The results of the single puts are not looked at: noErr.
OSErr PutScriptParams(Globals* globals, PIWriteDescriptor writer);

// 'VQ01' .. 'VQ14' for layer modes 1 .. 14 of type 'VQty'; otherwise
// '<NO>' and false.
bool qem_ValueToEnum(int32 value, DescriptorEnumTypeID type, DescriptorEnumID* out);
// The layer mode of 'VQ01' .. 'VQ14' of type 'VQty' and true; anything else
// gives 0 and false.
bool qem_EnumToValue(DescriptorEnumTypeID type, DescriptorEnumID value, int32* out);
