#pragma once
// Pipeline: an empty legacy component. It has no fields and no behaviour; it exists so that files that still
// contain it load.

#include "Runtime/BaseClasses/GameObject.h"

class Pipeline : public Fenra::Component
{
    FENRA_OBJECT(Pipeline, Fenra::Component)
public:
    Pipeline(BaseAllocator* allocator, ObjectCreationMode mode) : Fenra::Component(allocator, mode) {}
};
