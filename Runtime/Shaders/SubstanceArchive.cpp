/*
 * Registers the class and its serialization; the constructor just forwards to NamedObject.
 */
#include "Runtime/Shaders/SubstanceArchive.h"

FENRA_IMPLEMENT_CLASS(SubstanceArchive)
FENRA_IMPLEMENT_OBJECT_SERIALIZE(SubstanceArchive)

SubstanceArchive::SubstanceArchive(BaseAllocator* allocator, ObjectCreationMode mode) : NamedObject(allocator, mode) {}
