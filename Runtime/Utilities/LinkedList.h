#pragma once
// The engine's intrusive doubly linked list.
//
// A ListNode lives inside the object it links (a behaviour owns one node per update list it can join), so
// linking and unlinking never allocate. A List's root is itself a node: an empty list's root points at itself,
// so insertion and removal need no end checks. The rules callers rely on:
// - a node is in at most one list; inserting it anywhere first unlinks it from wherever it is;
// - a node can unlink itself (RemoveFromList) without knowing its list, and does so when destroyed;
// - an unlinked node has null links;
// - destroying or clearing a list unlinks every node still in it.
// Main thread only; nothing here locks.

#include <cstddef>

template <class T> class List;

template <class T> class ListNode
{
public:
    explicit ListNode(T* data = nullptr) : m_Data(data) {}
    ~ListNode() { RemoveFromList(); }
    ListNode(const ListNode&) = delete;
    ListNode& operator=(const ListNode&) = delete;

    bool IsInList() const { return m_Previous != nullptr; }
    /// Unlinks the node from its list, wherever it is; nothing when it is in none.
    void RemoveFromList()
    {
        if (!IsInList())
            return;
        m_Previous->m_Next = m_Next;
        m_Next->m_Previous = m_Previous;
        m_Previous = nullptr;
        m_Next = nullptr;
    }
    /// Links the node in front of position (a node of some list, or a list's root); unlinks it first.
    void InsertInList(ListNode* position)
    {
        if (position == this)
            return;
        RemoveFromList();
        m_Next = position;
        m_Previous = position->m_Previous;
        m_Previous->m_Next = this;
        position->m_Previous = this;
    }

    T* GetData() const { return m_Data; }
    void SetData(T* data) { m_Data = data; }
    ListNode* GetNext() const { return m_Next; }
    ListNode* GetPrevious() const { return m_Previous; }

private:
    friend class List<T>;

    ListNode* m_Previous = nullptr;
    ListNode* m_Next = nullptr;
    T* m_Data;
};

template <class T> class List
{
public:
    using Node = ListNode<T>;

    List() { MakeEmpty(); }
    ~List() { clear(); }
    List(const List&) = delete;
    List& operator=(const List&) = delete;

    class iterator
    {
    public:
        explicit iterator(Node* node) : m_Node(node) {}
        Node& operator*() const { return *m_Node; }
        Node* operator->() const { return m_Node; }
        iterator& operator++()
        {
            m_Node = m_Node->GetNext();
            return *this;
        }
        bool operator==(const iterator& other) const { return m_Node == other.m_Node; }
        bool operator!=(const iterator& other) const { return m_Node != other.m_Node; }

    private:
        Node* m_Node;
    };

    iterator begin() { return iterator(m_Root.m_Next); }
    iterator end() { return iterator(&m_Root); }

    bool empty() const { return m_Root.m_Next == &m_Root; }
    /// Counts the nodes (walks the list).
    size_t size() const
    {
        size_t count = 0;
        for (const Node* node = m_Root.m_Next; node != &m_Root; node = node->m_Next)
            ++count;
        return count;
    }
    /// The first node; the list must not be empty.
    Node& front() { return *m_Root.m_Next; }
    Node& back() { return *m_Root.m_Previous; }

    void push_back(Node& node) { node.InsertInList(&m_Root); }
    void push_front(Node& node) { node.InsertInList(m_Root.m_Next); }
    /// Links node in front of position.
    void insert(iterator position, Node& node) { node.InsertInList(&*position); }
    void erase(Node& node) { node.RemoveFromList(); }

    /// Unlinks every node, leaving each with null links.
    void clear()
    {
        Node* node = m_Root.m_Next;
        while (node != &m_Root)
        {
            Node* next = node->m_Next;
            node->m_Previous = nullptr;
            node->m_Next = nullptr;
            node = next;
        }
        MakeEmpty();
    }

    /// Exchanges the contents of the two lists; the roots stay where they are.
    void swap(List& other)
    {
        if (&other == this)
            return;
        const bool thisEmpty = empty();
        const bool otherEmpty = other.empty();
        Node* thisFirst = m_Root.m_Next;
        Node* thisLast = m_Root.m_Previous;
        Node* otherFirst = other.m_Root.m_Next;
        Node* otherLast = other.m_Root.m_Previous;

        if (otherEmpty)
            MakeEmpty();
        else
            Adopt(otherFirst, otherLast);
        if (thisEmpty)
            other.MakeEmpty();
        else
            other.Adopt(thisFirst, thisLast);
    }

    /// Moves every node of other, in order, to the end of this list.
    void append(List& other)
    {
        if (&other == this || other.empty())
            return;
        Node* first = other.m_Root.m_Next;
        Node* last = other.m_Root.m_Previous;
        other.MakeEmpty();
        first->m_Previous = m_Root.m_Previous;
        m_Root.m_Previous->m_Next = first;
        last->m_Next = &m_Root;
        m_Root.m_Previous = last;
    }

private:
    void MakeEmpty()
    {
        m_Root.m_Previous = &m_Root;
        m_Root.m_Next = &m_Root;
    }
    // Makes first..last (a chain whose outer links still point at another root) this list's contents.
    void Adopt(Node* first, Node* last)
    {
        m_Root.m_Next = first;
        m_Root.m_Previous = last;
        first->m_Previous = &m_Root;
        last->m_Next = &m_Root;
    }

    Node m_Root;
};
