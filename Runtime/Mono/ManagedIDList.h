#pragma once
// The managed wrappers of the GUI's native ID lists (FenraEngine.IDList, scripting-api/gui/IDList.cs). A
// wrapper holds the list's address; the list keeps a strong handle on the wrapper, so the wrapper lives as long
// as the list and the list's owner clears the address when it goes.

#include "Runtime/Scripting/MonoIncludes.h"

class IDList;

/// The list's live wrapper, made of wrapperClass with the list's address when there is none (and made again,
/// logging it with ownerName and className, when the old one is no longer alive). Null without a class.
MonoObject* GetManagedIDList(IDList& list, MonoClass* wrapperClass, const char* ownerName, const char* className);
/// Points the wrapper, if it is still alive, at no list and frees the handle; managed code holding the wrapper
/// then gets a null-reference error instead of reaching freed memory.
void ReleaseManagedIDList(IDList& list);
