#pragma once
// GrowableArray: a growable array of plain records that can also stand over memory it does not own.
//
// The top bit of the capacity marks borrowed memory (a curve's keys read straight out of a file's resource image
// point into the image): such memory is never freed nor written through growth, and the array copies its elements
// into a block of its own before it grows. Growing reserves exactly what is asked for. A copy always owns its
// block. The interface follows std::vector where the two overlap, so the transfer passes treat both alike.

#include "Runtime/Utilities/Log.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <utility>

template <class T> class GrowableArray
{
    static_assert(std::is_trivially_copyable_v<T>, "GrowableArray holds plain records");

public:
    using value_type = T;
    using size_type = uint32_t;
    using iterator = T*;
    using const_iterator = const T*;

    static constexpr uint32_t kBorrowedBit = 0x80000000u;
    static constexpr uint32_t kMaxCapacity = kBorrowedBit - 1;

    GrowableArray() = default;
    GrowableArray(const GrowableArray& other) { assign(other.begin(), other.end()); }
    GrowableArray& operator=(const GrowableArray& other)
    {
        if (this != &other)
            assign(other.begin(), other.end());
        return *this;
    }
    GrowableArray(GrowableArray&& other) noexcept { Swap(other); }
    GrowableArray& operator=(GrowableArray&& other) noexcept
    {
        Swap(other);
        return *this;
    }
    ~GrowableArray() { Release(); }

    /// Stands over count records at data without copying them; the memory must outlive the array or its next
    /// growth.
    void AssignBorrowed(T* data, uint32_t count)
    {
        Release();
        m_Data = data;
        m_Size = count;
        m_Capacity = (count & kMaxCapacity) | kBorrowedBit;
    }
    bool OwnsMemory() const { return (m_Capacity & kBorrowedBit) == 0; }

    uint32_t size() const { return m_Size; }
    bool empty() const { return m_Size == 0; }
    uint32_t capacity() const { return m_Capacity & kMaxCapacity; }
    T* data() { return m_Data; }
    const T* data() const { return m_Data; }
    T* begin() { return m_Data; }
    T* end() { return m_Data + m_Size; }
    const T* begin() const { return m_Data; }
    const T* end() const { return m_Data + m_Size; }
    T& operator[](uint32_t i) { return m_Data[i]; }
    const T& operator[](uint32_t i) const { return m_Data[i]; }
    T& back() { return m_Data[m_Size - 1]; }
    const T& back() const { return m_Data[m_Size - 1]; }

    /// False, logged, when the memory could not be had; the array is then unchanged.
    bool reserve(size_t count)
    {
        if (count <= capacity())
            return true;
        if (count > kMaxCapacity)
        {
            FENRA_ERROR("GrowableArray: too many elements requested");
            return false;
        }
        T* block;
        if (OwnsMemory())
        {
            block = static_cast<T*>(std::realloc(m_Data, count * sizeof(T)));
        }
        else
        {
            block = static_cast<T*>(std::malloc(count * sizeof(T)));
            if (block != nullptr && m_Size > 0)
                std::memcpy(block, m_Data, m_Size * sizeof(T));
        }
        if (block == nullptr)
        {
            FENRA_ERROR("GrowableArray: out of memory");
            return false;
        }
        m_Data = block;
        m_Capacity = static_cast<uint32_t>(count);
        return true;
    }

    /// New elements are copies of value.
    void resize(size_t count, const T& value = T())
    {
        if (count > capacity() && !reserve(count))
            return;
        // Growing back within borrowed memory would write into the memory of whoever lent it.
        if (count > m_Size && !OwnsMemory() && !TakeOwnership())
            return;
        for (size_t i = m_Size; i < count; ++i)
            m_Data[i] = value;
        m_Size = static_cast<uint32_t>(count);
    }

    void assign(const T* first, const T* last)
    {
        const size_t count = static_cast<size_t>(last - first);
        if (count > capacity() && !reserve(count))
            return;
        // Never write into borrowed memory: take a block of our own even when the count fits.
        if (!OwnsMemory())
        {
            Release();
            if (!reserve(count))
                return;
        }
        if (count > 0)
            std::memmove(m_Data, first, count * sizeof(T));
        m_Size = static_cast<uint32_t>(count);
    }

    void clear() { m_Size = 0; }

    void push_back(const T& value)
    {
        if (m_Size == capacity() && !reserve(m_Size == 0 ? 1 : size_t(m_Size) * 2))
            return;
        if (!OwnsMemory() && !TakeOwnership())
            return;
        m_Data[m_Size++] = value;
    }
    T& emplace_back()
    {
        push_back(T());
        return back();
    }

    /// Inserts a copy of value before position. False, logged, with the array unchanged when memory ran out.
    bool insert(const_iterator position, const T& value)
    {
        const uint32_t index = static_cast<uint32_t>(position - m_Data);
        const T copy = value; // value may live in the array
        if (m_Size == capacity() && !reserve(m_Size == 0 ? 1 : size_t(m_Size) * 2))
            return false;
        if (!OwnsMemory() && !TakeOwnership())
            return false;
        std::memmove(m_Data + index + 1, m_Data + index, (m_Size - index) * sizeof(T));
        m_Data[index] = copy;
        ++m_Size;
        return true;
    }

    /// Removes [first, last).
    void erase(const_iterator first, const_iterator last)
    {
        const uint32_t from = static_cast<uint32_t>(first - m_Data);
        const uint32_t to = static_cast<uint32_t>(last - m_Data);
        if (from >= to)
            return;
        // Lent memory is never written: the survivors move into a block of our own.
        if (!OwnsMemory() && !TakeOwnership())
            return;
        std::memmove(m_Data + from, m_Data + to, (m_Size - to) * sizeof(T));
        m_Size -= to - from;
    }

    void Swap(GrowableArray& other)
    {
        std::swap(m_Data, other.m_Data);
        std::swap(m_Size, other.m_Size);
        std::swap(m_Capacity, other.m_Capacity);
    }

    static const char* GetTypeString() { return "vector"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(*this, 0);
    }

private:
    /// Copies borrowed elements into a block of our own, of the same capacity.
    bool TakeOwnership()
    {
        const uint32_t count = capacity();
        T* block = static_cast<T*>(std::malloc((count == 0 ? 1 : count) * sizeof(T)));
        if (block == nullptr)
        {
            FENRA_ERROR("GrowableArray: out of memory");
            return false;
        }
        if (m_Size > 0)
            std::memcpy(block, m_Data, m_Size * sizeof(T));
        m_Data = block;
        m_Capacity = count;
        return true;
    }

    void Release()
    {
        if (OwnsMemory())
            std::free(m_Data);
        m_Data = nullptr;
        m_Size = 0;
        m_Capacity = 0;
    }

    T* m_Data = nullptr;
    uint32_t m_Size = 0;
    uint32_t m_Capacity = 0;
};
