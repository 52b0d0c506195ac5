#pragma once
// The transfer walkers of script fields: one walk per pass over the fields ScriptFieldRules.h selects.
//
// - Type tree: each field's node ("int", "PPtr<$Transform>", "vector", a nested class's name, ...).
// - Write: the values as they are in the managed instance; a null string is stored as empty, a null list or
//   array as count 0, and null nested objects, lists and curves are created (constructor run) on the way.
// - Read: the values into the instance; strings, value arrays and reference arrays always become new managed
//   objects, so a list ends with a backing array of exactly its count. Arrays of nested objects keep their
//   array and element objects when the stored count equals the array's length. Every stored count is checked
//   against the bytes left before anything managed is made.
// - Remap: each reference goes through the pass's functor; when the pass writes back, the field or element is
//   set to the managed object of the answered ID.
// A reference reads as the managed object of the stored instance ID when it is an instance of the declared
// class, else null. Every managed reference stored into the heap goes through the runtime's write barriers.
// The read pass may run on the loading thread (TransferFlag::LoadingThread): objects are then looked up under the
// instance-ID lock and loaded through the persistent manager's threaded path.

#include "Runtime/Mono/ScriptFieldRules.h"

class Object;
class TypeTreeTransfer;
class BinaryWriteTransfer;
class BinaryReadTransfer;
class ReferenceRemapTransfer;

void TransferScriptFields(const ScriptTransferContext& context, TypeTreeTransfer& transfer);
void TransferScriptFields(const ScriptTransferContext& context, BinaryWriteTransfer& transfer);
void TransferScriptFields(const ScriptTransferContext& context, BinaryReadTransfer& transfer);
void TransferScriptFields(const ScriptTransferContext& context, ReferenceRemapTransfer& transfer);

/// The object of an instance ID for a read or remap pass: on the loading thread looked up under the instance-ID
/// lock and loaded through the persistent manager's threaded path, else found or loaded as a reference is.
Object* FindObjectForTransfer(int32_t instanceID, bool onLoadingThread);

/// The managed object of an instance ID for a field of `declaredClass`: null for 0, for a missing object, for a
/// script component without instance, and for an object of another class.
MonoObject* ResolveScriptReference(int32_t instanceID, MonoClass* declaredClass, bool onLoadingThread);

/// A new object of the class whose own parameterless constructor (when it declares one) has run; an exception it
/// throws is logged and the object kept.
MonoObject* NewObjectWithDefaultConstructor(MonoClass* klass);
