#pragma once
// ReferenceRemapTransfer: visits every object reference of an object and lets a functor replace or collect it.
//
// Fields that cannot hold references are skipped at compile time. A structure (and so a reference) pushes its
// meta flags, ORed with those of the fields around it, for the time its own fields are visited; a container of
// references pushes the container's flags once around all its elements. The functor sees each reference with
// the flags in force; with write-back on, its answer replaces the reference. Maps and sets are visited through
// copies of their elements: the functor sees every reference in them, but a replacement is not stored back.

#include "Runtime/Serialize/TransferBase.h"

#include <vector>

/// Answers the instance ID to store for a visited reference.
class GenerateIDFunctor
{
public:
    virtual int32_t GenerateInstanceID(int32_t instanceID, uint32_t metaFlags) = 0;
    virtual ~GenerateIDFunctor() = default;
};

class ReferenceRemapTransfer : public TransferBase
{
public:
    /// `options` are read by classes' own Transfer templates (GetFlags); without `writeBack` the functor's
    /// answers are not stored (collecting).
    ReferenceRemapTransfer(uint32_t options, bool writeBack);

    static constexpr bool IsRemapPPtrTransfer() { return true; }

    void SetGenerateIDFunctor(GenerateIDFunctor* functor) { m_Functor = functor; }
    GenerateIDFunctor* GetGenerateIDFunctor() const { return m_Functor; }
    bool IsWritingBack() const { return m_WriteBack; }

    void PushMetaFlag(uint32_t metaFlags);
    void PopMetaFlag();
    uint32_t GetMetaFlags() const { return m_MetaFlags; }

    template <class T> void Transfer(T& data, const char*, uint32_t metaFlags = 0)
    {
        if constexpr (SerializeTraits<T>::kMightContainReference)
        {
            if (metaFlags != 0)
                PushMetaFlag(metaFlags);
            SerializeTraits<T>::Transfer(data, *this);
            if (metaFlags != 0)
                PopMetaFlag();
        }
    }
    template <class T> void TransferWithTypeString(T& data, const char* name, const char*, uint32_t metaFlags = 0)
    {
        Transfer(data, name, metaFlags);
    }

    template <class T> void TransferBasicData(T&) {}

    template <class Container> void TransferSTLStyleArray(Container& data, uint32_t)
    {
        if constexpr (SerializeTraits<typename Container::value_type>::kMightContainReference)
        {
            for (auto& element : data)
                Transfer(element, "data");
        }
    }

    template <class Container> void TransferSTLStyleMap(Container& data)
    {
        using Element = typename AssociativeElement<Container>::Type;
        if constexpr (SerializeTraits<Element>::kMightContainReference)
        {
            for (const auto& stored : data)
            {
                Element copy(stored);
                Transfer(copy, "data");
            }
        }
    }

    /// Offers the reference to the functor with the flags in force.
    void TransferReference(int32_t& instanceID);

    void TransferTypeless(uint32_t&, const char*, uint32_t = 0) {}
    void TransferTypelessData(uint32_t, void*) {}

private:
    GenerateIDFunctor* m_Functor;
    std::vector<uint32_t> m_MetaFlagStack;
    uint32_t m_MetaFlags;
    bool m_WriteBack;
};
